/*
 * Plays one note of a pad's sample, from resampled reading through optional low-pass and high-pass
 * filters to three envelopes and a stereo level. parameterChanged() stores the sample's values,
 * and start() combines them with velocity and random offsets, in an order that matters because
 * fade and release lengths depend on the final resampling ratio. Rendering reads into the buffer,
 * filters and shapes it in chunks, and returns the side gains separately so that a mixer can apply
 * them. The filters are linear recurrences with precomputed weights that advance two samples at a
 * time, with a vector version for processors that support it.
 */
#include "engine/QuarnVoiceImpl.h"

#include "engine/QuarnSample.h"

#include <cmath>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 // This decides only whether the wide code is compiled. Whether it runs is decided in
 // prepareToPlay(), from the processor found at run time.
 #define QUARN_WIDE_FILTERS 1
 #include <immintrin.h>
#else
 #define QUARN_WIDE_FILTERS 0
#endif

namespace engine
{
namespace
{
constexpr double lowestFrequency = 20.0;
constexpr double highestFrequency = 22000.0;
constexpr double velocityLevelFloor = 0.063095734448019325; // 10^-1.2, -24 dB
// Caps the start delay at 1000 seconds, so that its length in samples fits an int at usual sample
// rates.
constexpr double maxStartDelayMs = 1.0e6;

using Point = EnvelopePoint;

// A point holds its curve type, position in samples, level and curve exponent. updateShape()
// overwrites positions and levels, and the shapeCurve parameter the exponents of points 0 and 2.
constexpr VolumeEnvelope<4>::Points shapeDefaults { { { Point::power, 0, 1.0f, 3.0f },
                                                      { Point::linear, 0, 1.0f, 1.0f },
                                                      { Point::power, 0, 1.0f, 3.0f },
                                                      { Point::linear, 0, 1.0f, 1.0f } } };

constexpr VolumeEnvelope<4>::Points fadeDefaults { { { Point::power, 0, 1.0f, 1.0f },
                                                     { Point::linear, 0, 1.0f, 1.0f },
                                                     { Point::power, 0, 1.0f, 3.0f },
                                                     { Point::linear, 0, 1.0f, 1.0f } } };

// Point 0 stays at position 0 with full level; updateReleaseEnvelope() moves point 1 to the
// release time and sets its level to 0.
constexpr VolumeEnvelope<2>::Points releaseDefaults { { { Point::power, 0, 1.0f, 3.0f },
                                                        { Point::linear, 0, 1.0f, 1.0f } } };

// Clamps before the cast, because converting a double outside the int range is undefined: a
// negative value gives 0, and one beyond the range gives 2147483647.
int toSamples (double value)
{
    return (int) std::min (2147483647.0, std::max (0.0, value));
}

/** Keeps a decaying state from sinking into denormals. */
double flushTiny (double value) noexcept
{
    return std::abs (value) < 1.0e-15 ? 0.0 : value;
}

/** The two channels side by side, in one vector register. */
using ChannelPair = double __attribute__ ((vector_size (2 * sizeof (double))));

/** One step of a filter: returns its output and moves its states on. */
template <typename Filter>
inline ChannelPair filterStep (const Filter& f, ChannelPair x, ChannelPair& s1, ChannelPair& s2) noexcept
{
    // The output and both new states are computed from the old states before either is
    // overwritten.
    const auto out = f.out.x * x + f.out.s1 * s1 + f.out.s2 * s2;
    const auto next1 = f.next1.x * x + f.next1.s1 * s1 + f.next1.s2 * s2;
    const auto next2 = f.next2.x * x + f.next2.s1 * s1 + f.next2.s2 * s2;
    s1 = next1;
    s2 = next2;
    return out;
}

/** Two steps of a filter at once: writes both outputs and moves its states on by two. The
    states' terms are summed first and the inputs' apart, so the inputs join last. */
template <typename Filter>
inline void filterTwoSteps (const Filter& f, ChannelPair x0, ChannelPair x1, ChannelPair& s1, ChannelPair& s2,
                            ChannelPair& y0, ChannelPair& y1) noexcept
{
    y0 = (f.out.s1 * s1 + f.out.s2 * s2) + f.out.x * x0;
    // The first input reaches the second output through the states, so it uses the combined
    // weight. The second input enters directly, with the same weight as in a single step.
    y1 = (f.secondOut.s1 * s1 + f.secondOut.s2 * s2) + (f.secondOut.x * x0 + f.out.x * x1);
    const auto next1 = (f.afterTwo1.s1 * s1 + f.afterTwo1.s2 * s2) + (f.afterTwo1.x * x0 + f.next1.x * x1);
    const auto next2 = (f.afterTwo2.s1 * s1 + f.afterTwo2.s2 * s2) + (f.afterTwo2.x * x0 + f.next2.x * x1);
    s1 = next1;
    s2 = next2;
}

#if QUARN_WIDE_FILTERS
/** Both filters' coefficient for the same term, the low-pass's in the first two lanes and the
    high-pass's in the last two. */
__attribute__ ((target ("avx2,fma"))) inline __m256d lanes (double low, double high) noexcept
{
    // The intrinsic takes its arguments from the highest lane down, so low ends up in lanes 0 and
    // 1.
    return _mm256_set_pd (high, high, low, low);
}

/** Both filters' coefficients for one step of two samples, laid out as lanes() does. */
struct BothFilters
{
    // The out weights give the first sample's output and the second weights the next one's. The
    // after weights give the states once both samples are in, with next1X and next2X for the
    // second sample's share.
    __m256d outX, outS1, outS2, secondX, secondS1, secondS2, next1X, next2X, after1X, after1S1, after1S2, after2X,
        after2S1, after2S2;
};

/** The running part of filterBothWide(): both filters' states, and the outputs of the step
    before the last and of the last. */
struct BothStates
{
    __m256d s1, s2, older0, older1, last0, last1;
};

/** One step of two samples: x01 holds the two frames (left and right of the first, then of the
    second), and the high-pass outputs of two steps before land in y (same layout). In the
    first two steps (head) the high-pass has nothing to filter yet, in the last two (tail) the
    low-pass has nothing; only those steps ask for the checks. */
template <bool edges>
__attribute__ ((target ("avx2,fma"), always_inline)) inline void bothFiltersStep (const BothFilters& f, BothStates& z,
                                                                                  __m256d x01, bool head, bool tail,
                                                                                  double* y) noexcept
{
    // Builds the two inputs: the lower half gets a new frame for the low-pass, the upper half the
    // low-pass output of two steps ago for the high-pass. v0 takes the first frame of the pair and
    // v1 the second.
    const auto v0 = _mm256_permute2f128_pd (x01, z.older0, 0x20);
    const auto v1 = _mm256_permute2f128_pd (x01, z.older1, 0x21);
    // Copies of the old states, needed by the four sums and by the blends that hold a filter
    // still.
    const auto s1 = z.s1, s2 = z.s2;

    // Each state enters through one product or product-sum and one sum, the inputs
    // through the rest.
    const auto y0 = _mm256_add_pd (_mm256_fmadd_pd (f.outS1, s1, _mm256_mul_pd (f.outX, v0)), _mm256_mul_pd (f.outS2, s2));
    const auto y1 = _mm256_add_pd (_mm256_fmadd_pd (f.secondS1, s1, _mm256_fmadd_pd (f.outX, v1, _mm256_mul_pd (f.secondX, v0))),
                                   _mm256_mul_pd (f.secondS2, s2));
    auto next1 = _mm256_add_pd (_mm256_fmadd_pd (f.after1S1, s1, _mm256_fmadd_pd (f.next1X, v1, _mm256_mul_pd (f.after1X, v0))),
                                _mm256_mul_pd (f.after1S2, s2));
    auto next2 = _mm256_add_pd (_mm256_fmadd_pd (f.after2S1, s1, _mm256_fmadd_pd (f.next2X, v1, _mm256_mul_pd (f.after2X, v0))),
                                _mm256_mul_pd (f.after2S2, s2));

    if (edges && head)
    {
        // Mask 0b1100 takes the upper lanes from the old states, so the high-pass stands still
        // while the low-pass has not yet delivered anything for it. No output is stored in these
        // steps, and y may be null.
        next1 = _mm256_blend_pd (next1, s1, 0b1100);
        next2 = _mm256_blend_pd (next2, s2, 0b1100);
    }
    else
    {
        // Picks the upper halves of both results, which are the high-pass outputs of the two
        // samples, each as a left and right pair.
        _mm256_store_pd (y, _mm256_permute2f128_pd (y0, y1, 0x31));
    }

    if (edges && tail)
    {
        // The reverse of the head case: the lower lanes keep the old states, so the zeros fed in
        // at the end do not disturb the low-pass.
        next1 = _mm256_blend_pd (s1, next1, 0b1100);
        next2 = _mm256_blend_pd (s2, next2, 0b1100);
    }

    z.s1 = next1;
    z.s2 = next2;
    // Moves the outputs along by one step. What is stored as last now is read as older two steps
    // later, which is the high-pass's delay.
    z.older0 = z.last0;
    z.older1 = z.last1;
    z.last0 = y0;
    z.last1 = y1;
}

/** The samples filterBothWide() takes at a time. */
constexpr int bothFiltersPart = 256;

/** Both filters over an even number of samples, at most bothFiltersPart, in one 4-lane
    register, two samples a step, each output scaled by its gain: lanes hold the low-pass left
    and right and the high-pass left and right. The high-pass runs two steps behind, on the
    low-pass outputs of the step before the last, so the path from a step's states through the
    low-pass output to the high-pass states spans several steps and the states' own chain,
    kept short, sets the pace. The frames are widened to pairs of doubles before and narrowed
    after, a few at a time, so that the steps themselves load and store whole registers. For
    processors with AVX2 and FMA only. */
template <typename Filter>
__attribute__ ((target ("avx2,fma"))) void filterBothWidePart (Filter& low, Filter& high, float* left, float* right,
                                                               int rightStride, const float* gains, int count) noexcept
{
    const BothFilters f { lanes (low.out.x, high.out.x),
                          lanes (low.out.s1, high.out.s1),
                          lanes (low.out.s2, high.out.s2),
                          lanes (low.secondOut.x, high.secondOut.x),
                          lanes (low.secondOut.s1, high.secondOut.s1),
                          lanes (low.secondOut.s2, high.secondOut.s2),
                          lanes (low.next1.x, high.next1.x),
                          lanes (low.next2.x, high.next2.x),
                          lanes (low.afterTwo1.x, high.afterTwo1.x),
                          lanes (low.afterTwo1.s1, high.afterTwo1.s1),
                          lanes (low.afterTwo1.s2, high.afterTwo1.s2),
                          lanes (low.afterTwo2.x, high.afterTwo2.x),
                          lanes (low.afterTwo2.s1, high.afterTwo2.s1),
                          lanes (low.afterTwo2.s2, high.afterTwo2.s2) };

    // Lanes 0 and 1 take the low-pass's left and right state, lanes 2 and 3 the high-pass's. The
    // delayed outputs can start at zero, because the head steps discard what the high-pass makes
    // of them.
    BothStates z { _mm256_set_pd (high.s1[1], high.s1[0], low.s1[1], low.s1[0]),
                   _mm256_set_pd (high.s2[1], high.s2[0], low.s2[1], low.s2[0]),
                   _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd() };

    // Left and right of each frame side by side; each step's outputs go where the frames two
    // steps before were read from.
    alignas (32) double frames[2 * bothFiltersPart];
    int i = 0;

    // Four frames at a time need real neighbours on the right side. With a stride of 0 there is a
    // single right sample, so the scalar loop below does all the work.
    if (rightStride == 1)
    {
        for (; i + 4 <= count; i += 4)
        {
            const auto l = _mm_loadu_ps (left + i), r = _mm_loadu_ps (right + i);
            // Interleaving gives l0 r0 l1 r1 here and l2 r2 l3 r3 in the next line, each widened
            // to four doubles.
            _mm256_store_pd (frames + 2 * i, _mm256_cvtps_pd (_mm_unpacklo_ps (l, r)));
            _mm256_store_pd (frames + 2 * i + 4, _mm256_cvtps_pd (_mm_unpackhi_ps (l, r)));
        }
    }

    for (; i < count; ++i)
    {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i * rightStride];
    }

