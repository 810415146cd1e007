#include "CompactTree.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace data::compact_tree
{
namespace
{
constexpr std::uint8_t header[] = { 0xff, 'Q', 'C', 'T' };
constexpr std::uint8_t formatVersion = 1;

enum ValueTag : std::uint8_t
{
    tagVoid = 0,
    tagInt = 1,
    tagTrue = 2,
    tagFalse = 3,
    tagDouble = 4,
    tagText = 5,
    tagInt64 = 6,
    tagArray = 7,
    tagBinary = 8,
};

std::uint64_t zigzag (std::int64_t value) noexcept
{
    return (static_cast<std::uint64_t> (value) << 1) ^ static_cast<std::uint64_t> (value >> 63);
}

std::int64_t unzigzag (std::uint64_t value) noexcept
{
    return static_cast<std::int64_t> (value >> 1) ^ -static_cast<std::int64_t> (value & 1);
}

//==============================================================================
class Writer
{
public:
    void collect (const juce::ValueTree& node)
    {
        intern (node.getType().toString());
        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const auto name = node.getPropertyName (i);
            intern (name.toString());
            collectValue (node.getProperty (name));
        }
        for (const auto& child : node)
            collect (child);
    }

    void writeTable()
    {
        bytes.insert (bytes.end(), std::begin (header), std::end (header));
        bytes.push_back (formatVersion);
        writeNumber (texts.size());
        for (const auto& text : texts)
        {
            const auto length = text.getNumBytesAsUTF8();
            writeNumber (length);
            const auto* raw = reinterpret_cast<const std::uint8_t*> (text.toRawUTF8());
            bytes.insert (bytes.end(), raw, raw + length);
        }
    }

    void writeNode (const juce::ValueTree& node)
    {
        writeNumber (indexOf (node.getType().toString()));
        writeNumber (static_cast<std::uint64_t> (node.getNumProperties()));
        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const auto name = node.getPropertyName (i);
            writeNumber (indexOf (name.toString()));
            writeValue (node.getProperty (name));
        }
        writeNumber (static_cast<std::uint64_t> (node.getNumChildren()));
        for (const auto& child : node)
            writeNode (child);
    }

    const std::vector<std::uint8_t>& getBytes() const noexcept { return bytes; }

private:
    void intern (const juce::String& text)
    {
        if (indices.emplace (text, static_cast<std::uint32_t> (texts.size())).second)
            texts.push_back (text);
    }

    void collectValue (const juce::var& value)
    {
        if (value.isString())
            intern (value.toString());
        else if (const auto* array = value.getArray())
            for (const auto& element : *array)
                collectValue (element);
    }

    std::uint32_t indexOf (const juce::String& text) const { return indices.at (text); }

    void writeNumber (std::uint64_t value)
    {
        while (value >= 0x80)
        {
            bytes.push_back (static_cast<std::uint8_t> (value | 0x80));
            value >>= 7;
        }
        bytes.push_back (static_cast<std::uint8_t> (value));
    }

    void writeValue (const juce::var& value)
    {
        if (value.isInt())
        {
            bytes.push_back (tagInt);
            writeNumber (zigzag (static_cast<int> (value)));
        }
        else if (value.isInt64())
        {
            bytes.push_back (tagInt64);
            writeNumber (zigzag (static_cast<juce::int64> (value)));
        }
        else if (value.isBool())
        {
            bytes.push_back (static_cast<bool> (value) ? tagTrue : tagFalse);
        }
        else if (value.isDouble())
        {
            bytes.push_back (tagDouble);
            const auto number = static_cast<double> (value);
            std::uint64_t bits = 0;
            std::memcpy (&bits, &number, sizeof (bits));
            for (int i = 0; i < 8; ++i)
                bytes.push_back (static_cast<std::uint8_t> (bits >> (8 * i)));
        }
        else if (value.isString())
        {
            bytes.push_back (tagText);
            writeNumber (indexOf (value.toString()));
        }
        else if (const auto* array = value.getArray())
        {
            bytes.push_back (tagArray);
            writeNumber (static_cast<std::uint64_t> (array->size()));
            for (const auto& element : *array)
                writeValue (element);
        }
        else if (const auto* block = value.getBinaryData())
        {
            bytes.push_back (tagBinary);
            writeNumber (block->getSize());
            const auto* raw = static_cast<const std::uint8_t*> (block->getData());
            bytes.insert (bytes.end(), raw, raw + block->getSize());
        }
        else
        {
            bytes.push_back (tagVoid);
        }
    }

    std::unordered_map<juce::String, std::uint32_t> indices;
    std::vector<juce::String> texts;
    std::vector<std::uint8_t> bytes;
};

//==============================================================================
/** Reads the stored form, refusing at the first count, index or length that the bytes or the
    limits do not allow. Nothing is reserved before the bytes it stands for are known to exist. */
