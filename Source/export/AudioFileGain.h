#pragma once

#include <juce_core/juce_core.h>

namespace export_
{
/** Scales every sample of an audio file in place (through a temporary file beside it), at
    the file's own rate, channel count, bit depth and metadata. Used to normalise renders. */
juce::Result applyGainToAudioFile (const juce::File& file, float gain);
} // namespace export_