    const auto steps = count / 2;
    // A step covers two frames of two channels, so four doubles. Step 3 reads from frames + 12 and
    // writes to frames + 4, the place step 1 has already read.
    const auto frameAt = [&frames] (int step) { return frames + 4 * step; };
    const auto outputAt = [&frames] (int step) { return frames + 4 * (step - 2); };
    int step = 0;

    // The first two steps feed only the low-pass, filling the delay before the high-pass begins.
    for (; step < std::min (2, steps); ++step)
        bothFiltersStep<true> (f, z, _mm256_load_pd (frameAt (step)), true, false, nullptr);

    // Runs only for a count of 2, where a single step holds data. Both blends apply, so neither
    // filter's states move, but the delayed outputs still advance by one step.
    for (; step < 2; ++step)
        bothFiltersStep<true> (f, z, _mm256_setzero_pd(), true, true, nullptr);

    for (; step < steps; ++step)
        bothFiltersStep<false> (f, z, _mm256_load_pd (frameAt (step)), false, false, outputAt (step));

    // Two more steps on empty input let the high-pass catch up. With 8 samples there are 4 steps:
    // 0 and 1 fill, 2 and 3 write the first two outputs, and 4 and 5 write the last two.
    for (; step < steps + 2; ++step)
        bothFiltersStep<true> (f, z, _mm256_setzero_pd(), false, true, outputAt (step));

