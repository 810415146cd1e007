#pragma once

#include "audio/SampleBase.h"

#include <array>

namespace engine
{
/** Reads an engine sample at a speed ratio for one voice: straight from the sample at the
    original speed, otherwise by linear interpolation with a two-pole anti-alias low-pass
    (on the frames read when speeding up, on the output when slowing down).

    It keeps the sound of juce::ResamplingAudioSource exactly, including the few frames that
    resampler reads ahead of its output, but reads the sample without a ring buffer, takes no
    lock and clears nothing when a note starts. Audio thread only; it renders silence until
    prepared. */
class VoiceResampler
{
public:
    /** Frames read per pass; faster ratios render their output in shorter passes. */
    static constexpr int windowFrames = 2048;

    /** Allocates the window; the wider vector instructions are used where allowed (the
        caller checks that the processor has AVX2 and FMA). */
    void prepare (bool allowWideInstructions);
    void release();

    /** Starts reading the sample (not counted here) from a frame, at the output's beginning. */
    void start (audio::SampleBase* sampleToRead, int firstFrame);
    void setRatio (double newRatio) noexcept { ratio = newRatio; }

    /** Writes the next samples into the region's first two channels and returns how many of
        them lie before the read position passed the sample's end: all, until the block in
        which it ends. */
    int render (const audio::AudioBufferRegion& region);

    bool hasEnded() const noexcept { return ended; }
    int getFramesUsed() const noexcept { return framesUsed; }

private:
    struct FilterState
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    void updateCoefficients();
    void readSample (int position, const audio::AudioBufferRegion& region);
    void readFrames (int upTo, bool filter, int channels);
    void dropUsedFrames (int used, int channels) noexcept;
    void renderStraight (const audio::AudioBufferRegion& region, int channels, int blockTarget);
    void renderInterpolated (const audio::AudioBufferRegion& region, int channels, int blockTarget, bool filter);
    int interpolate (float* const* out, int channels, int count) noexcept;
    void applyFilter (const float* const* input, float* const* output, int channels, int count) noexcept;
    void keepFilterPrimed (const audio::AudioBufferRegion& region, int channels) noexcept;
    int countSounding (int count, int framesBefore, double offsetBefore);
    void prefetchNextBlock (int count, int channels) const noexcept;

    audio::SampleBase* sample = nullptr;
    juce::AudioBuffer<float> window;
    int readStart = 0;
    int framesUsed = 0;   // frames the output has moved past
    int framesRead = 0;   // frames taken from the sample; those not yet used lead the window
    double subSampleOffset = 0.0;
    double ratio = 1.0;
    double coefficientRatio = 0.0;
    bool ended = false;
    bool wide = false;

    std::array<double, 5> coefficients {};
    std::array<FilterState, 2> filterStates {};
};
} // namespace engine
