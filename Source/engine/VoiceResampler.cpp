#include "engine/VoiceResampler.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #define QUARN_WIDE_READS 1
 #include <immintrin.h>
#else
 #define QUARN_WIDE_READS 0
#endif

namespace engine
{
namespace
{
// Between these ratios the speed counts as the original and no anti-alias filter runs.
constexpr double lowestUnfilteredRatio = 0.9999;
constexpr double highestUnfilteredRatio = 1.0001;

// The resampler keeps this many frames read beyond what its output has reached.
constexpr int framesReadAhead = 3;

// Frames of the window kept free beyond a pass's own, for the frames carried between passes.
constexpr int windowMargin = 16;
} // namespace

void VoiceResampler::prepare (bool allowWideInstructions)
{
    window.setSize (2, windowFrames);
    wide = QUARN_WIDE_READS != 0 && allowWideInstructions;
}

void VoiceResampler::release()
{
    window.setSize (2, 0);
}

void VoiceResampler::start (audio::SampleBase* sampleToRead, int firstFrame)
{
    sample = sampleToRead;
    readStart = firstFrame;
    framesUsed = 0;
    framesRead = 0;
    subSampleOffset = 0.0;
    ended = false;
    filterStates = {};
}

void VoiceResampler::updateCoefficients()
{
    if (coefficientRatio == ratio)
        return;

    coefficientRatio = ratio;

    // A Butterworth low-pass at the lower of the two Nyquist frequencies.
    const auto proportionalRate = ratio > 1.0 ? 0.5 / ratio : 0.5 * ratio;
    const auto n = 1.0 / std::tan (juce::MathConstants<double>::pi * std::max (0.001, proportionalRate));
    const auto nSquared = n * n;
    const auto c1 = 1.0 / (1.0 + juce::MathConstants<double>::sqrt2 * n + nSquared);

    coefficients = { c1, c1 * 2.0, c1, c1 * 2.0 * (1.0 - nSquared),
                     c1 * (1.0 - juce::MathConstants<double>::sqrt2 * n + nSquared) };
}

int VoiceResampler::render (const audio::AudioBufferRegion& region)
{
    const auto count = region.numSamples;
    const auto channels = std::min (2, region.buffer->getNumChannels());

    if (count <= 0 || channels <= 0)
        return count;

    // Unprepared (or released), there is no window to read through.
    if (window.getNumSamples() < windowFrames)
    {
        region.buffer->clear (region.startSample, count);
        return count;
    }

    const auto framesBefore = framesUsed;
    const auto offsetBefore = subSampleOffset;
    const auto blockTarget = framesUsed + juce::roundToInt (count * ratio) + framesReadAhead;
    updateCoefficients();

    if (ratio == 1.0 && subSampleOffset == 0.0)
        renderStraight (region, channels, blockTarget);
    else
        renderInterpolated (region, channels, blockTarget, ratio > highestUnfilteredRatio);

    if (ratio < lowestUnfilteredRatio)
    {
        float* out[2] {};

        for (int channel = 0; channel < channels; ++channel)
            out[channel] = region.buffer->getWritePointer (channel, region.startSample);

        applyFilter (out, out, channels, count);
    }
    else if (ratio <= highestUnfilteredRatio)
    {
        keepFilterPrimed (region, channels);
    }

    prefetchNextBlock (count, channels);
    return countSounding (count, framesBefore, offsetBefore);
}

void VoiceResampler::prefetchNextBlock (int count, int channels) const noexcept
{
    // Many voices each read their own stretch of a sample too large for the caches; asked for
    // now, the frames of this voice's next block arrive while the other voices render theirs,
    // instead of being waited for when it reads them.
    if (sample == nullptr)
        return;

    constexpr int framesPerLine = 64 / (int) sizeof (float);
    const auto frames = (int) std::min ((double) windowFrames, std::ceil (count * ratio)) + framesReadAhead + framesPerLine;

    for (int channel = 0; channel < channels; ++channel)
        if (const auto* next = sample->getFramesInPlace (channel, readStart + framesRead, frames))
            for (int i = 0; i < frames; i += framesPerLine)
                __builtin_prefetch (next + i, 0, 2);
}

void VoiceResampler::readSample (int position, const audio::AudioBufferRegion& region)
{
    if (sample != nullptr)
        sample->render (position, region);
    else
        region.buffer->clear (region.startSample, region.numSamples);
}

void VoiceResampler::readFrames (int upTo, bool filter, int channels)
{
    const auto count = upTo - framesRead;

    if (count <= 0)
        return;

    const auto at = framesRead - framesUsed;
    const auto position = readStart + framesRead;
    jassert (at >= 0 && at + count <= window.getNumSamples());
    framesRead = upTo;

    if (! filter)
    {
        readSample (position, { &window, at, count });
        return;
    }

    // Speeding up, the frames are filtered as they are read: straight from the sample where it
    // holds them, which spares copying them into the window first.
    float* frames[2] {};
    const float* source[2] {};
    auto inPlace = sample != nullptr;

    for (int channel = 0; channel < channels; ++channel)
    {
        frames[channel] = window.getWritePointer (channel, at);
        source[channel] = inPlace ? sample->getFramesInPlace (channel, position, count) : nullptr;
        inPlace = inPlace && source[channel] != nullptr;
    }

    if (! inPlace)
    {
        readSample (position, { &window, at, count });

        for (int channel = 0; channel < channels; ++channel)
            source[channel] = frames[channel];
    }

    applyFilter (source, frames, channels, count);
}

void VoiceResampler::dropUsedFrames (int used, int channels) noexcept
{
    const auto remaining = framesRead - framesUsed;

    if (used <= 0 || remaining <= 0)
        return;

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* frames = window.getWritePointer (channel);
        std::copy (frames + used, frames + used + remaining, frames);
    }
}