    i = 0;

    for (; i + 4 <= count; i += 4)
    {
        const auto first = _mm256_cvtpd_ps (_mm256_load_pd (frames + 2 * i));
        const auto second = _mm256_cvtpd_ps (_mm256_load_pd (frames + 2 * i + 4));
        const auto g = _mm_loadu_ps (gains + i);
        // The shuffle picks the even places, l0 l1 l2 l3, and the one for the right channel picks
        // the odd places.
        _mm_storeu_ps (left + i, _mm_mul_ps (_mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)), g));

        // With a stride of 0 the right pointer refers to one scratch value, so storing four floats
        // there would overrun it.
        if (rightStride == 1)
            _mm_storeu_ps (right + i, _mm_mul_ps (_mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)), g));
    }

    for (; i < count; ++i)
    {
        left[i] = (float) frames[2 * i] * gains[i];
        right[i * rightStride] = (float) frames[2 * i + 1] * gains[i];
    }

    // The delay is empty at this point, so these states cover all samples of the part and the next
    // call can continue from them.
    alignas (32) double states1[4], states2[4];
    _mm256_store_pd (states1, z.s1);
    _mm256_store_pd (states2, z.s2);
    low.s1 = { states1[0], states1[1] };
    high.s1 = { states1[2], states1[3] };
    low.s2 = { states2[0], states2[1] };
    high.s2 = { states2[2], states2[3] };
}

/** filterBothWidePart() over any even number of samples. */
template <typename Filter>
__attribute__ ((target ("avx2,fma"))) void filterBothWide (Filter& low, Filter& high, float* left, float* right,
                                                           int rightStride, const float* gains, int count) noexcept
{
    // bothFiltersPart is even, so an even count leaves an even remainder in each part: 600 samples
    // run as 256, 256 and 88.
    for (int done = 0; done < count; done += bothFiltersPart)
        filterBothWidePart (low, high, left + done, right + done * rightStride, rightStride, gains + done,
                            std::min (bothFiltersPart, count - done));
}

bool processorHasWideInstructions() noexcept
{
    // Sets up the processor information that the two queries below read. Both features are
    // required, because the wide functions are compiled for the two together.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}
#else
bool processorHasWideInstructions() noexcept
{
    return false;
}
#endif
} // namespace

// Computes the weights of a state-variable filter for one and for two samples. The states are left
// alone, so a cutoff can move during a note without restarting the filter.
void QuarnVoiceImpl::StereoFilter::setCoefficients (float cutoff, float q, double sampleRate)
{
    // Without a sample rate the old weights stay; prepareToPlay() computes them again through
    // updateFilterCoefficients().
    if (sampleRate <= 0.0)
        return;

    // Held just below half the sample rate, where the tangent would run off to infinity.
    const auto fs = (float) sampleRate;
    // At 44100 Hz the limit is 21609 Hz, so a cutoff of 22000 Hz is computed as 21609 Hz.
    const auto g = (double) std::tan (juce::MathConstants<float>::pi * std::min (cutoff, 0.49f * fs) / fs);
    const auto r2 = (double) (1.0f / q);
    // With g = 1 and q = 1, h is 1/3. The low output then weighs x, s1 and s2 by 1/3, 1/3 and 2/3,
    // and a constant input of 1 with states 0 and 1 comes out as 1/3 + 2/3 = 1, as a low-pass
    // should pass it.
    const auto h = 1.0 / (1.0 + r2 * g + g * g);

    // high = h (x - (r2 + g) s1 - s2), band = g high + s1, low = g band + s2;
    // s1 moves to 2 g high + s1 and s2 to 2 g band + s2.
    const auto highX = h, highS1 = -h * (r2 + g), highS2 = -h;
    // The band weights come from putting the high equation into band = g high + s1, and the low
    // weights below repeat this with band, so the three have to be worked out in this order.
    const auto bandX = g * highX, bandS1 = 1.0 + g * highS1, bandS2 = g * highS2;

    out = output == lowOutput ? Weights { g * bandX, g * bandS1, 1.0 + g * bandS2 }
                              : Weights { highX, highS1, highS2 };
    next1 = { 2.0 * g * highX, 1.0 + 2.0 * g * highS1, 2.0 * g * highS2 };
    next2 = { 2.0 * g * bandX, 2.0 * g * bandS1, 1.0 + 2.0 * g * bandS2 };

    // What a quantity read from the states after one sample weighs, read from those before.
    const auto afterOne = [this] (const Weights& w) -> Weights
    {
        // Puts next1 and next2 in place of the states. The weight of the input itself is left out,
        // because it belongs to the second sample, which filterTwoSteps() adds separately.
        return { w.s1 * next1.x + w.s2 * next2.x,
                 w.s1 * next1.s1 + w.s2 * next2.s1,
                 w.s1 * next1.s2 + w.s2 * next2.s2 };
    };

    // These need next1 and next2 to be final. With g = 1 and q = 1 the low output's second x
    // weight is 1/3 * 2/3 + 2/3 * 2/3 = 2/3.
    secondOut = afterOne (out);
    afterTwo1 = afterOne (next1);
    afterTwo2 = afterOne (next2);
}

