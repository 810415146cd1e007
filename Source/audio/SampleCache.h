#pragma once

#include "audio/ReferenceCountedBuffer.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace audio
{
/** The "SampleCache" tree a host project carries: one "Sample" child per loaded buffer,
    its audio stored as a 24-bit FLAC stream. Entries come from a host project, so reading
    checks every value before anything is allocated. */
namespace SampleCache
{
    inline const juce::Identifier cacheType { "SampleCache" };
    inline const juce::Identifier sampleType { "Sample" };

    inline const juce::Identifier versionProperty { "version" };
    inline const juce::Identifier uuidProperty { "uuid" };
    inline const juce::Identifier nameProperty { "name" };
    inline const juce::Identifier sampleRateProperty { "sample_rate" };
    inline const juce::Identifier numChannelsProperty { "num_channels" };
    inline const juce::Identifier lengthSamplesProperty { "length_samples" };
    inline const juce::Identifier dataProperty { "data" };

    constexpr int currentVersion = 2020102313;
    constexpr int bitsPerSample = 24;
    constexpr int flacQualityOptionIndex = 5;

    // Bounds for entries read from a project: FLAC carries at most 8 channels, and the
    // engine's buffers hold a few seconds, far below these limits.
    constexpr int maxChannels = 8;
    constexpr double maxSampleRate = 768000.0;
    constexpr juce::int64 maxLengthSamples = 1 << 24;
    constexpr juce::int64 maxTotalSamples = 1 << 25;

    /** A "Sample" tree holding the buffer, or an invalid tree when it could not be encoded. */
    juce::ValueTree createEntry (juce::int64 keyHash, const juce::String& name, const ReferenceCountedBuffer& buffer);

    /** Whether a "Sample" tree carries every property an entry needs. */
    bool hasAllProperties (const juce::ValueTree& entry);

    struct Entry
    {
        juce::int64 keyHash = 0;
        ReferenceCountedBuffer::Ptr buffer;
    };

    /** Decodes a "Sample" tree; an entry that is malformed, out of bounds or disagrees with its
        audio gives nothing and the reason. */
    std::optional<Entry> readEntry (const juce::ValueTree& entry, juce::String& reason);
} // namespace SampleCache
} // namespace audio
