#pragma once

#include <juce_core/juce_core.h>

namespace analysis
{
/** Writes source as destinationFolder/<its name>.ogg in Ogg Vorbis, replacing an older file
    of that name only once the new one is complete. A source no format can read is skipped
    without an error. Empty on success. Runs on the caller's thread. */
juce::String exportSampleAsOgg (const juce::File& source, const juce::File& destinationFolder);
} // namespace analysis