// Filters one chunk in place and scales it by the gains. The template flags remove an unused
// filter from the loop, and the low-pass runs first when both are on.
template <bool useLowPass, bool useHighPass>
void QuarnVoiceImpl::filterBlock (float* left, float* right, int rightStride, const float* gains, int count) noexcept
{
#if QUARN_WIDE_FILTERS
    if constexpr (useLowPass && useHighPass)
    {
        // The wide path exists only for both filters together and needs at least one pair of
        // samples.
        if (wideInstructions && count > 1)
        {
            // The wide path takes the pairs; what is left (one sample at most) runs below.
            const auto even = count & ~1;
            // Leaves its final states in lowPass and highPass, which is why the copies below are
            // taken after it.
            filterBothWide (lowPass, highPass, left, right, rightStride, gains, even);
            left += even;
            right += even * rightStride;
            gains += even;
            count -= even;
        }
    }
#endif

    // Local copies keep weights and states out of memory that the sample writes might alias. The
    // states are written back at the end, even if the wide path left no samples.
    const auto low = lowPass;
    const auto high = highPass;
    ChannelPair lowS1 { low.s1[0], low.s1[1] }, lowS2 { low.s2[0], low.s2[1] };
    ChannelPair highS1 { high.s1[0], high.s1[1] }, highS2 { high.s2[0], high.s2[1] };

    // Both channels in one register and both filters in one pass, so their recurrences run
    // side by side; two samples at a time, then the odd one left.
    const auto at = [left, right, rightStride] (int i) { return ChannelPair { left[i], right[i * rightStride] }; };
    const auto write = [left, right, rightStride, gains] (int i, ChannelPair y)
    {
        left[i] = (float) y[0] * gains[i];
        right[i * rightStride] = (float) y[1] * gains[i];
    };

    int i = 0;

    for (; i + 1 < count; i += 2)
    {
        auto y0 = at (i), y1 = at (i + 1);

        // The inputs are passed by value, so the same two variables can take the outputs and then
        // feed the next filter.
        if constexpr (useLowPass)
            filterTwoSteps (low, y0, y1, lowS1, lowS2, y0, y1);

        if constexpr (useHighPass)
            filterTwoSteps (high, y0, y1, highS1, highS2, y0, y1);

        write (i, y0);
        write (i + 1, y1);
    }

    if (i < count)
    {
        auto x = at (i);

        if constexpr (useLowPass)
            x = filterStep (low, x, lowS1, lowS2);

        if constexpr (useHighPass)
            x = filterStep (high, x, highS1, highS2);

        write (i, x);
    }

    // The states are flushed once per chunk. This also covers those from the wide path, which does
    // not flush them itself.
    lowPass.s1 = { flushTiny (lowS1[0]), flushTiny (lowS1[1]) };
    lowPass.s2 = { flushTiny (lowS2[0]), flushTiny (lowS2[1]) };
    highPass.s1 = { flushTiny (highS1[0]), flushTiny (highS1[1]) };
    highPass.s2 = { flushTiny (highS2[0]), flushTiny (highS2[1]) };
}

// Filters channels 0 and 1 and applies the envelopes in the same pass. The caller makes sure that
// at least one filter is active, so the last branch can assume the high-pass.
void QuarnVoiceImpl::applyFiltersAndEnvelopes (const audio::AudioBufferRegion& region)
{
    auto& buffer = *region.buffer;
    const auto stereo = buffer.getNumChannels() > 1;
    float scratchRight = 0.0f;
    auto* left = buffer.getWritePointer (0, region.startSample);
    auto* right = stereo ? buffer.getWritePointer (1, region.startSample) : &scratchRight;
    // A stride of 0 keeps the right side on the scratch value, so a mono buffer runs through the
    // same stereo code.
    const auto rightStride = stereo ? 1 : 0;

    // The envelopes' gains scale the filters' outputs as they are written.
    float gains[envelopeChunk];

    for (int done = 0; done < region.numSamples; done += envelopeChunk)
    {
        const auto length = std::min (envelopeChunk, region.numSamples - done);
        envelopeGains (gains, length);

        if (lowPassActive && highPassActive)
            filterBlock<true, true> (left + done, right + done * rightStride, rightStride, gains, length);
        else if (lowPassActive)
            filterBlock<true, false> (left + done, right + done * rightStride, rightStride, gains, length);
        else
            filterBlock<false, true> (left + done, right + done * rightStride, rightStride, gains, length);
    }
}

