#pragma once

#include "audio/ReferenceCountedBuffer.h"
#include "audio/SampleBase.h"

namespace engine
{
/** The engine sample of one pad: its loaded stereo audio, the play length and direction, and
    the 33 playback parameters the voices follow. */
class QuarnSample : public audio::SampleBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QuarnSample>;

    enum Parameter
    {
        gain = 0,
        mute,
        pan,
        pitch,
        pitchFine,
        lowPassCutoff,
        highPassCutoff,
        filterResonance,
        shape,
        shapeCurve,
        fixedVelocity,
        phaseFlip,
        gateMode,
        release,
        sampleStart,
        fadeInEnd,
        fadeOutStart,
        sampleEnd,
        reverse,
        randomVelocity,
        randomShape,
        randomPitch,
        randomFilter,
        randomTime,
        randomPan,
        randomPanMirror,
        velocityToGain,
        velocityToPan,
        velocityToShape,
        velocityToFilter,
        velocityToPitch,
        velocityPitchSnap,
        velocityToTime,
        numParameters
    };

    explicit QuarnSample (const juce::String& name);

    /** The values every new engine sample starts from. */
    static const std::vector<double>& getDefaultParameters();

    double getSampleRate() const override;
    int getNumParameters() const override { return numParameters; }
    int getLengthInSamples() const;

    void setBuffer (audio::ReferenceCountedBuffer::Ptr newBuffer);
    const audio::ReferenceCountedBuffer::Ptr& getBuffer() const noexcept { return buffer; }

    void render (int position, const audio::AudioBufferRegion& region) override;
    const float* getFramesInPlace (int channel, int position, int count) const noexcept override;
    bool isFinished (int position) const override;
    void parameterChanged (int id, double value) override;

    double getPlayLengthSeconds() const noexcept { return playLengthSeconds; }
    int getPlayLengthSamples() const noexcept { return playLengthSamples; }
    bool isPlayLengthPending() const noexcept { return playLengthPending; }
    bool isReversed() const noexcept { return reversed; }

    /** Applies a play length that arrived before the buffer; the sample controller's audio
        half calls this too when it installs a buffer. */
    void applyPendingPlayLength();

private:
    int clampedPlayLength (double seconds) const;

    audio::ReferenceCountedBuffer::Ptr buffer;
    double playLengthSeconds = -1.0;
    int playLengthSamples = -1;
    bool playLengthPending = false;
    bool reversed = false;
};
} // namespace engine
