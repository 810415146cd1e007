#pragma once

#include <juce_core/juce_core.h>

#include <limits>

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
} // namespace data