QuarnVoiceImpl::QuarnVoiceImpl()
    : shapeTemplate (shapeDefaults),
      releaseTemplate (releaseDefaults),
      fadeTemplate (fadeDefaults)
{
    shapeEnvelope.setPoints (shapeTemplate);
    fadeEnvelope.setPoints (fadeTemplate);
    releaseEnvelope.setPoints (releaseTemplate);
}

QuarnVoiceImpl::~QuarnVoiceImpl()
{
    // Takes the voice off the sample's listener list, which would otherwise keep a pointer to a
    // deleted voice.
    reset();
}

// Turns a frequency into its place on a logarithmic scale from 20 to 22000 Hz: about 663 Hz gives
// 0.5. Offsets added on this scale shift the cutoff by the same musical interval wherever it
// stands.
double QuarnVoiceImpl::normaliseFrequency (double frequency)
{
    if (frequency <= lowestFrequency)
        return 0.0;

    if (frequency >= highestFrequency)
        return 1.0;

    return (std::log (frequency) - std::log (lowestFrequency)) / (std::log (highestFrequency) - std::log (lowestFrequency));
}

double QuarnVoiceImpl::denormaliseFrequency (double normalised)
{
    const auto frequency = std::exp (std::log (lowestFrequency)
                                     + (std::log (highestFrequency) - std::log (lowestFrequency)) * normalised);
    // The limit also catches rounding in the exponential, so position 1 cannot exceed 22000 Hz.
    return juce::jlimit (lowestFrequency, highestFrequency, frequency);
}

double QuarnVoiceImpl::velocityAmount (double amount, double velocity) const
{
    return amount >= 0.0 ? amount * velocity : amount * (1.0 - velocity);
}

float QuarnVoiceImpl::getLevel() const noexcept
{
    // Muting multiplies by zero and does not stop the voice, so the note runs on and is heard
    // again at its current place when unmuted.
    return gain * velocityLevel * (muted ? 0.0f : 1.0f) * headroom;
}

void QuarnVoiceImpl::setLowPass (float cutoff)
{
    lowPassCutoff = cutoff;
    // At 22000 Hz or above the filter is bypassed. Its weights are computed all the same, so they
    // match the cutoff when the filter is switched on.
    lowPassActive = cutoff < (float) highestFrequency;
    lowPass.setCoefficients (cutoff, resonance, sampleRate);
}

void QuarnVoiceImpl::setHighPass (float cutoff)
{
    highPassCutoff = cutoff;
    highPassActive = cutoff > (float) lowestFrequency;
    highPass.setCoefficients (cutoff, resonance, sampleRate);
}

void QuarnVoiceImpl::updateFilterCoefficients()
{
    // A negative cutoff means that none has been set, and the filter is then computed fully open.
    lowPass.setCoefficients (lowPassCutoff < 0.0f ? (float) highestFrequency : lowPassCutoff, resonance, sampleRate);
    highPass.setCoefficients (highPassCutoff < 0.0f ? (float) lowestFrequency : highPassCutoff, resonance, sampleRate);
}

void QuarnVoiceImpl::updatePitch()
{
    auto speed = 1.0;
    const auto sampleRateOfSample = sample != nullptr ? sample->getSampleRate() : -1.0;

    // Corrects for a sample recorded at another rate: 48000 Hz audio played at 44100 Hz has to
    // advance about 1.088 samples per output sample.
    if (sampleRateOfSample > 0.0 && sampleRate > 0.0 && sampleRateOfSample != sampleRate)
        speed = sampleRateOfSample / sampleRate;

    // Snapping rounds only the velocity's share to whole semitones; the random offset and fine
    // tuning stay continuous.
    const auto velocityOffset = velocityPitchSnap ? std::round (velocityPitchOffset) : velocityPitchOffset;
    const auto offset = pitchFine / 100.0 + pitch + randomPitchOffset + velocityOffset;

    // Twelve semitones double the ratio. The limit keeps extreme sums of offsets within
    // maxResamplingRatio.
    resamplingRatio = std::min (maxResamplingRatio, std::pow (2.0, offset / 12.0) * speed);
    reader.setRatio (resamplingRatio);
    // Fade and release positions are counted in output samples, so a new ratio makes the stored
    // ones outdated. They are recomputed at the next start().
    fadeDirty = true;
    releaseDirty = true;
}

void QuarnVoiceImpl::updatePan()
{
    // The angle runs from 0 to a quarter turn. A pan of 0.5 gives cosine and sine of 45 degrees,
    // about 0.707 each, and 0 gives full left, so the sum of the squared gains stays 1.
    const auto theta = (float) (pan + randomPanOffset + 0.5 * velocityPanOffset) * juce::MathConstants<float>::halfPi;
    leftGain = std::cos (theta);
    rightGain = std::sin (theta);
}

// Turns one amount into a decay (below 0.5), an attack (above 0.5) or no shaping. It writes the
// template only; start() copies the points into the envelope, so a new curve is heard from the
// next note.
void QuarnVoiceImpl::updateShape()
{
    const auto amount = juce::jlimit (0.0, 1.0, 0.5 * velocityShapeOffset + shape + randomShapeOffset);
    const auto fs = sampleRate;

    if (amount < 0.5)
    {
        // Full level for 20 ms, then a decay to silence.
        shapeTemplate[0].position = 0;
        shapeTemplate[0].level = 1.0f;
        shapeTemplate[1].position = 0;
        shapeTemplate[1].level = 1.0f;
        shapeTemplate[2].position = (int) (0.02 * fs);
        shapeTemplate[2].level = 1.0f;
        // The decay ends after 0.05 s for amount 0 and 0.775 s for 0.25, approaching 1.5 s near
        // 0.5.
        shapeTemplate[3].position = (int) ((std::min (amount, 0.5) * 2.0 * 1.45 + 0.05) * fs);
        shapeTemplate[3].level = 0.0f;
    }
    else if (amount > 0.5)
    {
        // An attack of up to 0.2 s, then full level.
        const auto attack = (int) ((amount - 0.5) * 2.0 * 0.2 * fs);
        shapeTemplate[0].position = 0;
        shapeTemplate[0].level = 0.0f;

        // Points 1 to 3 share one position, so the level stays full after the attack. An amount of
        // 0.75 gives 0.1 s.
        for (size_t i = 1; i < 4; ++i)
        {
            shapeTemplate[i].position = attack;
            shapeTemplate[i].level = 1.0f;
        }
    }

    // At exactly 0.5 the template keeps its old points, which does no harm because the envelope is
    // skipped.
    shapeActive = amount != 0.5;
}

