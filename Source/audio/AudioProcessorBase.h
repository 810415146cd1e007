#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** The host transport of one block, rebuilt by the processor at the start of every block. */
struct TransportSnapshot
{
    std::int64_t timeInSamples = 0;
    double timeInSeconds = 0.0;
    double songPosition = 0.0;  // quarter notes
    std::int32_t blockLength = 0;
    double blockDuration = 0.0; // seconds
    double tempo = 120.0;
    bool playing = false;
    bool recording = false;
    bool jumped = false;        // the host moved other than by playing on
    double expectedNextSongPosition = 0.0;
};

namespace audio
{
/** The stretch of a buffer one process call renders: samples [start, start + count). */
struct AudioBufferRegion
{
    juce::AudioBuffer<float>* buffer = nullptr;
    std::int32_t startSample = 0;
    std::int32_t numSamples = 0;
};

/** Prepare, process and release: the interface of every audio-side unit. A unit is
    unprepared (block size -1, sample rate -1) until prepareToPlay and after releaseResources. */
class AudioProcessorBase
{
public:
    virtual ~AudioProcessorBase() = default;

    virtual void prepareToPlay (int newBlockSize, double newSampleRate)
    {
        blockSize = newBlockSize;
        sampleRate = newSampleRate;
    }

    /** Audio thread only. The position is null when the host gives none. */
    virtual void process (const AudioBufferRegion& region, const TransportSnapshot* position) = 0;

    virtual void releaseResources()
    {
        blockSize = -1;
        sampleRate = -1.0;
    }

    int getBlockSize() const noexcept { return blockSize; }
    double getSampleRate() const noexcept { return sampleRate; }
    bool isPrepared() const noexcept { return blockSize > 0 && sampleRate > 0.0; }

protected:
    std::int32_t blockSize = -1;
    double sampleRate = -1.0;
};
} // namespace audio
