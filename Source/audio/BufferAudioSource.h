#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace audio
{
/** Plays an in-memory buffer once, spreading or folding its channels over the destination's.
    The buffer is not owned and must outlive the source. */
class BufferAudioSource : public juce::AudioSource
{
public:
    explicit BufferAudioSource (const juce::AudioBuffer<float>* sourceBuffer);

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& region) override;

    bool isPlaying() const noexcept { return playing; }
    int getReadPosition() const noexcept { return readPosition; }

private:
    const juce::AudioBuffer<float>* source;
    int readPosition = 0;
    bool playing = true;
    int blockSize = -1;
    double sampleRate = 0.0;
};
} // namespace audio
