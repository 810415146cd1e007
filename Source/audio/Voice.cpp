/*
 * Takes a note from its start to silence. start() binds a sample and hands the note to the
 * implementation; each block then goes through renderForMix(), which renders, fades a releasing
 * voice and puts it back to rest once the sound or the fade has ended. stop() only changes the
 * state or cuts at once; the fade itself happens in the blocks that follow.
 */
#include "audio/Voice.h"

#include <algorithm>

namespace audio
{
// The cast gives null when the implementation does not listen to parameters; start() then skips
// the registration.
Voice::Voice (Impl* implementation)
    : impl (implementation),
      listener (dynamic_cast<SampleBase::ParameterListener*> (implementation))
{
    reset();
}

Voice::~Voice()
{
    state = idle;
    // Members are destroyed in reverse order, sample before impl, so the implementation has to let
    // go of the sample here.
    reset();
}

void Voice::prepareToPlay (int newBlockSize, double newSampleRate)
{
    AudioProcessorBase::prepareToPlay (newBlockSize, newSampleRate);

    if (impl != nullptr)
        impl->prepareToPlay (newBlockSize, newSampleRate);
}

void Voice::releaseResources()
{
    AudioProcessorBase::releaseResources();

    if (impl != nullptr)
        impl->releaseResources();
}

void Voice::becomeIdle()
{
    state = idle;
    reset();
}

void Voice::process (const AudioBufferRegion& region, const TransportSnapshot* position)
{
    const auto gains = renderForMix (region, position);

    for (int channel = 0; channel < std::min (2, region.buffer->getNumChannels()); ++channel)
        region.buffer->applyGain (channel, region.startSample, region.numSamples, gains[(size_t) channel]);
}

Voice::SideGains Voice::renderForMix (const AudioBufferRegion& region, const TransportSnapshot* position)
{
    const auto start = region.startSample;
    const auto count = region.numSamples;

    if (impl == nullptr || state == idle)
    {
        region.buffer->clear (start, count);
        return { 1.0f, 1.0f };
    }

    const auto gains = impl->renderForMix (region, position);

    // The fade applies even when the sample ends inside this block, so that a stolen voice
    // never sounds unfaded, however the host cuts its blocks.
    const auto fadeEnded = state == releasing && applyReleaseFade (region);

    if (impl->isFinished() || fadeEnded)
    {
        // The gains were fetched before this resets the implementation, so the last block still
        // mixes at its own level.
        becomeIdle();
        return gains;
    }

    elapsedTime += count / sampleRate;
    return gains;
}

bool Voice::applyReleaseFade (const AudioBufferRegion& region)
{
    const auto start = region.startSample;
    const auto count = region.numSamples;
    // At 44100 Hz the 0.003 s fade is 132 samples. With blocks of 64, the first ramps from 1 to
    // about 0.52, the second to about 0.03, and the third fades its last 4 samples and clears the
    // other 60.
    const auto remainingSamples = (int) (releaseRemaining * sampleRate);
    const auto faded = std::min (count, remainingSamples);

    if (faded > 0)
        region.buffer->applyGainRamp (start, faded,
                                      (float) (releaseRemaining / releaseTime),
                                      (float) ((releaseRemaining - faded / sampleRate) / releaseTime));

    if (remainingSamples == faded)
        region.buffer->clear (start + faded, count - faded);

    releaseRemaining -= count / sampleRate;
    return releaseRemaining < 0.0 || remainingSamples == faded;
}

void Voice::start (SampleBase* newSample, int newNote, double velocity)
{
    if (state != idle)
        becomeIdle();

    sample = newSample;
    note = newNote;
    state = playing;
    elapsedTime = 0.0;
    releaseRemaining = releaseTime;

    if (impl == nullptr || sample == nullptr)
        return;

    impl->setSample (sample.get());

    if (listener != nullptr)
        sample->addParameterListener (listener);

    impl->start (newNote, velocity);
}

void Voice::stop (int mode)
{
    if (state == idle)
        return;

    if (mode == 1)
        becomeIdle();
    else if (mode == 0 && state == playing)
        state = releasing;
}

void Voice::reset()
{
    elapsedTime = -1.0;
    releaseRemaining = releaseTime;
    note = -1;

    // The implementation lets go of the sample before the voice drops its reference.
    if (impl != nullptr)
        impl->reset();

    sample = nullptr;
}
} // namespace audio