class Reader
{
public:
    Reader (const void* data, size_t numBytes, const InputLimits& limitsToUse)
        : next (static_cast<const std::uint8_t*> (data)), end (next + numBytes), limits (limitsToUse)
    {
    }

    juce::ValueTree readTree (juce::String& error)
    {
        if (! readHeader (error))
            return {};
        if (! readTable())
            return fail (error, truncated());

        std::uint32_t numChildren = 0;
        auto root = readNode (numChildren);
        if (! root.isValid())
            return fail (error, truncated());

        struct Level
        {
            juce::ValueTree node;
            std::uint32_t remaining;
        };
        std::vector<Level> open;
        if (numChildren > 0)
            open.push_back ({ root, numChildren });

        while (! open.empty())
        {
            auto& parent = open.back();
            if (parent.remaining == 0)
            {
                open.pop_back();
                continue;
            }
            --parent.remaining;

            // The root is level one: a child of the deepest allowed level would go past it.
            if (open.size() >= static_cast<size_t> (limits.maxDepth))
                return fail (error, "Data is nested more than " + juce::String (limits.maxDepth) + " levels deep.");

            auto child = readNode (numChildren);
            if (! child.isValid())
                return fail (error, truncated());

            // Appended before its own children arrive, so that adding it tells only its
            // ancestors' listeners, not every node beneath it.
            parent.node.appendChild (child, nullptr);
            if (numChildren > 0)
                open.push_back ({ std::move (child), numChildren });
        }

        if (next != end)
            return fail (error, "The data goes on after its tree.");

        return root;
    }

private:
    static juce::String truncated() { return "The data is truncated or damaged."; }

    static juce::ValueTree fail (juce::String& error, const juce::String& reason)
    {
        error = reason;
        return {};
    }

    size_t remaining() const noexcept { return static_cast<size_t> (end - next); }

    bool readHeader (juce::String& error)
    {
        if (remaining() < sizeof (header) + 1 || std::memcmp (next, header, sizeof (header)) != 0)
        {
            error = "The data is not a stored tree.";
            return false;
        }
        next += sizeof (header);
        if (*next++ != formatVersion)
        {
            error = "The tree was stored by a newer version.";
            return false;
        }
        return true;
    }