void VoiceResampler::renderStraight (const audio::AudioBufferRegion& region, int channels, int blockTarget)
{
    const auto count = region.numSamples;
    const auto fromWindow = std::min (framesRead - framesUsed, count);

    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::copy (region.buffer->getWritePointer (channel, region.startSample),
                                           window.getReadPointer (channel), fromWindow);

    if (fromWindow < count)
    {
        readSample (readStart + framesRead, { region.buffer, region.startSample + fromWindow, count - fromWindow });
        framesRead += count - fromWindow;
    }

    framesUsed += count;
    dropUsedFrames (fromWindow, channels);
    readFrames (blockTarget, false, channels);
}

void VoiceResampler::renderInterpolated (const audio::AudioBufferRegion& region, int channels, int blockTarget, bool filter)
{
    const auto count = region.numSamples;
    const auto passLength = std::max (1, (int) std::min ((double) count, (windowFrames - windowMargin) / ratio));

    for (int done = 0; done < count;)
    {
        const auto length = std::min (passLength, count - done);

        // Never beyond the block's own frames: a change of pitch or end before the next block
        // applies to every frame read after it.
        const auto needed = (int) std::min ((double) blockTarget,
                                            framesUsed + std::floor (subSampleOffset + length * ratio) + 2.0);
        readFrames (needed, filter, channels);

        float* out[2] {};

        for (int channel = 0; channel < channels; ++channel)
            out[channel] = region.buffer->getWritePointer (channel, region.startSample + done);

        const auto used = interpolate (out, channels, length);
        framesUsed += used;
        dropUsedFrames (used, channels);
        done += length;
    }

    readFrames (blockTarget, filter, channels);
}

#if QUARN_WIDE_READS
namespace
{
/** The places of four samples, as the portable loop works them out. */
__attribute__ ((target ("avx2,fma"))) inline __m256d placesOf (__m256d first, __m256d step, int i, __m256d offsets) noexcept
{
    return _mm256_add_pd (first, _mm256_mul_pd (_mm256_add_pd (_mm256_set1_pd ((double) i), offsets), step));
}

__attribute__ ((target ("avx2,fma"))) inline __m128 fractionOf (__m256d places, __m128i whole) noexcept
{
    return _mm256_cvtpd_ps (_mm256_sub_pd (places, _mm256_cvtepi32_pd (whole)));
}

/** The frames at and after four places, side by side, each pair gathered as one 64-bit
    element. */
__attribute__ ((target ("avx2,fma"))) inline __m256 pairsAt (const float* frames, __m128i positions) noexcept
{
    // Every lane gathered, into a register cleared first (GCC warns of the unmasked form's
    // undefined start).
    const auto everyLane = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));
    return _mm256_castpd_ps (_mm256_mask_i32gather_pd (_mm256_setzero_pd(), reinterpret_cast<const double*> (frames),
                                                       positions, everyLane, 4));
}

