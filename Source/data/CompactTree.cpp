#include "CompactTree.h"

#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

namespace data::compact_tree
{
namespace
{
constexpr std::uint8_t header[] = { 0xff, 'Q', 'C', 'T' };

/** The first form: one table for all texts, names and values alike. */
constexpr std::uint8_t singleTableVersion = 1;
constexpr std::uint8_t formatVersion = 2;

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

void writeNumber (std::vector<std::uint8_t>& bytes, std::uint64_t value)
{
    while (value >= 0x80)
    {
        bytes.push_back (static_cast<std::uint8_t> (value | 0x80));
        value >>= 7;
    }
    bytes.push_back (static_cast<std::uint8_t> (value));
}

//==============================================================================
class TextTable
{
public:
    void add (const juce::String& text)
    {
        if (indices.emplace (text, static_cast<std::uint32_t> (texts.size())).second)
            texts.push_back (text);
    }

    std::uint32_t indexOf (const juce::String& text) const { return indices.at (text); }

    void write (std::vector<std::uint8_t>& bytes) const
    {
        writeNumber (bytes, texts.size());
        for (const auto& text : texts)
        {
            const auto length = text.getNumBytesAsUTF8();
            writeNumber (bytes, length);
            const auto* raw = reinterpret_cast<const std::uint8_t*> (text.toRawUTF8());
            bytes.insert (bytes.end(), raw, raw + length);
        }
    }

private:
    std::unordered_map<juce::String, std::uint32_t> indices;
    std::vector<juce::String> texts;
};

class Writer
{
public:
    void collect (const juce::ValueTree& node)
    {
        names.add (node.getType().toString());
        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const auto name = node.getPropertyName (i);
            names.add (name.toString());
            collectValue (node.getProperty (name));
        }
        for (const auto& child : node)
            collect (child);
    }

    std::vector<std::uint8_t> write (const juce::ValueTree& root) const
    {
        std::vector<std::uint8_t> bytes (std::begin (header), std::end (header));
        bytes.push_back (formatVersion);
        names.write (bytes);
        texts.write (bytes);
        writeNode (root, bytes);
        return bytes;
    }

private:
    void collectValue (const juce::var& value)
    {
        if (value.isString())
            texts.add (value.toString());
        else if (const auto* array = value.getArray())
            for (const auto& element : *array)
                collectValue (element);
    }

    void writeNode (const juce::ValueTree& node, std::vector<std::uint8_t>& bytes) const
    {
        writeNumber (bytes, names.indexOf (node.getType().toString()));
        writeNumber (bytes, static_cast<std::uint64_t> (node.getNumProperties()));
        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const auto name = node.getPropertyName (i);
            writeNumber (bytes, names.indexOf (name.toString()));
            writeValue (node.getProperty (name), bytes);
        }
        writeNumber (bytes, static_cast<std::uint64_t> (node.getNumChildren()));
        for (const auto& child : node)
            writeNode (child, bytes);
    }

    void writeValue (const juce::var& value, std::vector<std::uint8_t>& bytes) const
    {
        if (value.isInt())
        {
            bytes.push_back (tagInt);
            writeNumber (bytes, zigzag (static_cast<int> (value)));
        }
        else if (value.isInt64())
        {
            bytes.push_back (tagInt64);
            writeNumber (bytes, zigzag (static_cast<juce::int64> (value)));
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
            writeNumber (bytes, texts.indexOf (value.toString()));
        }
        else if (const auto* array = value.getArray())
        {
            bytes.push_back (tagArray);
            writeNumber (bytes, static_cast<std::uint64_t> (array->size()));
            for (const auto& element : *array)
                writeValue (element, bytes);
        }
        else if (const auto* block = value.getBinaryData())
        {
            bytes.push_back (tagBinary);
            writeNumber (bytes, block->getSize());
            const auto* raw = static_cast<const std::uint8_t*> (block->getData());
            bytes.insert (bytes.end(), raw, raw + block->getSize());
        }
        else
        {
            bytes.push_back (tagVoid);
        }
    }

    TextTable names, texts;
};

//==============================================================================
juce::String truncated() { return "The data is truncated or damaged."; }

juce::String nestedTooDeep (const InputLimits& limits)
{
    return "Data is nested more than " + juce::String (limits.maxDepth) + " levels deep.";
}

/** The stored bytes, read with every count, index and length checked against what remains,
    so that nothing is reserved before the bytes it stands for are known to exist. */
struct Cursor
{
    const std::uint8_t* next;
    const std::uint8_t* end;

    size_t remaining() const noexcept { return static_cast<size_t> (end - next); }

    bool readNumber (std::uint64_t& value) noexcept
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
    bool readCount (std::uint32_t& count, const InputLimits& limits) noexcept
    {
        std::uint64_t value = 0;
        if (! readNumber (value) || value > static_cast<std::uint64_t> (limits.maxCount) || value > remaining())
            return false;
        count = static_cast<std::uint32_t> (value);
        return true;
    }

    bool readLength (size_t& length) noexcept
    {
        std::uint64_t value = 0;
        if (! readNumber (value) || value > remaining())
            return false;
        length = static_cast<size_t> (value);
        return true;
    }

