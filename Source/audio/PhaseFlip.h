/*
 * Inverts polarity behind a switch that starts off, so audio passes unchanged until setEnabled is
 * called with true. The process call checks that flag once per region and keeps no other state
 * between blocks.
 */
#pragma once

#include "audio/AudioProcessorBase.h"

namespace audio
{
/** Inverts the sign of every sample of a region while enabled. */
class PhaseFlip : public AudioProcessorBase
{
public:
    void process (const AudioBufferRegion& region, const TransportSnapshot*) override
    {
        if (! enabled || region.buffer == nullptr || region.numSamples <= 0)
            return;

        // Source and destination are the same samples, so 0.25 becomes -0.25 where it stands.
        for (int channel = 0; channel < region.buffer->getNumChannels(); ++channel)
            juce::FloatVectorOperations::negate (region.buffer->getWritePointer (channel, region.startSample),
                                                 region.buffer->getReadPointer (channel, region.startSample),
                                                 region.numSamples);
    }

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

private:
    bool enabled = false;
};
} // namespace audio
