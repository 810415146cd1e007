#pragma once

#include "audio/AudioProcessorBase.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace audio
{
/** Streams a file block by block at a chosen sample rate, mixed down to one channel.
    Used by one thread at a time. */
class ResamplingFileReader
{
public:
    ResamplingFileReader();

    /** Returns an empty text on success, else what failed. */
    juce::String open (const juce::File& file, double targetSampleRate);

    /** Fills channel 0 of the region (a one-channel file also channel 1, both at half level).
        Returns true when the file is exhausted, or when nothing is open. */
    bool readNextBlock (const AudioBufferRegion& region);

    juce::int64 getSamplesRead() const noexcept { return samplesRead; }

private:
    void readInto (juce::AudioBuffer<float>& destination, int startSample, int numSamples);

    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    double targetSampleRate = 0.0;
    double fileSampleRate = 0.0;
    int numFileChannels = 0;
    int preparedBlockSize = 0;
    bool mixDown = false;
    bool needsResampling = false;
    juce::AudioBuffer<float> scratch;
    juce::int64 samplesRead = 0;
};
} // namespace audio
