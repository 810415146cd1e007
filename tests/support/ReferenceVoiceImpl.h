#pragma once

#include "audio/PhaseFlip.h"
#include "audio/AudioProcessorBase.h"
#include "audio/Voice.h"
#include "engine/VolumeEnvelope.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quarn_test
{
/** The voice's breakpoint gain envelope as it was, applied sample by sample from a running position.
    The owner sets the points (positions ascending, the first at 0) and rewinds it when a
    note starts; rendering allocates nothing. */
template <int N>
class ReferenceEnvelope : public audio::AudioProcessorBase
{
public:
    using EnvelopePoint = engine::EnvelopePoint;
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

private:
    int firstPointAfter (int samplePosition) const noexcept
    {
        const auto found = std::upper_bound (points.begin(), points.end(), samplePosition,
                                             [] (int value, const EnvelopePoint& point) { return value < point.position; });
        return (int) (found - points.begin());
    }

    static float power (float base, float exponent) noexcept
    {
        // The curves in use are mostly whole exponents; those need no power function.
        if (exponent == 1.0f)
            return base;

        if (exponent == 2.0f)
            return base * base;

        if (exponent == 3.0f)
            return base * base * base;

        return std::pow (base, exponent);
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
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel, start + done), gains, size);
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
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel, start), from, count);
        }
        else if (prev.curveType == EnvelopePoint::linear)
        {
            applyGains (buffer, start, count, h, m, [=] (float t) { return from + delta * t; });
        }
        else if (delta > 0.0f)
        {
            applyGains (buffer, start, count, h, m, [=] (float t) { return from + power (t, exponent) * delta; });
        }
        else
        {
            applyGains (buffer, start, count, h, m, [=] (float t) { return from + (1.0f - power (1.0f - t, exponent)) * delta; });
        }
    }

    Points points {};
    int position = 0;
};
/** Streams an engine sample from a read position into a juce::ResamplingAudioSource. */
class ReferenceSampleSource : public juce::AudioSource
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

    void setSample (audio::SampleBase* newSample) noexcept { sample = newSample; }
    void setPosition (int newPosition) noexcept { position = newPosition; }
    double getSampleRate() const { return sample != nullptr ? sample->getSampleRate() : -1.0; }

private:
    audio::SampleBase* sample = nullptr;
    int position = 0;
};

/** The voice as it rendered through juce::ResamplingAudioSource, kept unchanged so that tests
    and benchmarks can hold the product's voice to the same sound and measure it against this. */