    bool readNumber (std::uint64_t& value)
    {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7)
        {
            if (next == end)
                return false;
            const auto byte = *next++;
            value |= static_cast<std::uint64_t> (byte & 0x7f) << shift;
            if ((byte & 0x80) == 0)
                return true;
        }
        return false;
    }

    /** A count of elements that take at least one byte each. */
    bool readCount (std::uint32_t& count)
    {
        std::uint64_t value = 0;
        if (! readNumber (value) || value > static_cast<std::uint64_t> (limits.maxCount) || value > remaining())
            return false;
        count = static_cast<std::uint32_t> (value);
        return true;
    }

    bool readLength (size_t& length)
    {
        std::uint64_t value = 0;
        if (! readNumber (value) || value > remaining())
            return false;
        length = static_cast<size_t> (value);
        return true;
    }

    bool readTextIndex (std::uint32_t& index)
    {
        std::uint64_t value = 0;
        if (! readNumber (value) || value >= texts.size())
            return false;
        index = static_cast<std::uint32_t> (value);
        return true;
    }

    bool readTable()
    {
        std::uint32_t count = 0;
        if (! readCount (count))
            return false;

        texts.reserve (count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            size_t length = 0;
            if (! readLength (length) || std::memchr (next, 0, length) != nullptr || ! InputGuard::isValidUtf8 (next, length))
                return false;
            // The framework reads the first byte of a text even when it is empty: at the end
            // of the data that byte is past it.
            const auto* start = reinterpret_cast<const char*> (next);
            texts.push_back (length == 0 ? juce::String() : juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + length)));
            next += length;
        }
        identifiers.resize (count);
        return true;
    }

    /** Types and property names: made once per text, and never empty. */
    bool readIdentifier (juce::Identifier& identifier)
    {
        std::uint32_t index = 0;
        if (! readTextIndex (index) || texts[index].isEmpty())
            return false;
        if (identifiers[index].isNull())
            identifiers[index] = juce::Identifier (texts[index]);
        identifier = identifiers[index];
        return true;
    }

    juce::ValueTree readNode (std::uint32_t& numChildren)
    {
        juce::Identifier type;
        std::uint32_t numProperties = 0;
        if (! readIdentifier (type) || ! readCount (numProperties))
            return {};

        properties.clear();
        for (std::uint32_t i = 0; i < numProperties; ++i)
        {
            juce::Identifier name;
            juce::var value;
            if (! readIdentifier (name) || ! readValue (value, 0))
                return {};
            properties.emplace_back (name, std::move (value));
        }

        if (! readCount (numChildren))
            return {};
        return makeNode (type);
    }

    bool hasRepeatedName() const
    {
        for (size_t i = 1; i < properties.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (properties[i].name == properties[j].name)
                    return true;
        return false;
    }

    /** A name stored twice keeps its first place and its last value, as the framework's own
        reader leaves it. Done here rather than by setting each property, which would compare
        the values (and the framework's comparison of two empty binary values is undefined). */
    void keepLastValueOfEachName()
    {
        if (properties.size() <= 4 && ! hasRepeatedName())
            return;

        std::unordered_map<const void*, size_t> placeOfName;
        std::vector<juce::NamedValueSet::NamedValue> unique;
        for (auto& property : properties)
        {
            const auto [place, isNew] = placeOfName.emplace (property.name.getCharPointer().getAddress(), unique.size());
            if (isNew)
                unique.push_back (std::move (property));
            else
                unique[place->second].value = std::move (property.value);
        }
        properties = std::move (unique);
    }

    /** The framework takes a whole list of properties at construction in one allocation, where
        setting them one by one grows the list and tells the node's listeners of each. Nodes of
        the content tree have at most four. */
    juce::ValueTree makeNode (const juce::Identifier& type)
    {
        keepLastValueOfEachName();

        const auto& p = properties;
        switch (p.size())
        {
            case 0: return juce::ValueTree (type);
            case 1: return juce::ValueTree (type, { p[0] });
            case 2: return juce::ValueTree (type, { p[0], p[1] });
            case 3: return juce::ValueTree (type, { p[0], p[1], p[2] });
            case 4: return juce::ValueTree (type, { p[0], p[1], p[2], p[3] });
            default: break;
        }

        juce::ValueTree node (type);
        for (const auto& property : p)
            node.setProperty (property.name, property.value, nullptr);
        return node;
    }

    bool readValue (juce::var& value, int depth)
    {
        if (next == end)
            return false;

        switch (*next++)
        {
            case tagVoid:  value = juce::var(); return true;
            case tagTrue:  value = true; return true;
            case tagFalse: value = false; return true;
            case tagInt:
            {
                std::uint64_t raw = 0;
                if (! readNumber (raw))
                    return false;
                const auto number = unzigzag (raw);
                if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
                    return false;
                value = static_cast<int> (number);
                return true;
            }
            case tagInt64:
            {
                std::uint64_t raw = 0;
                if (! readNumber (raw))
                    return false;
                value = static_cast<juce::int64> (unzigzag (raw));
                return true;
            }
            case tagDouble:
            {
                if (remaining() < 8)
                    return false;
                std::uint64_t bits = 0;
                for (int i = 0; i < 8; ++i)
                    bits |= static_cast<std::uint64_t> (next[i]) << (8 * i);
                next += 8;
                double number = 0;
                std::memcpy (&number, &bits, sizeof (number));
                value = number;
                return true;
            }
            case tagText:
            {
                std::uint32_t index = 0;
                if (! readTextIndex (index))
                    return false;
                value = texts[index];
                return true;
            }
            case tagArray:
            {
                std::uint32_t count = 0;
                if (depth + 1 >= limits.maxDepth || ! readCount (count))
                    return false;
                juce::Array<juce::var> elements;
                elements.ensureStorageAllocated (static_cast<int> (count));
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    juce::var element;
                    if (! readValue (element, depth + 1))
                        return false;
                    elements.add (std::move (element));
                }
                value = std::move (elements);
                return true;
            }
            case tagBinary:
            {
                size_t length = 0;
                if (! readLength (length))
                    return false;
                value = juce::var (next, length);
                next += length;
                return true;
            }
            default:
                return false;
        }
    }

    const std::uint8_t* next;
    const std::uint8_t* const end;
    const InputLimits& limits;
    std::vector<juce::String> texts;
    std::vector<juce::Identifier> identifiers;
    std::vector<juce::NamedValueSet::NamedValue> properties;
};
} // namespace

bool hasHeader (const void* data, size_t numBytes) noexcept
{
    return data != nullptr && numBytes >= sizeof (header) && std::memcmp (data, header, sizeof (header)) == 0;
}

bool write (const juce::ValueTree& tree, juce::OutputStream& stream)
{
    Writer writer;
    writer.collect (tree);
    writer.writeTable();
    writer.writeNode (tree);
    const auto& bytes = writer.getBytes();
    return stream.write (bytes.data(), bytes.size());
}

juce::ValueTree read (const void* data, size_t numBytes, const InputLimits& limits, juce::String& error)
{
    error.clear();
    if (data == nullptr || numBytes == 0)
    {
        error = "The data is empty.";
        return {};
    }
    return Reader (data, numBytes, limits).readTree (error);
}
} // namespace data::compact_tree