/** Swaps the middle two of the four pairs of floats. */
__attribute__ ((target ("avx2,fma"))) inline __m256 swapMiddlePairs (__m256 values) noexcept
{
    return _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (values), _MM_SHUFFLE (3, 1, 2, 0)));
}

/** Eight interpolated samples of one channel. Split from their pairs, the frames come in the
    order 0 1 4 5 2 3 6 7, so the fractions are passed in that order and the result is put
    back in order at the end. */
__attribute__ ((target ("avx2,fma"))) inline __m256 between (const float* frames, __m128i lowPositions,
                                                             __m128i highPositions, __m256 swappedAlpha) noexcept
{
    const auto low = pairsAt (frames, lowPositions), high = pairsAt (frames, highPositions);
    const auto before = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0));
    const auto after = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1));
    return swapMiddlePairs (_mm256_add_ps (before, _mm256_mul_ps (swappedAlpha, _mm256_sub_ps (after, before))));
}

/** The frames at eight places counted from a base, all within the sixteen frames from it. */
__attribute__ ((target ("avx2,fma"))) inline __m256 framesNear (__m256 firstEight, __m256 nextEight, __m256i places) noexcept
{
    const auto fromNext = _mm256_castsi256_ps (_mm256_cmpgt_epi32 (places, _mm256_set1_epi32 (7)));
    return _mm256_blendv_ps (_mm256_permutevar8x32_ps (firstEight, places), _mm256_permutevar8x32_ps (nextEight, places),
                             fromNext);
}

/** As between(), for eight samples whose frames lie within the sixteen from a base: two loads
    and a few permutes take the place of the gathers. */
__attribute__ ((target ("avx2,fma"))) inline __m256 betweenNear (const float* frames, int base, __m256i places,
                                                                 __m256 alpha) noexcept
{
    const auto firstEight = _mm256_loadu_ps (frames + base), nextEight = _mm256_loadu_ps (frames + base + 8);
    const auto before = framesNear (firstEight, nextEight, places);
    const auto after = framesNear (firstEight, nextEight, _mm256_add_epi32 (places, _mm256_set1_epi32 (1)));
    return _mm256_add_ps (before, _mm256_mul_ps (alpha, _mm256_sub_ps (after, before)));
}

/** Interpolates eight samples at a time, their places worked out as the portable loop does
    and their frames gathered in pairs (or, reading at up to 27/14 times the speed, permuted
    from the sixteen frames at the first place); returns how many samples it wrote (whole
    groups of eight). For processors with AVX2 and FMA only. */
__attribute__ ((target ("avx2,fma"))) int interpolateWide (const float* left, const float* right, float* outLeft,
                                                           float* outRight, double first, double step, int count) noexcept
{
    const auto firstLanes = _mm256_set1_pd (first);
    const auto stepLanes = _mm256_set1_pd (step);
    const auto lowOffsets = _mm256_set_pd (3.0, 2.0, 1.0, 0.0);
    const auto highOffsets = _mm256_set_pd (7.0, 6.0, 5.0, 4.0);
    int i = 0;

    // The eighth sample's frame after lies under seven steps and two frames past the first
    // sample's frame; seven steps of at most 13.5 frames keep it half a frame clear of the
    // seventeenth, whatever the places' rounding. (A pass keeps its places out of the
    // window's last 16 frames, so the sixteen loaded from any of them lie inside it.)
    if (7.0 * step <= 13.5)
    {
        for (; i + 8 <= count; i += 8)
        {
            const auto low = placesOf (firstLanes, stepLanes, i, lowOffsets);
            const auto high = placesOf (firstLanes, stepLanes, i, highOffsets);
            const auto lowWhole = _mm256_cvttpd_epi32 (low), highWhole = _mm256_cvttpd_epi32 (high);
            const auto alpha = _mm256_set_m128 (fractionOf (high, highWhole), fractionOf (low, lowWhole));
            const auto base = _mm_cvtsi128_si32 (lowWhole);
            const auto places = _mm256_sub_epi32 (_mm256_set_m128i (highWhole, lowWhole), _mm256_set1_epi32 (base));
            _mm256_storeu_ps (outLeft + i, betweenNear (left, base, places, alpha));
            _mm256_storeu_ps (outRight + i, betweenNear (right, base, places, alpha));
        }

        return i;
    }

    for (; i + 8 <= count; i += 8)
    {
        const auto low = placesOf (firstLanes, stepLanes, i, lowOffsets);
        const auto high = placesOf (firstLanes, stepLanes, i, highOffsets);
        const auto lowWhole = _mm256_cvttpd_epi32 (low), highWhole = _mm256_cvttpd_epi32 (high);
        const auto alpha = swapMiddlePairs (_mm256_set_m128 (fractionOf (high, highWhole), fractionOf (low, lowWhole)));
        _mm256_storeu_ps (outLeft + i, between (left, lowWhole, highWhole, alpha));
        _mm256_storeu_ps (outRight + i, between (right, lowWhole, highWhole, alpha));
    }

    return i;
}
} // namespace
#endif