void QuarnVoiceImpl::updateFadeEnvelope()
{
    // start() runs updatePitch() first, which sets fadeDirty, so a starting note with a valid
    // sample rate takes this branch.
    if (sampleRate != 0.0 && fadeDirty)
    {
        // Output samples per second of sample time.
        const auto rate = sampleRate / resamplingRatio;
        // Positions count from sampleStart. At 44100 Hz, ratio 2 and a start of 0.5 s, an end at
        // 1.5 s lies at 1.0 * 22050 = 22050 output samples.
        const auto fadeIn = toSamples (std::max (0.0, fadeInEnd - sampleStart) * rate);
        const auto fadeOut = toSamples (std::max (0.0, fadeOutStart - sampleStart) * rate);
        const auto end = toSamples (std::max (0.0, sampleEnd - sampleStart) * rate);

        fadeTemplate[0].position = 0;
        fadeTemplate[0].level = 0.0f;
        fadeTemplate[1].position = fadeIn;
        fadeTemplate[1].level = 1.0f;
        fadeTemplate[2].position = fadeOut;
        fadeTemplate[2].level = 1.0f;
        fadeTemplate[3].position = end;
        fadeTemplate[3].level = 0.0f;

        fadeEnvelope.setPoints (fadeTemplate);
        fadeEnvelope.rewind();
        fadeDirty = false;
        // The fade is skipped when there is neither a fade-in nor a gap between the fade-out's
        // start and the end.
        fadeActive = fadeIn > 0 || fadeOut < end;
    }
    else
    {
        fadeActive = false;
    }
}

void QuarnVoiceImpl::updateReleaseEnvelope()
{
    if (sampleRate != 0.0 && releaseDirty)
    {
        // The release time is divided by the ratio as the fades are: 0.5 s at 48000 Hz and ratio 2
        // gives 12000 samples.
        releaseTemplate[1].position = toSamples (releaseTime * sampleRate / resamplingRatio);
        releaseTemplate[1].level = 0.0f;
        releaseDirty = false;
    }

    releaseEnvelope.setPoints (releaseTemplate);
    releaseEnvelope.rewind();
}

// Receives the sample's parameter changes. Level, pan, pitch and cutoffs act on a sounding note;
// random and velocity amounts are stored until start() uses them, and fade and release times only
// mark their envelopes as outdated.
void QuarnVoiceImpl::parameterChanged (int id, double value)
{
    switch (id)
    {
        // Squaring gives finer control at low levels: 0.5 becomes a gain of 0.25.
        case QuarnSample::gain:             gain = (float) (value * value); break;
        case QuarnSample::mute:             muted = value > 0.5; break;
        case QuarnSample::pan:              pan = value; updatePan(); break;
        case QuarnSample::pitch:            pitch = (float) value; updatePitch(); break;
        case QuarnSample::pitchFine:        pitchFine = (float) value; updatePitch(); break;
        // A cutoff that arrives during a note replaces the one start() computed, together with its
        // velocity and random offset.
        case QuarnSample::lowPassCutoff:    setLowPass ((float) value); break;
        case QuarnSample::highPassCutoff:   setHighPass ((float) value); break;
        case QuarnSample::filterResonance:  resonance = (float) value; updateFilterCoefficients(); break;
        case QuarnSample::shape:            shape = (float) value; updateShape(); break;
        case QuarnSample::shapeCurve:
        {
            // Opposite values give reciprocal exponents: 1 gives 4, 0 gives 1 and -1 gives 1/4.
            const auto exponent = (float) (value >= 0.0 ? 3.0 * value + 1.0 : 1.0 / (1.0 - 3.0 * value));
            shapeTemplate[0].curve = exponent;
            shapeTemplate[2].curve = exponent;
            break;
        }
        case QuarnSample::fixedVelocity:    fixedVelocity = value > 0.5; break;
        case QuarnSample::phaseFlip:        phaseFlipOn = value > 0.5; break;
        // Compares with exactly 1.0, the number the controller sends for the gate response.
        case QuarnSample::gateMode:         gateMode = value == 1.0; break;
        case QuarnSample::release:          releaseTime = value; releaseDirty = true; break;
        case QuarnSample::sampleStart:      sampleStart = value; fadeDirty = true; break;
        case QuarnSample::fadeInEnd:        fadeInEnd = value; fadeDirty = true; break;
        case QuarnSample::fadeOutStart:     fadeOutStart = value; fadeDirty = true; break;
        case QuarnSample::sampleEnd:        sampleEnd = value; fadeDirty = true; break;
        case QuarnSample::randomVelocity:   randomVelocityAmount = value; break;
        case QuarnSample::randomShape:      randomShapeAmount = value; break;
        case QuarnSample::randomPitch:      randomPitchAmount = value; break;
        case QuarnSample::randomFilter:     randomFilterAmount = value; break;
        case QuarnSample::randomTime:       randomTimeAmount = value; break;
        case QuarnSample::randomPan:        randomPanAmount = value; break;
        case QuarnSample::randomPanMirror:  randomPanMirror = value >= 0.5; break;
        case QuarnSample::velocityToGain:   velocityToGain = value; break;
        case QuarnSample::velocityToPan:    velocityToPan = value; break;
        case QuarnSample::velocityToShape:  velocityToShape = value; break;
        case QuarnSample::velocityToFilter: velocityToFilter = value; break;
        case QuarnSample::velocityToPitch:  velocityToPitch = value; break;
        case QuarnSample::velocityPitchSnap: velocityPitchSnap = value > 0.5; break;
        case QuarnSample::velocityToTime:   velocityToTime = value; break;
        // The reverse parameter has no case here; QuarnSample keeps that flag itself.
        default: break;
    }
}

