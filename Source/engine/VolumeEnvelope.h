#pragma once

#include "audio/AudioProcessorBase.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace engine
{
/** One breakpoint of a volume envelope. */
struct EnvelopePoint
{
    enum CurveType : std::int32_t
    {
        linear = 0,
        power = 1
    };

    std::int32_t curveType = linear; // any other value holds the level until the next point
    std::int32_t position = 0;       // samples from the start of the note
    float level = 0.0f;
    float curve = 1.0f;              // exponent of the power curve towards the next point
};

/** A breakpoint gain envelope of N points, applied sample by sample from a running position.
    The owner sets the points (positions ascending, the first at 0) and rewinds it when a
    note starts; rendering allocates nothing. */
template <int N>
class VolumeEnvelope : public audio::AudioProcessorBase
{
public:
    using Points = std::array<EnvelopePoint, (size_t) N>;

    void releaseResources() override {}

    void setPoints (const Points& newPoints) noexcept { points = newPoints; }
    const Points& getPoints() const noexcept { return points; }

    void rewind() noexcept { position = 0; }
    int getPosition() const noexcept { return position; }

    static float levelBetween (const EnvelopePoint& prev, const EnvelopePoint& next, float t) noexcept
    {
        const auto delta = next.level - prev.level;

        if (delta == 0.0f)
            return prev.level;

        switch (prev.curveType)
        {
            case EnvelopePoint::linear:
                return prev.level + delta * t;
            case EnvelopePoint::power:
                return next.level > prev.level ? prev.level + std::pow (t, prev.curve) * delta
                                               : prev.level + (1.0f - std::pow (1.0f - t, prev.curve)) * delta;
            default:
                return prev.level;
        }
    }

    void process (const audio::AudioBufferRegion& region, const TransportSnapshot*) override
    {
        const auto s = region.startSample;
        const auto n = region.numSamples;

        if (region.buffer == nullptr || n <= 0)
            return;

        auto& buffer = *region.buffer;
        const auto pos = position;
        auto w = s;
        auto segmentStart = pos;
        auto next = firstPointAfter (pos);

        // Before the first point (which owners keep at 0) the first point's level holds.
        if (next == 0)
            next = firstPointAfter (points[0].position);

        while (next < N && w < s + n)
        {
            // The segment always starts at the last of any points sharing a position, so
            // the curve does not depend on where a block boundary falls.
            const auto& prev = points[(size_t) next - 1];
            const auto& target = points[(size_t) next];
            const auto span = (float) (target.position - prev.position);
            const auto h = (float) (pos + (w - s) - prev.position) / span;

            if (pos + n < target.position)
            {
                const auto k = s + n - w;
                const auto m = (float) (pos + n - prev.position) / span - h;
                applySegment (buffer, w, k, prev, target, h, m);
                w = s + n;
                break;
            }

            const auto k = target.position - segmentStart;
            applySegment (buffer, w, k, prev, target, h, 1.0f - h);
            w += k;
            segmentStart = target.position;
            next = firstPointAfter (target.position);
        }

        if (w < s + n)
            buffer.applyGain (w, s + n - w, points[(size_t) N - 1].level);

        position += n;
    }

    /** Multiplies a run of gains by the envelope's, moving it on as process() does, so that
        several envelopes can meet in one gain before the audio is touched. */
    void multiplyGains (float* gains, int count) noexcept
    {
        float* channels[] { gains };
        juce::AudioBuffer<float> view (channels, 1, count);
        process ({ &view, 0, count }, nullptr);
    }

private:
    int firstPointAfter (int samplePosition) const noexcept
    {
        const auto found = std::upper_bound (points.begin(), points.end(), samplePosition,
                                             [] (int value, const EnvelopePoint& point) { return value < point.position; });
        return (int) (found - points.begin());
    }

    // Powers with other exponents, to a few parts in a million and without a library call,
    // so that the gain loops vectorise. Bases here lie in [0, 1].
    static float log2Of (float x) noexcept
    {
        // x = m 2^e with m in [sqrt(1/2), sqrt(2)), found from the bits (those of a positive
        // float rise with its value), then the odd series of log in (m - 1) / (m + 1).
        const auto bits = std::bit_cast<std::int32_t> (x);
        const auto e = (bits - 0x3f3504f3) >> 23;
        const auto m = std::bit_cast<float> (bits - e * (1 << 23));
        const auto y = (m - 1.0f) / (m + 1.0f);
        const auto y2 = y * y;
        const auto series = y * (2.0f + y2 * (2.0f / 3.0f + y2 * (2.0f / 5.0f + y2 * (2.0f / 7.0f + y2 * (2.0f / 9.0f)))));
        return (float) e + series * 1.44269504f;
    }

    static constexpr float smallestNormal = 1.17549435e-38f;

    static float exp2Below1 (float z) noexcept
    {
        const auto clamped = std::max (-126.0f, std::min (0.0f, z));
        const auto whole = (std::int32_t) (clamped - 0.5f);
        const auto f = (clamped - (float) whole) * 0.693147181f;
        const auto p = 1.0f + f * (1.0f + f * (0.5f + f * (1.0f / 6.0f + f * (1.0f / 24.0f + f * (1.0f / 120.0f + f * (1.0f / 720.0f + f * (1.0f / 5040.0f)))))));
        return p * std::bit_cast<float> ((whole + 127) << 23);
    }

    /** Multiplies a run of samples by the gains, in a loop the compiler vectorises (a library
        call per run would cost more than the short runs here take). */
    static void multiplyRun (float* samples, const float* gains, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            samples[i] *= gains[i];
    }

    template <typename GainFunction>
    static void applyGains (juce::AudioBuffer<float>& buffer, int start, int count, float h, float m, GainFunction&& gainAt) noexcept
    {
        // Gains are worked out a chunk at a time, then applied to every channel at once.
        constexpr int chunkSize = 64;
        float gains[chunkSize];

        for (int done = 0; done < count; done += chunkSize)
        {
            const auto size = std::min (chunkSize, count - done);

            for (int j = 0; j < size; ++j)
            {
                const auto i = done + j;
                gains[j] = gainAt (juce::jlimit (0.0f, 1.0f, (float) i / (float) count * m + h));
            }

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                multiplyRun (buffer.getWritePointer (channel, start + done), gains, size);
        }
    }

    /** As applyGains(), but the gain is worked out exactly only every few samples and drawn
        as a straight line in between: callers use it where the curve bends too little for the
        line to stray from it by more than a gain of interpolationTolerance. The exact gains
        are worked out a batch at a time, in a loop the compiler vectorises; each channel is
        then scaled by the lines as they are drawn, in one pass. */
    template <typename GainFunction>
    static void applyInterpolatedGains (juce::AudioBuffer<float>& buffer, int start, int count, float h, float m,
                                        GainFunction&& gainAt) noexcept
    {
        constexpr int stridesPerBatch = 16;
        constexpr int batchLength = stridesPerBatch * interpolationStride;
        const auto channels = buffer.getNumChannels();
        auto* const* samples = buffer.getArrayOfWritePointers();
        float knots[stridesPerBatch + 1];

        for (int done = 0; done < count; done += batchLength)
        {
            const auto length = std::min (batchLength, count - done);
            const auto strides = (length + interpolationStride - 1) / interpolationStride;

            // Every knot of a whole batch, even past a short one's end (those are not drawn):
            // over a count the compiler knows, the loop vectorises.
            for (int j = 0; j <= stridesPerBatch; ++j)
            {
                const auto i = std::min (done + j * interpolationStride, count);
                knots[j] = gainAt (juce::jlimit (0.0f, 1.0f, (float) i / (float) count * m + h));
            }

            for (int j = 0; j < strides; ++j)
            {
                const auto from = done + j * interpolationStride;
                const auto runLength = std::min (interpolationStride, count - from);
                const auto previous = knots[j];
                const auto slope = (knots[j + 1] - previous) / (float) runLength;

                for (int channel = 0; channel < channels; ++channel)
                    scaleByLine (samples[channel] + start + from, previous, slope, runLength);
            }
        }
    }

    static constexpr int interpolationStride = 16;

    /** Scales a run by a straight line of gains; a whole stride has a length the compiler
        knows, so that loop vectorises (one of unknown length this short does not). */
    static void scaleByLine (float* run, float previous, float slope, int runLength) noexcept
    {
        if (runLength == interpolationStride)
        {
            for (int k = 0; k < interpolationStride; ++k)
                run[k] *= previous + slope * (float) k;
        }
        else
        {
            for (int k = 0; k < runLength; ++k)
                run[k] *= previous + slope * (float) k;
        }
    }
    static constexpr double interpolationTolerance = 1.0e-7;

    /** Whether a power curve drawn over this run may be drawn in straight lines: the largest
        distance between a curve and its chord over a run of length L is L^2 / 8 times its
        largest second derivative, here delta e (e - 1) u^(e - 2) for the base u in the run. */
    static bool bendsLittle (int count, float h, float m, float delta, float exponent) noexcept
    {
        if (count < 2 * interpolationStride)
            return false;

        const auto e = (double) exponent;
        const auto lowest = delta > 0.0f ? (double) std::min (h, h + m) : 1.0 - (double) std::max (h, h + m);
        const auto steepest = e >= 2.0 ? 1.0 : lowest > 0.0 ? std::pow (lowest, e - 2.0) : HUGE_VAL;
        const auto run = interpolationStride * (double) m / count;
        return run * run / 8.0 * std::abs ((double) delta * e * (e - 1.0)) * steepest <= interpolationTolerance;
    }

    template <typename Power>
    static void applyPowerSegment (juce::AudioBuffer<float>& buffer, int start, int count, float h, float m,
                                   float from, float delta, float exponent, Power&& power) noexcept
    {
        const auto rising = [=] (float t) { return from + power (t) * delta; };
        const auto falling = [=] (float t) { return from + (1.0f - power (1.0f - t)) * delta; };

        if (bendsLittle (count, h, m, delta, exponent))
        {
            if (delta > 0.0f)
                applyInterpolatedGains (buffer, start, count, h, m, rising);
            else
                applyInterpolatedGains (buffer, start, count, h, m, falling);
        }
        else if (delta > 0.0f)
        {
            applyGains (buffer, start, count, h, m, rising);
        }
        else
        {
            applyGains (buffer, start, count, h, m, falling);
        }
    }

    static void applySegment (juce::AudioBuffer<float>& buffer, int start, int count,
                              const EnvelopePoint& prev, const EnvelopePoint& next, float h, float m) noexcept
    {
        if (count <= 0)
            return;

        const auto from = prev.level;
        const auto delta = next.level - prev.level;
        const auto exponent = prev.curve;

        if (delta == 0.0f || (prev.curveType != EnvelopePoint::linear && prev.curveType != EnvelopePoint::power))
        {
            // A held full level changes nothing.
            if (from != 1.0f)
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel, start), from, count);
        }
        else if (prev.curveType == EnvelopePoint::linear || exponent == 1.0f)
        {
            applyGains (buffer, start, count, h, m, [=] (float t) { return from + delta * t; });
        }
        else if (exponent == 2.0f)
        {
            // The curves in use are mostly whole exponents; those need no power function.
            applyPowerSegment (buffer, start, count, h, m, from, delta, exponent, [] (float base) { return base * base; });
        }
        else if (exponent == 3.0f)
        {
            applyPowerSegment (buffer, start, count, h, m, from, delta, exponent, [] (float base) { return base * base * base; });
        }
        else
        {
            // Worked out for every base and then chosen, so that the loop has no branch.
            applyPowerSegment (buffer, start, count, h, m, from, delta, exponent, [exponent] (float base)
            {
                const auto power = exp2Below1 (exponent * log2Of (std::max (base, smallestNormal)));
                return base > 0.0f ? power : 0.0f;
            });
        }
    }

    Points points {};
    int position = 0;
};
} // namespace engine
