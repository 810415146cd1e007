#pragma once

#include "data/GarbageCollector.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace audio
{
/** Decoded sample audio shared by the loader, the voices and the views. Released through
    the garbage collector, never on the audio thread. */
class ReferenceCountedBuffer : public data::GarbageCollector::CollectedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ReferenceCountedBuffer>;

    /** The audio's contents are not cleared. */
    ReferenceCountedBuffer (const juce::String& name, int numChannels, int numSamples, double sampleRate)
        : data::GarbageCollector::CollectedObject (name),
          audio (numChannels, numSamples),
          sampleRate (sampleRate)
    {
    }

    juce::AudioBuffer<float>& getAudio() noexcept { return audio; }
    const juce::AudioBuffer<float>& getAudio() const noexcept { return audio; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    juce::AudioBuffer<float> audio;
    double sampleRate;
};
} // namespace audio
