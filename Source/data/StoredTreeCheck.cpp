#include "StoredTreeCheck.h"

#include "InputGuard.h"

#include <cstring>
#include <limits>
#include <vector>

namespace data
{
namespace
{
// The markers the framework writes in front of a stored property value.
enum VarMarker : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8,
};

class ByteReader
{
public:
    ByteReader (const void* data, size_t size) : bytes (static_cast<const std::uint8_t*> (data)), remaining (size) {}

    size_t getRemaining() const noexcept { return remaining; }

    bool skip (size_t count)
    {
        if (count > remaining)
            return false;
        bytes += count;
        remaining -= count;
        return true;
    }

    bool readByte (std::uint8_t& value)
    {
        if (remaining == 0)
            return false;
        value = *bytes;
        return skip (1);
    }

    /** A zero-terminated text of valid UTF-8; false when the terminator is missing or the
        text is not valid. Sets empty when the text has no characters. */
    bool readString (bool& empty)
    {
        const auto* end = static_cast<const std::uint8_t*> (std::memchr (bytes, 0, remaining));
        if (end == nullptr)
            return false;
        const auto length = static_cast<size_t> (end - bytes);
        empty = length == 0;
        return InputGuard::isValidUtf8 (bytes, length) && skip (length + 1);
    }

    /** A stored text value: the framework keeps its bytes up to the first zero as text. */
    bool skipText (size_t length)
    {
        if (length > remaining)
            return false;
        const auto* zero = std::memchr (bytes, 0, length);
        const auto textLength = zero != nullptr ? static_cast<size_t> (static_cast<const std::uint8_t*> (zero) - bytes) : length;
        return InputGuard::isValidUtf8 (bytes, textLength) && skip (length);
    }

    /** The framework's compressed int, read as its reader reads it: a size byte (top bit:
        negate) and up to four little-endian bytes taken as a signed 32-bit value, then
        negated. Refuses what that reader would misread: more than four bytes, a truncated
        value, and the one value whose negation overflows. */
    bool readCompressedInt (std::int32_t& value)
    {
        std::uint8_t sizeByte = 0;
        if (! readByte (sizeByte))
            return false;

        const auto numBytes = static_cast<size_t> (sizeByte & 0x7f);
        if (numBytes > 4 || numBytes > remaining)
            return false;

        std::uint32_t raw = 0;
        for (size_t i = 0; i < numBytes; ++i)
            raw |= static_cast<std::uint32_t> (bytes[i]) << (8 * i);
        skip (numBytes);

        const auto number = static_cast<std::int32_t> (raw);
        if ((sizeByte & 0x80) == 0)
        {
            value = number;
            return true;
        }
        if (number == std::numeric_limits<std::int32_t>::min())
            return false;
        value = -number;
        return true;
    }

private:
    const std::uint8_t* bytes;
    size_t remaining;
};

/** What is still to be read at one nesting level. */
struct Pending
{
    enum class Kind
    {
        treeChildren,
        arrayElements
    };

    Kind kind;
    std::int32_t count;
};

bool countFits (std::int32_t count, const ByteReader& reader, int maxCount)
{
    // Every tree node and every value takes at least one byte, so a count beyond the bytes
    // left is a lie, whatever storage it would make the reader reserve.
    return count >= 0 && count <= maxCount && static_cast<std::uint64_t> (count) <= reader.getRemaining();
}
} // namespace