    bool readIndex (std::uint32_t& index, size_t tableSize) noexcept
    {
        std::uint64_t value = 0;
        if (! readNumber (value) || value >= tableSize)
            return false;
        index = static_cast<std::uint32_t> (value);
        return true;
    }
};

/** The names and texts of a stored tree. The current form's names are all made identifiers
    as the table is read; the first form's table also holds values, so its names become
    identifiers as they are first used, never making one of a value text. */
class Tables
{
public:
    bool read (Cursor& in, std::uint8_t version, const InputLimits& limits)
    {
        if (version == singleTableVersion)
        {
            namesAreTexts = true;
            if (! readTexts (in, limits, texts))
                return false;
            names.resize (texts.size());
            return true;
        }

        std::vector<juce::var> nameTexts;
        if (! readTexts (in, limits, nameTexts) || ! readTexts (in, limits, texts))
            return false;
        names.reserve (nameTexts.size());
        for (const auto& name : nameTexts)
        {
            if (name.toString().isEmpty())
                return false;
            names.emplace_back (name.toString());
        }
        return true;
    }

    /** Types and property names are never empty. */
    const juce::Identifier* readName (Cursor& in)
    {
        std::uint32_t index = 0;
        if (! in.readIndex (index, names.size()))
            return nullptr;
        if (namesAreTexts && names[index].isNull())
        {
            if (texts[index].toString().isEmpty())
                return nullptr;
            names[index] = juce::Identifier (texts[index].toString());
        }
        return &names[index];
    }

    /** Kept as values, so that a node's property copies the text's value without making one. */
    const juce::var* readText (Cursor& in) const
    {
        std::uint32_t index = 0;
        return in.readIndex (index, texts.size()) ? &texts[index] : nullptr;
    }

private:
    static bool readTexts (Cursor& in, const InputLimits& limits, std::vector<juce::var>& out)
    {
        std::uint32_t count = 0;
        if (! in.readCount (count, limits))
            return false;

        out.reserve (count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            size_t length = 0;
            if (! in.readLength (length) || std::memchr (in.next, 0, length) != nullptr || ! InputGuard::isValidUtf8 (in.next, length))
                return false;
            // The framework reads the first byte of a text even when it is empty: at the end
            // of the data that byte is past it.
            const auto* start = reinterpret_cast<const char*> (in.next);
            out.push_back (length == 0 ? juce::String() : juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + length)));
            in.next += length;
        }
        return true;
    }

    std::vector<juce::var> texts;
    std::vector<juce::Identifier> names;
    bool namesAreTexts = false;
};

/** A node as read, before its children, which follow it. */
struct NodeStart
{
    juce::ValueTree node;
    std::uint32_t numChildren = 0;
};

class NodeReader
{
    struct Property
    {
        const juce::Identifier* name = nullptr;
        const juce::var* shared = nullptr;
        juce::var own;

        const juce::var& value() const noexcept { return shared != nullptr ? *shared : own; }
    };

public:
    NodeReader (Tables& tablesToUse, const InputLimits& limitsToUse)
        : tables (tablesToUse), limits (limitsToUse)
    {
    }

    bool readNode (Cursor& in, NodeStart& start)
    {
        const auto* type = tables.readName (in);
        std::uint32_t numProperties = 0;
        if (type == nullptr || ! in.readCount (numProperties, limits))
            return false;

        for (std::uint32_t i = 0; i < numProperties; ++i)
        {
            if (i == properties.size())
                properties.emplace_back();
            auto& property = properties[i];
            property.name = tables.readName (in);
            if (property.name == nullptr || ! readProperty (in, property))
                return false;
        }
        numRead = numProperties;

        if (! in.readCount (start.numChildren, limits))
            return false;

        start.node = makeNode (*type);
        return true;
    }

    /** A text value is the table's own value, shared rather than copied. */
    bool readProperty (Cursor& in, Property& property)
    {
        property.shared = nullptr;
        if (in.next != in.end && *in.next == tagText)
        {
            ++in.next;
            property.shared = tables.readText (in);
            return property.shared != nullptr;
        }
        return readValue (in, property.own, 0);
    }

    /** Reads all that lies beneath a node at the given depth (the root's is one). Each child
        is appended before its own children arrive, so that adding it tells only its
        ancestors' listeners, not every node beneath it. */
    bool readDescendants (Cursor& in, const NodeStart& top, int topDepth, juce::String& error)
    {
        struct Level
        {
            juce::ValueTree node;
            std::uint32_t remaining;
        };
        std::vector<Level> open;
        open.push_back ({ top.node, top.numChildren });

        NodeStart child;
        while (! open.empty())
        {
            auto& parent = open.back();
            if (parent.remaining == 0)
            {
                open.pop_back();
                continue;
            }
            --parent.remaining;

            if (static_cast<size_t> (topDepth) + open.size() > static_cast<size_t> (limits.maxDepth))
                return fail (error, nestedTooDeep (limits));

            if (! readNode (in, child))
                return fail (error, truncated());

            parent.node.appendChild (child.node, nullptr);
            if (child.numChildren > 0)
                open.push_back ({ std::move (child.node), child.numChildren });
        }
        return true;
    }