class ReferenceVoiceImpl : public audio::Voice::Impl,
                       public audio::SampleBase::ParameterListener
{
public:
    /** The resampler's buffers are sized for this ratio when prepared, so no pitch reached
        while playing makes it grow; faster ratios are held at this one. */
    static constexpr double maxResamplingRatio = 32.0;

    /** -7.5 dB, so that many voices at full level leave room before the output clips. */
    static constexpr float headroom = 0.42169650342f;

    ReferenceVoiceImpl();
    ~ReferenceVoiceImpl() override;

    void prepareToPlay (int newBlockSize, double newSampleRate) override;
    void releaseResources() override;
    void process (const audio::AudioBufferRegion& region, const TransportSnapshot* position) override;

    void setSample (audio::SampleBase* sample) override;
    void start (int note, double velocity) override;
    void noteOff (int note) override;
    void reset() override;
    bool isFinished() const override;

    void parameterChanged (int id, double value) override;

    /** Replaces the per-voice random generator's seed, for repeatable renders. */
    void setRandomSeed (juce::int64 seed) { random.setSeed (seed); }

    // Read-outs of the per-note state.
    float getVelocityLevel() const noexcept { return velocityLevel; }
    float getLevel() const noexcept;
    float getLeftGain() const noexcept { return leftGain; }
    float getRightGain() const noexcept { return rightGain; }
    double getResamplingRatio() const noexcept { return resamplingRatio; }
    int getStartDelay() const noexcept { return startDelay; }
    bool isShapeActive() const noexcept { return shapeActive; }
    bool isFadeActive() const noexcept { return fadeActive; }
    bool isReleaseActive() const noexcept { return releaseActive; }
    bool isLowPassActive() const noexcept { return lowPassActive; }
    bool isHighPassActive() const noexcept { return highPassActive; }
    float getLowPassCutoff() const noexcept { return lowPassCutoff; }
    float getHighPassCutoff() const noexcept { return highPassCutoff; }
    const ReferenceEnvelope<4>& getShapeEnvelope() const noexcept { return shapeEnvelope; }
    const ReferenceEnvelope<4>& getFadeEnvelope() const noexcept { return fadeEnvelope; }
    const ReferenceEnvelope<2>& getReleaseEnvelope() const noexcept { return releaseEnvelope; }

    static double normaliseFrequency (double frequency);
    static double denormaliseFrequency (double normalised);

private:
    /** A stereo two-pole state-variable filter (topology-preserving transform): one set of
        coefficients, one state per channel. The state lives in locals while a block runs,
        so the recurrences stay in registers and the low- and high-pass overlap. */
    struct StereoFilter
    {
        void setCoefficients (float cutoff, float q, double sampleRate);
        void reset() { s1 = { 0.0f, 0.0f }; s2 = { 0.0f, 0.0f }; }

        float g = 0.0f, r2 = 1.0f, h = 1.0f;
        std::array<float, 2> s1 { 0.0f, 0.0f }, s2 { 0.0f, 0.0f };
    };

    void applyFilters (const audio::AudioBufferRegion& region);

    double nextRandom() { return random.nextDouble(); }
    double velocityAmount (double amount, double velocity) const;
    void setLowPass (float cutoff);
    void setHighPass (float cutoff);
    void updateFilterCoefficients();
    void updatePitch();
    void updatePan();
    void updateShape();
    void updateFadeEnvelope();
    void updateReleaseEnvelope();
    void render (const audio::AudioBufferRegion& region, const TransportSnapshot* position);
    int advanceReadPosition (int numSamples);

    audio::SampleBase* sample = nullptr;
    bool started = false;
    juce::Random random;

    float gain = 1.0f;
    float velocityLevel = 1.0f;
    bool muted = false;
    bool fixedVelocity = false;
    double randomVelocityAmount = 0.0;
    double velocityToGain = 0.0;

    double pan = 0.0;
    double randomPanAmount = 0.0;
    double randomPanOffset = 0.0;
    bool randomPanMirror = false;
    double velocityToPan = 0.0;
    double velocityPanOffset = 0.0;
    float leftGain = 1.0f;
    float rightGain = 1.0f;

    float shape = 0.0f;
    bool shapeActive = false;
    double randomShapeAmount = 0.0;
    double randomShapeOffset = 0.0;
    double velocityToShape = 0.0;
    double velocityShapeOffset = 0.0;
    ReferenceEnvelope<4> shapeEnvelope;
    ReferenceEnvelope<4>::Points shapeTemplate;

    float pitch = 0.0f;
    float pitchFine = 0.0f;
    double randomPitchAmount = 0.0;
    double randomPitchOffset = 0.0;
    double velocityToPitch = 0.0;
    double velocityPitchOffset = 0.0;
    bool velocityPitchSnap = true;
    double resamplingRatio = 1.0;

    ReferenceSampleSource source;
    juce::ResamplingAudioSource resampler { &source, false, 2 };

    bool lowPassActive = false;
    float lowPassCutoff = -1.0f;
    bool highPassActive = false;
    float highPassCutoff = -1.0f;
    float resonance = 0.70710677f;
    double randomFilterAmount = 0.0;
    double velocityToFilter = 0.0;
    StereoFilter lowPass;
    StereoFilter highPass;

    bool phaseFlipOn = false;
    audio::PhaseFlip phaseFlip;

    bool gateMode = false;
    bool releaseActive = false;
    double releaseTime = -1.0;
    bool releaseDirty = true;
    ReferenceEnvelope<2> releaseEnvelope;
    ReferenceEnvelope<2>::Points releaseTemplate;

    // Where the output reads the sample: the resampler reads a few frames ahead, so the
    // voice ends by the frames its output has used, at the same sample whatever the blocks.
    int readStart = 0;
    int framesUsed = 0;
    double subSampleOffset = 0.0;
    bool outputEnded = false;

    double randomTimeAmount = 0.0;
    double velocityToTime = 0.0;
    int startDelay = 0;

    double sampleStart = -1.0;
    double fadeInEnd = -1.0;
    double fadeOutStart = -1.0;
    double sampleEnd = -1.0;
    bool fadeActive = false;
    bool fadeDirty = true;
    ReferenceEnvelope<4> fadeEnvelope;
    ReferenceEnvelope<4>::Points fadeTemplate;
};
} // namespace quarn_test
