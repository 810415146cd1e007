#pragma once

#include <juce_core/juce_core.h>

namespace data
{
/** How a "|" inside a field of a sample reference is stored; every reader and writer of
    sample references uses this one text, since the references live in user files. */
extern const juce::String sampleReferencePipeEscape;
} // namespace data