    static bool fail (juce::String& error, const juce::String& reason)
    {
        error = reason;
        return false;
    }

private:
    bool hasRepeatedName() const
    {
        for (size_t i = 1; i < numRead; ++i)
            for (size_t j = 0; j < i; ++j)
                if (*properties[i].name == *properties[j].name)
                    return true;
        return false;
    }

    /** A name stored twice keeps its first place and its last value, as the framework's own
        reader leaves it. Done here rather than by setting each property, which would compare
        the values (and the framework's comparison of two empty binary values is undefined). */
    void keepLastValueOfEachName()
    {
        if (numRead <= 4 && ! hasRepeatedName())
            return;

        std::unordered_map<const void*, size_t> placeOfName;
        std::vector<Property> unique;
        for (size_t i = 0; i < numRead; ++i)
        {
            auto& property = properties[i];
            const auto [place, isNew] = placeOfName.emplace (property.name->getCharPointer().getAddress(), unique.size());
            if (isNew)
            {
                unique.push_back (std::move (property));
            }
            else
            {
                unique[place->second].shared = property.shared;
                unique[place->second].own = std::move (property.own);
            }
        }
        numRead = unique.size();
        properties = std::move (unique);
    }

    /** Each property is set once on a node that has no listeners or parent yet: its name and
        value are copied straight into the node's list, with no list or value in between. */
    juce::ValueTree makeNode (const juce::Identifier& type)
    {
        keepLastValueOfEachName();

        juce::ValueTree node (type);
        for (size_t i = 0; i < numRead; ++i)
            node.setProperty (*properties[i].name, properties[i].value(), nullptr);
        return node;
    }

    bool readValue (Cursor& in, juce::var& value, int depth)
    {
        if (in.next == in.end)
            return false;

        switch (*in.next++)
        {
            case tagVoid:  value = juce::var(); return true;
            case tagTrue:  value = true; return true;
            case tagFalse: value = false; return true;
            case tagInt:
            {
                std::uint64_t raw = 0;
                if (! in.readNumber (raw))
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
                if (! in.readNumber (raw))
                    return false;
                value = static_cast<juce::int64> (unzigzag (raw));
                return true;
            }
            case tagDouble:
            {
                if (in.remaining() < 8)
                    return false;
                std::uint64_t bits = 0;
                for (int i = 0; i < 8; ++i)
                    bits |= static_cast<std::uint64_t> (in.next[i]) << (8 * i);
                in.next += 8;
                double number = 0;
                std::memcpy (&number, &bits, sizeof (number));
                value = number;
                return true;
            }
            case tagText:
            {
                const auto* text = tables.readText (in);
                if (text == nullptr)
                    return false;
                value = *text;
                return true;
            }
            case tagArray:
            {
                std::uint32_t count = 0;
                if (depth + 1 >= limits.maxDepth || ! in.readCount (count, limits))
                    return false;
                juce::Array<juce::var> elements;
                elements.ensureStorageAllocated (static_cast<int> (count));
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    juce::var element;
                    if (! readValue (in, element, depth + 1))
                        return false;
                    elements.add (std::move (element));
                }
                value = std::move (elements);
                return true;
            }
            case tagBinary:
            {
                size_t length = 0;
                if (! in.readLength (length))
                    return false;
                value = juce::var (in.next, length);
                in.next += length;
                return true;
            }
            default:
                return false;
        }
    }

    Tables& tables;
    const InputLimits& limits;
    std::vector<Property> properties;
    size_t numRead = 0;
};

juce::ValueTree readTree (const std::uint8_t* data, size_t numBytes, const InputLimits& limits, juce::String& error)
{
    Cursor in { data, data + numBytes };
    if (numBytes < sizeof (header) + 1 || std::memcmp (data, header, sizeof (header)) != 0)
    {
        error = "The data is not a stored tree.";
        return {};
    }
    in.next += sizeof (header);
    const auto version = *in.next++;
    if (version != singleTableVersion && version != formatVersion)
    {
        error = "The tree was stored by a newer version.";
        return {};
    }

    Tables tables;
    NodeReader reader (tables, limits);
    NodeStart root;
    if (! tables.read (in, version, limits) || ! reader.readNode (in, root))
    {
        error = truncated();
        return {};
    }

    if (root.numChildren > 0 && ! reader.readDescendants (in, root, 1, error))
        return {};

    if (in.next != in.end)
    {
        error = "The data goes on after its tree.";
        return {};
    }
    return root.node;
}
} // namespace

bool hasHeader (const void* data, size_t numBytes) noexcept
{
    return data != nullptr && numBytes >= sizeof (header) && std::memcmp (data, header, sizeof (header)) == 0;
}

bool write (const juce::ValueTree& tree, juce::OutputStream& stream)
{
    Writer writer;
    writer.collect (tree);
    const auto bytes = writer.write (tree);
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
    return readTree (static_cast<const std::uint8_t*> (data), numBytes, limits, error);
}
} // namespace data::compact_tree
