#pragma once

#include "audio/Voice.h"
#include "engine/VoiceResampler.h"
#include "engine/VolumeEnvelope.h"

#include <array>

namespace engine
{
/** The sound of one voice: reads an engine sample at a pitch-dependent speed, then applies
    phase inversion, low- and high-pass filters, the shape, fade and release envelopes, level
    and equal-power pan. Velocity and random modulation are drawn once per note. */
class QuarnVoiceImpl : public audio::Voice::Impl,
                       public audio::SampleBase::ParameterListener
{
public:
    /** The fastest reading speed; higher pitches are held at this one. */
    static constexpr double maxResamplingRatio = 32.0;

    /** -7.5 dB, so that many voices at full level leave room before the output clips. */
    static constexpr float headroom = 0.42169650342f;

    QuarnVoiceImpl();
    ~QuarnVoiceImpl() override;

    void prepareToPlay (int newBlockSize, double newSampleRate) override;
    void releaseResources() override;
    void process (const audio::AudioBufferRegion& region, const TransportSnapshot* position) override;
    audio::Voice::SideGains renderForMix (const audio::AudioBufferRegion& region, const TransportSnapshot* position) override;

    void setSample (audio::SampleBase* sample) override;
    void start (int note, double velocity) override;
    void noteOff (int note) override;
    void reset() override;
    bool isFinished() const override;

    void parameterChanged (int id, double value) override;

    /** Lets the filters and the sample reading use the processor's wider vector instructions
        where it has them (the default); tests turn this off to hear the portable path. Takes
        effect when prepared. */
    void setWideFiltersAllowed (bool allowed) noexcept { wideFiltersAllowed = allowed; }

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
    const VolumeEnvelope<4>& getShapeEnvelope() const noexcept { return shapeEnvelope; }
    const VolumeEnvelope<4>& getFadeEnvelope() const noexcept { return fadeEnvelope; }
    const VolumeEnvelope<2>& getReleaseEnvelope() const noexcept { return releaseEnvelope; }

    static double normaliseFrequency (double frequency);
    static double denormaliseFrequency (double normalised);

private:
    /** A stereo two-pole state-variable filter (topology-preserving transform): one set of
        coefficients, one state per channel. Worked out as the next states and the output
        straight from the present states and input, so each step's chain of dependent
        operations stays short, and in double precision, so that the slow states of a low
        cutoff lose nothing. Two samples at a time, the second sample's output and the states
        after it come straight from the first's states as well, which halves the chain from
        one state to the next. */
    struct StereoFilter
    {
        enum Output
        {
            lowOutput,
            highOutput
        };

        /** One quantity as a weighted sum of an input and the two states. */
        struct Weights
        {
            double x = 0.0, s1 = 0.0, s2 = 0.0;
        };

        void setCoefficients (float cutoff, float q, double sampleRate);
        void reset() { s1 = { 0.0, 0.0 }; s2 = { 0.0, 0.0 }; }

        Output output = lowOutput;

        // One sample: its output and the next states from its input and the states before.
        Weights out { 1.0, 0.0, 0.0 }, next1 { 0.0, 1.0, 0.0 }, next2 { 0.0, 0.0, 1.0 };

        // Two samples: the second output and the states after both from the first input and
        // the states before it (the second input weighs as in one sample).
        Weights secondOut {}, afterTwo1 { 0.0, 1.0, 0.0 }, afterTwo2 { 0.0, 0.0, 1.0 };

        std::array<double, 2> s1 { 0.0, 0.0 }, s2 { 0.0, 0.0 };
    };

    /** Samples whose envelope gains are worked out at a time. */
    static constexpr int envelopeChunk = 256;

    template <bool useLowPass, bool useHighPass>
    void filterBlock (float* left, float* right, int rightStride, const float* gains, int count) noexcept;
    void applyFiltersAndEnvelopes (const audio::AudioBufferRegion& region);
    void envelopeGains (float* gains, int count) noexcept;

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
    audio::Voice::SideGains getSideGains() const noexcept;
    void applyEnvelopes (const audio::AudioBufferRegion& region);
    void render (const audio::AudioBufferRegion& region, const TransportSnapshot* position);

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
    VolumeEnvelope<4> shapeEnvelope;
    VolumeEnvelope<4>::Points shapeTemplate;

    float pitch = 0.0f;
    float pitchFine = 0.0f;
    double randomPitchAmount = 0.0;
    double randomPitchOffset = 0.0;
    double velocityToPitch = 0.0;
    double velocityPitchOffset = 0.0;
    bool velocityPitchSnap = true;
    double resamplingRatio = 1.0;

    VoiceResampler reader;

    bool lowPassActive = false;
    float lowPassCutoff = -1.0f;
    bool highPassActive = false;
    float highPassCutoff = -1.0f;
    float resonance = 0.70710677f;
    double randomFilterAmount = 0.0;
    double velocityToFilter = 0.0;
    bool wideFiltersAllowed = true;
    bool wideInstructions = false;
    StereoFilter lowPass { StereoFilter::lowOutput };
    StereoFilter highPass { StereoFilter::highOutput };

    bool phaseFlipOn = false;

    bool gateMode = false;
    bool releaseActive = false;
    double releaseTime = -1.0;
    bool releaseDirty = true;
    VolumeEnvelope<2> releaseEnvelope;
    VolumeEnvelope<2>::Points releaseTemplate;

    double randomTimeAmount = 0.0;
    double velocityToTime = 0.0;
    int startDelay = 0;

    double sampleStart = -1.0;
    double fadeInEnd = -1.0;
    double fadeOutStart = -1.0;
    double sampleEnd = -1.0;
    bool fadeActive = false;
    bool fadeDirty = true;
    VolumeEnvelope<4> fadeEnvelope;
    VolumeEnvelope<4>::Points fadeTemplate;
};
} // namespace engine