void QuarnVoiceImpl::prepareToPlay (int newBlockSize, double newSampleRate)
{
    // The base call comes first because the steps below read sampleRate, which is not assigned
    // here.
    audio::Voice::Impl::prepareToPlay (newBlockSize, newSampleRate);

    wideInstructions = wideFiltersAllowed && processorHasWideInstructions();

    reader.prepare (wideInstructions);
    updateFilterCoefficients();
    lowPass.reset();
    highPass.reset();

    shapeEnvelope.prepareToPlay (newBlockSize, newSampleRate);
    fadeEnvelope.prepareToPlay (newBlockSize, newSampleRate);
    releaseEnvelope.prepareToPlay (newBlockSize, newSampleRate);
    // Envelope positions depend on the sample rate, so they are computed afresh at the next
    // start().
    fadeDirty = true;
    releaseDirty = true;
}

void QuarnVoiceImpl::releaseResources()
{
    audio::Voice::Impl::releaseResources();
    reader.release();
    lowPass.reset();
    highPass.reset();
}

void QuarnVoiceImpl::setSample (audio::SampleBase* newSample)
{
    sample = newSample;
    // The filter states still hold the previous sample's sound, which would otherwise ring into
    // the new one.
    lowPass.reset();
    highPass.reset();

    if (sampleRate > 0.0)
    {
        if (const auto* quarnSample = dynamic_cast<const QuarnSample*> (newSample))
        {
            const auto length = quarnSample->getLengthInSamples();
            // Puts the fade's end at the sample's length in the template. start() replaces these
            // positions through updateFadeEnvelope().
            fadeTemplate[2] = { Point::power, length, 1.0f, fadeTemplate[2].curve };
            fadeTemplate[3] = { Point::linear, length, 0.0f, fadeTemplate[3].curve };
        }
    }

    // start() does not clear this flag, so without this line a reused voice would begin its next
    // note in release.
    releaseActive = false;
}

// Fixes everything that depends on velocity or chance for this note. Offsets are set before the
// update method that reads them, and pitch comes before the fade and release envelopes.
void QuarnVoiceImpl::start (int, double velocity)
{
    started = true;

    const auto sampleRateOfSample = sample != nullptr ? sample->getSampleRate() : -1.0;
    // The start is in seconds and is converted with the sample's own rate: 0.5 s of 44100 Hz audio
    // begins at frame 22050.
    reader.start (sample, sampleStart > 0.0 && sampleRate > 0.0 ? (int) (sampleRateOfSample * sampleStart) : 0);

    // Shape.
    randomShapeOffset = randomShapeAmount > 0.0 ? nextRandom() * randomShapeAmount : 0.0;
    velocityShapeOffset = velocityToShape > 0.0 ? velocityToShape * velocity
                        : velocityToShape < 0.0 ? (1.0 - velocity) * velocityToShape
                                                : 0.0;
    updateShape();
    shapeEnvelope.setPoints (shapeTemplate);
    shapeEnvelope.rewind();

    // Level.
    auto x = 1.0;

    // A velocityToGain of 0.5 mixes half full level with half velocity, so velocity 0.5 gives
    // 0.75. From 1 up the velocity is taken as it is, and a fixed velocity leaves x at 1.
    if (! fixedVelocity)
        x = velocityToGain < 1.0 ? 1.0 - velocityToGain + velocityToGain * velocity : velocity;

    if (randomVelocityAmount > 0.0)
        x += 2.0 * (nextRandom() - 1.0) * randomVelocityAmount;

    // Squares x between the floor and 1: x = 0.5 gives about 0.063 + 0.937 * 0.25 = 0.297. The
    // floor keeps the softest note audible.
    velocityLevel = (float) (x < 0.0    ? velocityLevelFloor
                             : x >= 1.0 ? 1.0
                                        : velocityLevelFloor + (1.0 - velocityLevelFloor) * x * x);

    // Start delay.
    startDelay = 0;

    if (velocityToTime != 0.0 || randomTimeAmount > 0.0)
    {
        // A positive amount delays loud notes more, a negative one soft notes: -20 at velocity
        // 0.25 gives 15 ms.
        const auto velocityMs = velocityToTime >= 0.0 ? velocityToTime * velocity : -velocityToTime * (1.0 - velocity);
        const auto ms = std::min (maxStartDelayMs, nextRandom() * randomTimeAmount + velocityMs);
        // 10 ms at 48000 Hz becomes 480 samples, which renderForMix() counts down over the
        // following blocks.
        startDelay = std::max (0, (int) (ms / 1000.0 * sampleRate));
    }

    // Pitch.
    randomPitchOffset = randomPitchAmount > 0.0 ? (2.0 * nextRandom() - 1.0) * randomPitchAmount : 0.0;
    velocityPitchOffset = velocityAmount (velocityToPitch, velocity);
    updatePitch();

    // Pan.
    randomPanOffset = 0.0;

    if (randomPanAmount > 0.0)
    {
        randomPanOffset = (2.0 * nextRandom() - 1.0) * randomPanAmount * 0.5;

        // Half of the notes, by chance, move to the mirrored side: with a pan of 0.7 the offset
        // changes by -0.4, so the centre of the spread becomes 0.3.
        if (randomPanMirror && random.nextBool())
            randomPanOffset -= 2.0 * (pan - 0.5);
    }

    velocityPanOffset = velocityAmount (velocityToPan, velocity);
    updatePan();

    // Filters.
    if (randomFilterAmount > 0.0 || velocityToFilter != 0.0)
    {
        // Both filters are switched on so that both cutoffs receive the offset. setLowPass() and
        // setHighPass() then decide again, and a filter that is still fully open goes back off.
        lowPassActive = true;
        highPassActive = true;
    }

    if (lowPassActive || highPassActive)
    {
        // One offset serves both filters, so they move together. It counts in fractions of the
        // whole range: 0.25 takes a cutoff of 663 Hz to about 3820 Hz.
        const auto offset = (2.0 * nextRandom() - 1.0) * randomFilterAmount + velocityAmount (velocityToFilter, velocity);

        if (lowPassActive)
            setLowPass ((float) denormaliseFrequency (juce::jlimit (0.0, 1.0, normaliseFrequency (lowPassCutoff) + offset)));

        if (highPassActive)
            setHighPass ((float) denormaliseFrequency (juce::jlimit (0.0, 1.0, normaliseFrequency (highPassCutoff) + offset)));
    }

    // Both envelopes use the resampling ratio that updatePitch() has just set.
    updateFadeEnvelope();
    updateReleaseEnvelope();
}

