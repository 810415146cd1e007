/*
 * Flips the sign of a region's samples in place, channel by channel. The rest of the buffer stays
 * untouched, and a disabled processor, missing buffer or empty region changes nothing.
 */
#include "PhaseFlip.h"

namespace audio
{
void PhaseFlip::process (const AudioBufferRegion& region, const TransportSnapshot*)
{
    if (! enabled || region.buffer == nullptr || region.numSamples <= 0)
        return;

    for (int channel = 0; channel < region.buffer->getNumChannels(); ++channel)
        juce::FloatVectorOperations::negate (region.buffer->getWritePointer (channel, region.startSample),
                                             region.buffer->getReadPointer (channel, region.startSample),
                                             region.numSamples);
}
} // namespace audio
