#include "CompactTree.h"

#include "CompactTreeFormat.h"

#include <algorithm>
#include <cstring>
#include <string_view>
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
/** Each text once, in the order first met. Texts are found by their bytes, hashed as they are:
    the framework's hash of a text decodes it character by character. */
class TextTable
{
public:
    std::uint32_t indexOf (const juce::String& text)
    {
        const auto next = static_cast<std::uint32_t> (texts.size());
        const auto [place, isNew] = indices.try_emplace (bytesOf (text), next);
        if (isNew)
            texts.push_back (text); // the key's bytes are this copy's: the texts share them
        return place->second;
    }

    void write (std::vector<std::uint8_t>& bytes) const
    {
        writeNumber (bytes, texts.size());
        for (const auto& text : texts)
        {
            const auto raw = bytesOf (text);
            writeNumber (bytes, raw.size());
            bytes.insert (bytes.end(), raw.begin(), raw.end());
        }
    }

private:
    static std::string_view bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

    std::unordered_map<std::string_view, std::uint32_t> indices;
    std::vector<juce::String> texts;
};

/** The names of types and properties: few, and each an identifier, whose text is pooled, so
    they are found by where that text lies before any text is compared. */
class NameTable
{
public:
    std::uint32_t indexOf (const juce::Identifier& name)
    {
        const auto* key = name.getCharPointer().getAddress();
        if (const auto found = byAddress.find (key); found != byAddress.end())
            return found->second;

        const auto index = table.indexOf (name.toString());
        byAddress.emplace (key, index);
        return index;
    }

    void write (std::vector<std::uint8_t>& bytes) const { table.write (bytes); }

private:
    std::unordered_map<const char*, std::uint32_t> byAddress;
    TextTable table;
};

/** Writes the nodes in one walk, numbering names and texts as it first meets them; the tables
    go ahead of the nodes in the stored form, so the nodes are written apart and follow. */
class Writer
{
public:
    explicit Writer (const ChildFilter& filter) : keepChild (filter) {}

    std::vector<std::uint8_t> write (const juce::ValueTree& root)
    {
        std::vector<std::uint8_t> nodes;
        writeNode (root, nodes);

        std::vector<std::uint8_t> bytes (std::begin (header), std::end (header));
        bytes.push_back (formatVersion);
        names.write (bytes);
        texts.write (bytes);
        bytes.insert (bytes.end(), nodes.begin(), nodes.end());
        return bytes;
    }

private:
    void writeNode (const juce::ValueTree& node, std::vector<std::uint8_t>& bytes)
    {
        const auto* deferred = getDeferred (node);
        writeNumber (bytes, names.indexOf (node.getType()));

        const auto numProperties = node.getNumProperties();
        writeNumber (bytes, static_cast<std::uint64_t> (numProperties - (deferred != nullptr ? 1 : 0)));
        for (int i = 0; i < numProperties; ++i)
        {
            const auto name = node.getPropertyName (i);
            if (deferred != nullptr && name == deferredKey)
                continue;

            writeNumber (bytes, names.indexOf (name));
            writeValue (node.getProperty (name), bytes);
        }

        // Deferred children are made for the length of this node's writing only.
        std::vector<juce::ValueTree> kept;
        if (deferred != nullptr)
            kept = makeDeferredChildren (*deferred);
        if (keepChild != nullptr)
            kept.erase (std::remove_if (kept.begin(), kept.end(),
                                        [&] (const juce::ValueTree& child) { return ! keepChild (node, child); }),
                        kept.end());
        for (const auto& child : node)
            if (keepChild == nullptr || keepChild (node, child))
                kept.push_back (child);

        writeNumber (bytes, kept.size());
        for (const auto& child : kept)
            writeNode (child, bytes);
    }

    void writeValue (const juce::var& value, std::vector<std::uint8_t>& bytes)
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
    NameTable names;
    TextTable texts;
};
} // namespace

bool write (const juce::ValueTree& tree, juce::OutputStream& stream, const ChildFilter& keepChild)
{
    Writer writer (keepChild);
    const auto bytes = writer.write (tree);
    return stream.write (bytes.data(), bytes.size());
}
} // namespace data::compact_tree