// Without gate mode a note ignores its release and plays to the end of the sample.
void QuarnVoiceImpl::noteOff (int)
{
    if (! gateMode)
        return;

    releaseActive = true;
    // Rewinding makes the release count from this moment and not from the start of the note.
    releaseEnvelope.rewind();
}

bool QuarnVoiceImpl::isFinished() const
{
    if (! started || sample == nullptr)
        return true;

    if (reader.hasEnded())
        return true;

    // The release envelope is processed only once noteOff() has set releaseActive, so a held note
    // does not end here.
    return gateMode && releaseEnvelope.getPosition() > releaseEnvelope.getPoints()[1].position;
}

void QuarnVoiceImpl::reset()
{
    // The listener has to be removed while the pointer is still set; after the next line the
    // sample can no longer be reached.
    if (sample != nullptr)
        sample->removeParameterListener (this);

    sample = nullptr;
    reader.start (nullptr, 0);
    started = false;
}

// For callers that want the finished sound in the buffer: it renders and then applies the side
// gains to at most two channels.
void QuarnVoiceImpl::process (const audio::AudioBufferRegion& region, const TransportSnapshot* position)
{
    const auto gains = renderForMix (region, position);

    for (int channel = 0; channel < std::min (2, region.buffer->getNumChannels()); ++channel)
        region.buffer->applyGain (channel, region.startSample, region.numSamples, gains[(size_t) channel]);
}

// Renders without the level and pan and returns them, so that the caller can scale while mixing
// and save a pass over the buffer.
audio::Voice::SideGains QuarnVoiceImpl::renderForMix (const audio::AudioBufferRegion& region, const TransportSnapshot* position)
{
    if (sample == nullptr)
    {
        region.buffer->clear (region.startSample, region.numSamples);
        return getSideGains();
    }

    // A delay of 700 samples with blocks of 512 silences the first block and leaves 188 for the
    // next.
    if (startDelay >= region.numSamples)
    {
        region.buffer->clear (region.startSample, region.numSamples);
        startDelay -= region.numSamples;
        return getSideGains();
    }

    if (startDelay > 0)
    {
        region.buffer->clear (region.startSample, startDelay);
        // The sound begins inside this block, so only the part after the silence is rendered and
        // the sample starts exactly on the delayed position.
        const audio::AudioBufferRegion rest { region.buffer, region.startSample + startDelay, region.numSamples - startDelay };
        startDelay = 0;
        render (rest, position);
        return getSideGains();
    }

    render (region, position);
    return getSideGains();
}

audio::Voice::SideGains QuarnVoiceImpl::getSideGains() const noexcept
{
    // Every stage before is linear, so the phase flip is just the sign of the level.
    const auto level = getLevel() * (phaseFlipOn ? -1.0f : 1.0f);
    return { level * leftGain, level * rightGain };
}

void QuarnVoiceImpl::envelopeGains (float* gains, int count) noexcept
{
    // The envelopes meet in one gain per sample, so the audio is scaled only once.
    juce::FloatVectorOperations::fill (gains, 1.0f, count);

    // An envelope that is off is skipped entirely, so it leaves the gains at 1 and is not
    // advanced.
    if (shapeActive)
        shapeEnvelope.multiplyGains (gains, count);

    if (fadeActive)
        fadeEnvelope.multiplyGains (gains, count);

    if (releaseActive)
        releaseEnvelope.multiplyGains (gains, count);
}

// The path without filters. Unlike the filtered one it scales all channels of the buffer, and it
// returns at once if no envelope is active.
void QuarnVoiceImpl::applyEnvelopes (const audio::AudioBufferRegion& region)
{
    if (! (shapeActive || fadeActive || releaseActive))
        return;

    float gains[envelopeChunk];
    const auto channels = region.buffer->getNumChannels();

    for (int done = 0; done < region.numSamples; done += envelopeChunk)
    {
        const auto length = std::min (envelopeChunk, region.numSamples - done);
        envelopeGains (gains, length);

        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::multiply (region.buffer->getWritePointer (channel, region.startSample + done),
                                                   gains, length);
    }
}

void QuarnVoiceImpl::render (const audio::AudioBufferRegion& region, const TransportSnapshot*)
{
    // The reader reports how many samples it filled, which is fewer than the region when the
    // sample ends within it.
    const auto sounding = reader.render (region);

    if (lowPassActive || highPassActive)
        applyFiltersAndEnvelopes (region);
    else
        applyEnvelopes (region);

    // Clearing comes after the filters, so whatever they wrote past the end of the sample is
    // silenced too.
    if (sounding < region.numSamples)
        region.buffer->clear (region.startSample + sounding, region.numSamples - sounding);
}
} // namespace engine
