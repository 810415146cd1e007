#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace analysis
{
/** What kind of sound a sample is, judged from its duration and level trend. */
enum class SampleType : int
{
    unknown = 0,
    oneShot = 1,
    loop = 2,
    riser = 3,
    impact = 4
};

/** Reads the stream (which it owns) and decides its type; samples up to 1.2 s are one-shots
    unread, longer ones are measured over at most their first maximumSeconds. */
SampleType classifySampleType (std::unique_ptr<juce::InputStream> stream, const juce::String& path,
                               juce::AudioFormatManager& formats, float maximumSeconds);

/** The same for a file on disk. */
SampleType classifySampleType (const juce::File& file, juce::AudioFormatManager& formats, float maximumSeconds);

/** "unknown", "oneshot", "loop", "riser" or "impact"; "unknown" for numbers outside the list. */
juce::String getSampleTypeName (SampleType type);
} // namespace analysis
