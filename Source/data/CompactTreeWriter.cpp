#include "CompactTree.h"

#include "CompactTreeFormat.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace data::compact_tree
{
namespace
{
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

int getNumStoredProperties (const juce::ValueTree& node)
{
    return node.getNumProperties() - (getDeferred (node) != nullptr ? 1 : 0);
}

class Writer
{
public:
    explicit Writer (const ChildFilter& filter) : keepChild (filter) {}

    void collect (const juce::ValueTree& node)
    {
        names.add (node.getType().toString());
        forEachStoredProperty (node, [this] (const juce::Identifier& name, const juce::var& value)
        {
            names.add (name.toString());
            collectValue (value);
        });
        forEachChild (node, [this] (const juce::ValueTree& child) { collect (child); });
    }

    std::vector<std::uint8_t> write (const juce::ValueTree& root)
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

    void writeNode (const juce::ValueTree& node, std::vector<std::uint8_t>& bytes)
    {
        writeNumber (bytes, names.indexOf (node.getType().toString()));
        writeNumber (bytes, static_cast<std::uint64_t> (getNumStoredProperties (node)));
        forEachStoredProperty (node, [this, &bytes] (const juce::Identifier& name, const juce::var& value)
        {
            writeNumber (bytes, names.indexOf (name.toString()));
            writeValue (value, bytes);
        });
        writeNumber (bytes, static_cast<std::uint64_t> (getNumChildren (node)));
        forEachChild (node, [this, &bytes] (const juce::ValueTree& child) { writeNode (child, bytes); });
    }

    template <typename Visit>
    static void forEachStoredProperty (const juce::ValueTree& node, Visit&& visit)
    {
        const auto deferred = getDeferred (node) != nullptr;
        for (int i = 0; i < node.getNumProperties(); ++i)
            if (const auto name = node.getPropertyName (i); ! deferred || name != deferredKey)
                visit (name, node.getProperty (name));
    }

    /** Deferred children are made once, in the first pass, and kept for the second. */
    const std::vector<juce::ValueTree>* getMadeChildren (const juce::ValueTree& node)
    {
        const auto* deferred = getDeferred (node);
        if (deferred == nullptr)
            return nullptr;

        auto [place, isNew] = madeChildren.try_emplace (deferred);
        if (isNew)
            place->second = makeDeferredChildren (*deferred);
        return &place->second;
    }

    size_t getNumChildren (const juce::ValueTree& node)
    {
        size_t count = 0;
        forEachChild (node, [&count] (const juce::ValueTree&) { ++count; });
        return count;
    }

    template <typename Visit>
    void forEachChild (const juce::ValueTree& node, Visit&& visit)
    {
        const auto kept = [this, &node] (const juce::ValueTree& child) { return keepChild == nullptr || keepChild (node, child); };
        if (const auto* made = getMadeChildren (node))
            for (const auto& child : *made)
                if (kept (child))
                    visit (child);
        for (const auto& child : node)
            if (kept (child))
                visit (child);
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

    const ChildFilter& keepChild;
    TextTable names, texts;
    std::unordered_map<const DeferredChildren*, std::vector<juce::ValueTree>> madeChildren;
};
} // namespace

bool write (const juce::ValueTree& tree, juce::OutputStream& stream, const ChildFilter& keepChild)
{
    Writer writer (keepChild);
    writer.collect (tree);
    const auto bytes = writer.write (tree);
    return stream.write (bytes.data(), bytes.size());
}
} // namespace data::compact_tree