int VoiceResampler::interpolate (float* const* out, int channels, int count) noexcept
{
    const auto* left = window.getReadPointer (0);
    const auto* right = window.getReadPointer (channels - 1);
    auto* outLeft = out[0];
    auto* outRight = out[channels - 1];
    const auto step = ratio;
    const auto first = subSampleOffset;
    auto i = 0;

#if QUARN_WIDE_READS
    if (wide)
        i = interpolateWide (left, right, outLeft, outRight, first, step, count);
#endif

    // Each sample's place is worked out from the pass's first, not from the sample before, so
    // no sample waits on another. With one channel both sides are the same, so the second
    // result simply repeats the first.
    for (; i < count; ++i)
    {
        const auto place = first + (double) i * step;
        const auto position = (int) place;
        const auto alpha = (float) (place - (double) position);
        const auto l = left[position] + alpha * (left[position + 1] - left[position]);
        const auto r = right[position] + alpha * (right[position + 1] - right[position]);
        outLeft[i] = l;
        outRight[i] = r;
    }

    const auto end = first + (double) count * step;
    const auto used = (int) end;
    subSampleOffset = end - (double) used;
    return used;
}

namespace
{
/** The two channels side by side, in one vector register. */
using ChannelPair = double __attribute__ ((vector_size (2 * sizeof (double))));

#if QUARN_WIDE_READS
/** Widens the frames of both channels to pairs of doubles, four at a time; returns how many
    it widened (the rest are the caller's). For processors with AVX2 and FMA. */
__attribute__ ((target ("avx2,fma"))) int widenFramesWide (const float* left, const float* right, int length,
                                                           ChannelPair* frames) noexcept
{
    int i = 0;

    for (; i + 4 <= length; i += 4)
    {
        const auto l = _mm_loadu_ps (left + i), r = _mm_loadu_ps (right + i);
        _mm256_storeu_pd (reinterpret_cast<double*> (frames + i), _mm256_cvtps_pd (_mm_unpacklo_ps (l, r)));
        _mm256_storeu_pd (reinterpret_cast<double*> (frames + i + 2), _mm256_cvtps_pd (_mm_unpackhi_ps (l, r)));
    }

    return i;
}

/** The filter's feed-forward part from the third frame on, two frames a step, each worked out
    with the same products and sums in the same order as one frame at a time, from the widened
    frames (frame i at x[i + 2], the two before the first ahead of it); returns where it stopped
    (the frame left over, if any, is the caller's). For processors with AVX2 and FMA. */
__attribute__ ((target ("avx2,fma"))) int feedForwardWide (const ChannelPair* x, int length, double b0, double b1,
                                                           double b2, ChannelPair* u) noexcept
{
    const auto c0 = _mm256_set1_pd (b0), c1 = _mm256_set1_pd (b1), c2 = _mm256_set1_pd (b2);
    const auto* frames = reinterpret_cast<const double*> (x + 2);
    int i = 2;

    for (; i + 1 < length; i += 2)
    {
        const auto* at = frames + 2 * i;
        const auto sum = _mm256_fmadd_pd (c0, _mm256_loadu_pd (at), _mm256_mul_pd (c1, _mm256_loadu_pd (at - 2)));
        _mm256_storeu_pd (reinterpret_cast<double*> (u + i), _mm256_fmadd_pd (c2, _mm256_loadu_pd (at - 4), sum));
    }

    return i;
}

/** Writes the frames, pairs of doubles, to the two channels as floats, four at a time;
    returns how many it wrote (the rest are the caller's). With one channel both pointers are
    the same and both sides of every pair equal. For processors with AVX2 and FMA. */
__attribute__ ((target ("avx2,fma"))) int narrowFramesWide (const ChannelPair* frames, float* left, float* right,
                                                            int length) noexcept
{
    int i = 0;

    for (; i + 4 <= length; i += 4)
    {
        const auto first = _mm256_cvtpd_ps (_mm256_loadu_pd (reinterpret_cast<const double*> (frames + i)));
        const auto second = _mm256_cvtpd_ps (_mm256_loadu_pd (reinterpret_cast<const double*> (frames + i + 2)));
        _mm_storeu_ps (left + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (right + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
    }

    return i;
}
#endif

/** The anti-alias filter over both channels at once: y[n] = u[n] - a1 y[n-1] - a2 y[n-2],
    with the feed-forward part u worked out ahead; it reads the frames from in and writes
    them to out, which may be the same place. Four outputs come from every step of the
    recurrence: each is its inputs' own response, worked out apart from the outputs before the
    step, plus those two outputs' weights, so the chain from one step to the next is one
    product and two sums. With one channel, both pointers are the same and both sides of every
    step are equal. */
template <int chunk, bool wide>
__attribute__ ((always_inline)) inline void filterChannels (const float* inLeft, const float* inRight, float* left,
                                                            float* right, int count, const std::array<double, 5>& c,
                                                            ChannelPair& x1, ChannelPair& x2, ChannelPair& y1,
                                                            ChannelPair& y2) noexcept
{
    const auto [b0, b1, b2, a1, a2] = c;

    // How much output k of a step weighs the last and the one before the step.
    const auto last0 = -a1, previous0 = -a2;
    const auto last1 = -a1 * last0 - a2, previous1 = -a1 * previous0;
    const auto last2 = -a1 * last1 - a2 * last0, previous2 = -a1 * previous1 - a2 * previous0;
    const auto last3 = -a1 * last2 - a2 * last1, previous3 = -a1 * previous2 - a2 * previous1;
    ChannelPair u[chunk];

    // The frames widened once, the two before the chunk's first ahead of them.
    ChannelPair frames[chunk + 2];

    for (int done = 0; done < count; done += chunk)
    {
        const auto length = std::min (chunk, count - done);
        const auto* inL = inLeft + done;
        const auto* inR = inRight + done;
        auto* l = left + done;
        auto* r = right + done;
        frames[0] = x2;
        frames[1] = x1;
        int widened = 0;
#if QUARN_WIDE_READS
        if constexpr (wide)
            widened = widenFramesWide (inL, inR, length, frames + 2);
#endif

        for (int k = widened; k < length; ++k)
            frames[k + 2] = ChannelPair { inL[k], inR[k] };

        const auto x = [&frames] (int i) { return frames[i + 2]; };

        // Each output takes the place of its feed-forward part; all are narrowed at the end.
        const auto write = [&u] (int i, ChannelPair y) { u[i] = y; };

        u[0] = b0 * x (0) + b1 * x1 + b2 * x2;

        if (length > 1)
            u[1] = b0 * x (1) + b1 * x (0) + b2 * x1;

        int first = 2;
#if QUARN_WIDE_READS
        if constexpr (wide)
            first = feedForwardWide (frames, length, b0, b1, b2, u);
#endif

        for (int i = first; i < length; ++i)
            u[i] = b0 * x (i) + b1 * x (i - 1) + b2 * x (i - 2);

        x2 = x (length - 2);
        x1 = x (length - 1);

        auto previous = y2, last = y1;
        int i = 0;

        for (; i + 3 < length; i += 4)
        {
            const auto z0 = u[i];
            const auto z1 = u[i + 1] - a1 * z0;
            const auto z2 = (u[i + 2] - a1 * z1) - a2 * z0;
            const auto z3 = (u[i + 3] - a1 * z2) - a2 * z1;
            write (i, z0 + (last0 * last + previous0 * previous));
            write (i + 1, z1 + (last1 * last + previous1 * previous));
            const auto third = z2 + (last2 * last + previous2 * previous);
            const auto fourth = z3 + (last3 * last + previous3 * previous);
            write (i + 2, third);
            write (i + 3, fourth);
            previous = third;
            last = fourth;
        }

        for (; i < length; ++i)
        {
            const auto y = u[i] - a1 * last - a2 * previous;
            write (i, y);
            previous = last;
            last = y;
        }

        y2 = previous;
        y1 = last;

        int narrowed = 0;
#if QUARN_WIDE_READS
        if constexpr (wide)
            narrowed = narrowFramesWide (u, l, r, length);
#endif

        for (int k = narrowed; k < length; ++k)
        {
            l[k] = (float) u[k][0];
            r[k] = (float) u[k][1];
        }
    }
}

constexpr int filterChunk = 256;

void filterChannelsPortable (const float* inLeft, const float* inRight, float* left, float* right, int count,
                             const std::array<double, 5>& c, ChannelPair& x1, ChannelPair& x2, ChannelPair& y1,
                             ChannelPair& y2) noexcept
{
    filterChannels<filterChunk, false> (inLeft, inRight, left, right, count, c, x1, x2, y1, y2);
}

#if QUARN_WIDE_READS
/** The same filter where the processor has AVX2 and FMA: each product and sum becomes one
    fused instruction, which shortens both the work and the chain from step to step. */
__attribute__ ((target ("avx2,fma"))) void filterChannelsWide (const float* inLeft, const float* inRight, float* left,
                                                               float* right, int count, const std::array<double, 5>& c,
                                                               ChannelPair& x1, ChannelPair& x2, ChannelPair& y1,
                                                               ChannelPair& y2) noexcept
{
    filterChannels<filterChunk, true> (inLeft, inRight, left, right, count, c, x1, x2, y1, y2);
}
#endif

/** A decaying filter is kept out of denormals. */
double flushTiny (double value) noexcept
{
    return std::abs (value) < 1.0e-15 ? 0.0 : value;
}
} // namespace

void VoiceResampler::applyFilter (const float* const* input, float* const* output, int channels, int count) noexcept
{
    auto& left = filterStates[0];
    auto& right = filterStates[(size_t) channels - 1];
    ChannelPair x1 { left.x1, right.x1 }, x2 { left.x2, right.x2 };
    ChannelPair y1 { left.y1, right.y1 }, y2 { left.y2, right.y2 };

#if QUARN_WIDE_READS
    if (wide)
        filterChannelsWide (input[0], input[channels - 1], output[0], output[channels - 1], count, coefficients, x1, x2,
                            y1, y2);
    else
#endif
        filterChannelsPortable (input[0], input[channels - 1], output[0], output[channels - 1], count, coefficients, x1,
                                x2, y1, y2);

    left = { x1[0], x2[0], flushTiny (y1[0]), flushTiny (y2[0]) };
    right = { x1[1], x2[1], flushTiny (y1[1]), flushTiny (y2[1]) };
}

void VoiceResampler::keepFilterPrimed (const audio::AudioBufferRegion& region, int channels) noexcept
{
    // Unfiltered, the filter follows the last output, so that it starts from there without
    // a jump should the speed change.
    const auto count = region.numSamples;

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* last = region.buffer->getReadPointer (channel, region.startSample + count - 1);
        auto& state = filterStates[(size_t) channel];

        if (count > 1)
        {
            state.y2 = state.x2 = *(last - 1);
        }
        else
        {
            state.y2 = state.y1;
            state.x2 = state.x1;
        }

        state.y1 = state.x1 = *last;
    }
}

int VoiceResampler::countSounding (int count, int framesBefore, double offsetBefore)
{
    if (ended)
        return 0;

    if (sample != nullptr && ! sample->isFinished (readStart + framesUsed))
        return count;

    // The end falls in this block: step through it again to find the output sample there.
    auto frames = framesBefore;
    auto offset = offsetBefore;

    for (int i = 0; i < count; ++i)
    {
        offset += ratio;

        if (offset >= 1.0)
        {
            const auto whole = (int) offset;
            frames += whole;
            offset -= whole;
        }

        if (sample == nullptr || sample->isFinished (readStart + frames))
        {
            ended = true;
            return i + 1;
        }
    }

    return count;
}
} // namespace engine
