/*
 * Fills each requested region from a fixed buffer, carrying readPosition from one call to the next
 * until the buffer runs out. The rest of that region is silenced and playing goes false for good,
 * so later calls only clear. Source channels are reused in turn when the destination has more of
 * them.
 */
#include "BufferAudioSource.h"

namespace audio
{
BufferAudioSource::BufferAudioSource (const juce::AudioBuffer<float>* sourceBuffer)
    : source (sourceBuffer)
{
}

void BufferAudioSource::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    blockSize = samplesPerBlockExpected;
    sampleRate = newSampleRate;
}

void BufferAudioSource::releaseResources() {}

void BufferAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& region)
{
    // A source without channels has nothing to spread (and would divide by zero below).
    if (source == nullptr || ! playing || source->getNumChannels() == 0)
    {
        region.clearActiveBufferRegion();
        return;
    }

    auto& destination = *region.buffer;
    const auto sourceChannels = source->getNumChannels();
    const auto destinationChannels = destination.getNumChannels();
    // A mono source in a stereo destination gives 1 / 2 = 0.5, applied to both copies of channel
    // 0.
    const auto gain = (float) sourceChannels / (float) destinationChannels;
    const auto sourceLength = source->getNumSamples();
    auto offset = region.startSample;
    auto remaining = region.numSamples;

    while (readPosition < sourceLength && remaining > 0)
    {
        const auto chunk = juce::jmin (sourceLength - readPosition, remaining);

        for (int channel = 0; channel < destinationChannels; ++channel)
        {
            destination.copyFrom (channel, offset, *source, channel % sourceChannels, readPosition, chunk);
            destination.applyGain (channel, offset, chunk, gain);
        }

        readPosition += chunk;
        offset += chunk;
        remaining -= chunk;
    }

    // Also reached when buffer and region end together: remaining is then 0 and nothing needs
    // clearing.
    if (readPosition >= sourceLength)
    {
        if (remaining > 0)
            destination.clear (offset, remaining);

        playing = false;
        readPosition = 0;
    }
}
} // namespace audio
