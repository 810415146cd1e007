#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace quarn_test
{
/** A mono 24-bit WAV file holding a constant level: what a pad plays is then easy to recognise.
    Replaces any file there. */
juce::File writeLevelWav (const juce::File& file, float level, int numSamples, double sampleRate);

/** A mono 16-bit WAV file holding a decaying noise burst, which the analysis treats as a drum
    hit; each seed gives another sound. Replaces any file there and makes its folder. */
juce::File writeDrumHitWav (const juce::File& file, int seed, double sampleRate);

/** Every frame of a WAV file, and its rate when asked; an unreadable file fails the test and
    gives an empty buffer. */
juce::AudioBuffer<float> readWav (const juce::File& file, double* sampleRate = nullptr);
} // namespace quarn_test
