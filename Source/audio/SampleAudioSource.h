#pragma once

#include "audio/SampleBase.h"

namespace audio
{
/** Streams an engine sample from a read position, for the resampler of a voice. The sample
    is not counted here: the voice that owns this source holds the reference. */
class SampleAudioSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        if (sample == nullptr)
        {
            info.clearActiveBufferRegion();
            return;
        }

        sample->render (position, { info.buffer, info.startSample, info.numSamples });
        position += info.numSamples;
    }

    void setSample (SampleBase* newSample) noexcept { sample = newSample; }
    SampleBase* getSample() const noexcept { return sample; }

    void setPosition (int newPosition) noexcept { position = newPosition; }
    int getPosition() const noexcept { return position; }

    bool isFinished() const { return sample == nullptr || sample->isFinished (position); }
    double getSampleRate() const { return sample != nullptr ? sample->getSampleRate() : -1.0; }

private:
    SampleBase* sample = nullptr;
    int position = 0;
};
} // namespace audio
