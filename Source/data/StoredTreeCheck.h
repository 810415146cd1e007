#pragma once

#include "InputGuard.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace data
{
/** Checks bytes in the framework's binary value-tree form before they are parsed.

    The framework's reader trusts its input: it recurses once per nesting level, reserves
    storage for whatever child count the bytes claim and reads past a truncated end as if
    the missing bytes were zero. Host projects and files are outside input, so they are
    walked here first, without recursion: every count and length must fit in the bytes that
    remain and may claim at most maxCount elements, trees and arrays may nest at most maxDepth
    levels, the top node must have a type. Numbers are decoded exactly as the framework's
    reader decodes them, so that both walk the same bytes.

    Returns an empty text when the bytes may be read, else the reason. */
juce::String checkStoredTreeBytes (const void* data, size_t numBytes, int maxDepth,
                                   int maxCount = std::numeric_limits<int>::max());

/** The type and property names met by readValueTreeWithNames, interned once per reader. The
    framework's reader takes its global string-pool lock for every name it reads, so readers
    of many small trees on several threads spent their time waiting for each other. Use one
    per thread. */
class StoredTreeNames
{
public:
    /** The name's identifier, from the name's bytes, which must be valid UTF-8: found by the
        bytes as they are, so that a name met before costs neither a text nor the framework's
        hash, which decodes it character by character. */
    const juce::Identifier& get (std::string_view utf8);
    const juce::Identifier& get (const juce::String& name);
    const juce::Identifier& get (const char* utf8) { return get (std::string_view (utf8)); }

private:
    /** The names come from outside: past this many the cache starts again rather than grow. */
    static constexpr size_t maxNames = 4096;

    struct BytesHash
    {
        using is_transparent = void;
        size_t operator() (std::string_view bytes) const noexcept { return std::hash<std::string_view>() (bytes); }
    };

    std::unordered_map<std::string, juce::Identifier, BytesHash, std::equal_to<>> names;
};

/** The tree InputGuard::readValueTree reads from the bytes, under the same checks and with the
    same reason when refused, but with every name taken from the reader's cache. */
juce::ValueTree readValueTreeWithNames (const void* data, size_t numBytes, const InputLimits& limits, juce::String& error,
                                        StoredTreeNames& names);
} // namespace data
