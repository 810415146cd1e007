/*
 * Plays a sample buffer from any position, forwards or reversed, up to an optional end. Parameter
 * changes arrive through parameterChanged, and the end is given in seconds, so converting it to
 * frames needs the buffer's sample rate. An end set before there is a buffer is held as pending,
 * and setBuffer applies it. render copies frames and fills the rest with silence, while
 * getFramesInPlace offers a direct pointer when no such work is needed.
 */
#include "engine/QuarnSample.h"

#include <algorithm>

namespace engine
{
QuarnSample::QuarnSample (const juce::String& name)
    : audio::SampleBase (getDefaultParameters(), name)
{
}

const std::vector<double>& QuarnSample::getDefaultParameters()
{
    static const std::vector<double> defaults {
        1.0,                 // gain
        0.0,                 // mute
        0.5,                 // pan
        0.0,                 // pitch
        0.0,                 // pitch fine
        22000.0,             // low-pass cutoff
        20.0,                // high-pass cutoff
        0.7071067811865475,  // filter resonance
        0.5,                 // shape
        0.6665999889373779,  // shape curve
        -1.0,                // fixed velocity
        0.0,                 // phase flip
        0.0,                 // gate mode
        0.25,                // release
        -1.0,                // sample start
        -1.0,                // fade-in end
        -1.0,                // fade-out start
        -1.0,                // sample end
        0.0,                 // reverse
        0.0,                 // random velocity
        0.0,                 // random shape
        0.0,                 // random pitch
        0.0,                 // random filter
        0.0,                 // random time
        0.0,                 // random pan
        0.0,                 // random pan mirror
        1.0,                 // velocity to gain
        0.0,                 // velocity to pan
        0.0,                 // velocity to shape
        0.0,                 // velocity to filter
        0.0,                 // velocity to pitch
        1.0,                 // velocity pitch snap
        0.0                  // velocity to time
    };

    // Compares only the count, and only in debug builds; the order of the entries is not checked.
    jassert (defaults.size() == (size_t) numParameters);
    return defaults;
}

double QuarnSample::getSampleRate() const
{
    return buffer != nullptr ? buffer->getSampleRate() : -1.0;
}

int QuarnSample::getLengthInSamples() const
{
    return buffer != nullptr ? buffer->getAudio().getNumSamples() : 0;
}

// Needs a buffer, which both callers check first. At 44100 Hz, 0.5 seconds gives 22050 frames, or
// 10000 if the buffer holds only 10000.
int QuarnSample::clampedPlayLength (double seconds) const
{
    return std::min ((int) (seconds * buffer->getSampleRate()), getLengthInSamples());
}

void QuarnSample::setBuffer (audio::ReferenceCountedBuffer::Ptr newBuffer)
{
    if (newBuffer != buffer)
        buffer = std::move (newBuffer);

    applyPendingPlayLength();
}

void QuarnSample::applyPendingPlayLength()
{
    if (! playLengthPending || buffer == nullptr)
        return;

    playLengthSamples = clampedPlayLength (playLengthSeconds);
    playLengthPending = false;
}

void QuarnSample::parameterChanged (int id, double value)
{
    if (id == sampleEnd)
    {
        playLengthSeconds = value;

        // Exactly -1.0 means no end is set, and the negative frame count makes render play the
        // whole buffer.
        if (value == -1.0)
        {
            playLengthSamples = -1;
        }
        else if (buffer != nullptr)
        {
            playLengthSamples = clampedPlayLength (value);
        }
        else
        {
            playLengthPending = true;
            // Until the pending end is converted, the length reads as unset.
            playLengthSamples = -1;
        }
    }
    else if (id == reverse)
    {
        reversed = value > 0.5;
    }
}

// The region is filled in up to three parts: silence for a delay, copied frames, then silence past
// the end. At position -100 with 256 samples, 100 are silent and 156 come from frame 0 on.
void QuarnSample::render (int position, const audio::AudioBufferRegion& region)
{
    auto& destination = *region.buffer;
    auto start = region.startSample;
    auto count = region.numSamples;

    if (buffer == nullptr)
    {
        destination.clear (start, count);
        return;
    }

    const auto& source = buffer->getAudio();
    const auto bufferLength = source.getNumSamples();
    const auto end = (playLengthSamples >= 0 && playLengthSamples <= bufferLength) ? playLengthSamples
                                                                                  : bufferLength;

    // A negative position is a delay before the sample starts.
    if (position < 0)
    {
        const auto silence = std::min (count, -position);
        destination.clear (start, silence);
        start += silence;
        count -= silence;
        position = 0;
    }

    // A position past the end gives zero here, which leaves the whole remainder to the final
    // clear.
    const auto copied = std::min (count, std::max (0, end - position));
    const auto channels = std::min (2, destination.getNumChannels());

    if (copied > 0 && source.getNumChannels() > 0)
    {
        for (int channel = 0; channel < channels; ++channel)
        {
            // A mono source feeds both output channels.
            const auto sourceChannel = std::min (channel, source.getNumChannels() - 1);

            if (! reversed)
            {
                destination.copyFrom (channel, start, source, sourceChannel, position, copied);
            }
            else
            {
                // Reverse counts back from the buffer's last frame, not from the play length. With
                // 1000 frames and 100 per block, position 0 takes frames 900 to 999 and position
                // 100 takes 800 to 899, each block then flipped in place.
                destination.copyFrom (channel, start, source, sourceChannel, bufferLength - copied - position, copied);

                // Copying from a cleared source can leave the destination marked as cleared; there
                // is nothing to flip then, and getWritePointer would drop that mark.
                if (! destination.hasBeenCleared())
                {
                    auto* samples = destination.getWritePointer (channel, start);
                    std::reverse (samples, samples + copied);
                }
            }
        }
    }
    else
    {
        destination.clear (start, copied);
    }

    destination.clear (start + copied, count - copied);
}

const float* QuarnSample::getFramesInPlace (int channel, int position, int count) const noexcept
{
    // Null tells the caller that the range cannot be read directly: reversed playback and delays
    // need render's work.
    if (buffer == nullptr || reversed || position < 0 || count <= 0)
        return nullptr;

    const auto& source = buffer->getAudio();
    const auto bufferLength = source.getNumSamples();
    const auto end = (playLengthSamples >= 0 && playLengthSamples <= bufferLength) ? playLengthSamples
                                                                                  : bufferLength;

    // The sum is made in 64 bits so that a large position cannot overflow. A range that runs even
    // partly past the end is refused, as its tail would need silence.
    if (source.getNumChannels() <= 0 || channel < 0 || position + (juce::int64) count > end)
        return nullptr;

    return source.getReadPointer (std::min (channel, source.getNumChannels() - 1), position);
}

bool QuarnSample::isFinished (int position) const
{
    if (buffer == nullptr)
        return true;

    // The position equal to the length still counts as playing; with 1000 frames, 1001 is the
    // first finished position.
    if (playLengthSamples >= 0)
        return position > playLengthSamples;

    return position > getLengthInSamples();
}
} // namespace engine