juce::String checkStoredTreeBytes (const void* data, size_t numBytes, int maxDepth, int maxCount)
{
    const juce::String truncated ("The data is truncated or damaged.");
    const juce::String tooDeep ("Data is nested more than " + juce::String (maxDepth) + " levels deep.");

    if (data == nullptr || numBytes == 0)
        return "The data is empty.";

    ByteReader reader (data, numBytes);
    std::vector<Pending> stack;
    int treeDepth = 0;

    // Reads one value; an array pushes its elements onto the stack.
    const auto readValue = [&]() -> bool
    {
        std::int32_t size = 0;
        if (! reader.readCompressedInt (size))
            return false;
        if (size <= 0)
            return true;

        std::uint8_t marker = 0;
        if (! reader.readByte (marker))
            return false;

        switch (marker)
        {
            case markerInt:       return reader.skip (4);
            case markerInt64:     return reader.skip (8);
            case markerDouble:    return reader.skip (8);
            case markerBoolTrue:
            case markerBoolFalse: return true;
            case markerArray:
            {
                std::int32_t count = 0;
                if (! reader.readCompressedInt (count) || ! countFits (count, reader, maxCount))
                    return false;
                stack.push_back ({ Pending::Kind::arrayElements, count });
                return true;
            }
            case markerString:    return reader.skipText (static_cast<size_t> (size - 1));
            default:              return reader.skip (static_cast<size_t> (size - 1));
        }
    };

    // Reads a node's header and properties and pushes its children.
    const auto readNode = [&] (bool& isEmptyType) -> bool
    {
        if (! reader.readString (isEmptyType))
            return false;
        if (isEmptyType)
            return true;

        std::int32_t numProperties = 0;
        if (! reader.readCompressedInt (numProperties) || ! countFits (numProperties, reader, maxCount))
            return false;

        for (std::int32_t i = 0; i < numProperties; ++i)
        {
            bool emptyName = false;
            if (! reader.readString (emptyName) || emptyName)
                return false;

            const auto depthBefore = stack.size();
            if (! readValue())
                return false;

            // Arrays inside the property are walked to their end before the next property.
            while (stack.size() > depthBefore)
            {
                auto& top = stack.back();
                if (top.count == 0)
                {
                    stack.pop_back();
                    continue;
                }
                if (stack.size() - depthBefore > static_cast<size_t> (maxDepth))
                    return false;
                --top.count;
                if (! readValue())
                    return false;
            }
        }

        std::int32_t numChildren = 0;
        if (! reader.readCompressedInt (numChildren) || ! countFits (numChildren, reader, maxCount))
            return false;

        stack.push_back ({ Pending::Kind::treeChildren, numChildren });
        return true;
    };

    bool emptyType = false;
    if (! readNode (emptyType))
        return truncated;
    if (emptyType)
        return "The data holds no tree.";

    treeDepth = 1;

    while (! stack.empty())
    {
        auto& top = stack.back();
        if (top.count == 0)
        {
            stack.pop_back();
            --treeDepth;
            continue;
        }

        --top.count;

        if (treeDepth >= maxDepth)
            return tooDeep;

        if (! readNode (emptyType))
            return truncated;
        if (emptyType)
            return truncated;

        ++treeDepth;
    }

    // Bytes after the tree are ignored, as the framework's reader ignores them.
    return {};
}
const juce::Identifier& StoredTreeNames::get (std::string_view utf8)
{
    if (const auto found = names.find (utf8); found != names.end())
        return found->second;

    if (names.size() >= maxNames)
        names.clear();

    const juce::String name (juce::CharPointer_UTF8 (utf8.data()), juce::CharPointer_UTF8 (utf8.data() + utf8.size()));
    return names.emplace (std::string (utf8), juce::Identifier (name)).first->second;
}

const juce::Identifier& StoredTreeNames::get (const juce::String& name)
{
    return get (std::string_view (name.toRawUTF8(), name.getNumBytesAsUTF8()));
}

namespace
{
/** A name where it lies in the bytes. The check found it zero-terminated and valid UTF-8;
    the framework's reader takes it a byte at a time, each through a call of the stream's. */
std::string_view readName (juce::MemoryInputStream& input)
{
    const auto position = static_cast<size_t> (input.getPosition());
    const auto* start = static_cast<const char*> (input.getData()) + position;
    const auto* end = static_cast<const char*> (std::memchr (start, 0, input.getDataSize() - position));
    if (end == nullptr)
    {
        input.setPosition (static_cast<juce::int64> (input.getDataSize()));
        return {};
    }
    input.setPosition (static_cast<juce::int64> (position + static_cast<size_t> (end - start) + 1));
    return { start, static_cast<size_t> (end - start) };
}

/** The framework's ValueTree::readFromStream step for step, names apart: the bytes were
    checked first, so the nesting is bounded and every count fits in what remains. */
juce::ValueTree readNode (juce::MemoryInputStream& input, StoredTreeNames& names)
{
    const auto type = readName (input);
    if (type.empty())
        return {};

    juce::ValueTree node (names.get (type));
    const auto numProperties = input.readCompressedInt();
    if (numProperties < 0)
        return node;

    for (int i = 0; i < numProperties; ++i)
    {
        const auto name = readName (input);
        if (! name.empty())
            node.setProperty (names.get (name), juce::var::readFromStream (input), nullptr);
    }

    const auto numChildren = input.readCompressedInt();
    for (int i = 0; i < numChildren; ++i)
    {
        auto child = readNode (input, names);
        if (! child.isValid())
            return node;

        node.appendChild (child, nullptr);
    }

    return node;
}
} // namespace

juce::ValueTree readValueTreeWithNames (const void* data, size_t numBytes, const InputLimits& limits, juce::String& error,
                                        StoredTreeNames& names)
{
    error = InputGuard::checkValueTreeBytes (data, numBytes, limits);
    if (error.isNotEmpty())
        return {};

    juce::MemoryInputStream input (data, numBytes, false);
    auto tree = readNode (input, names);
    if (! tree.isValid())
        error = "The data holds no value tree.";
    return tree;
}
} // namespace data
