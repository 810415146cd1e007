#pragma once

#include "audio/SampleBase.h"

#include <array>
#include <memory>

namespace audio
{
/** One voice of the sampler: the state of a note, the short fade used when the voice is
    stolen or choked, and the implementation that makes the sound. */
class Voice : public AudioProcessorBase
{
public:
    using SideGains = std::array<float, 2>;

    enum State
    {
        idle = 0,
        playing = 1,
        releasing = 2
    };

    /** The sound-producing part of a voice. */
    class Impl : public AudioProcessorBase
    {
    public:
        virtual void setSample (SampleBase* sample) = 0;
        virtual void start (int note, double velocity) = 0;
        virtual void noteOff (int note) = 0;
        virtual void reset() = 0;
        virtual bool isFinished() const = 0;

        /** Renders as process() does, but may leave a constant gain per side (left, right)
            unapplied for the caller to mix with; returns those gains. */
        virtual SideGains renderForMix (const AudioBufferRegion& region, const TransportSnapshot* position)
        {
            process (region, position);
            return { 1.0f, 1.0f };
        }
    };

    static constexpr double defaultReleaseTime = 0.003;

    /** Takes ownership of the implementation, which may be null (a silent voice). */
    explicit Voice (Impl* implementation);
    ~Voice() override;

    void prepareToPlay (int newBlockSize, double newSampleRate) override;
    void releaseResources() override;
    void process (const AudioBufferRegion& region, const TransportSnapshot* position) override;

    /** Renders as process() does, leaving the returned gain of each side (left, right) for
        the mix into the bus to apply, so that the audio is touched once less. */
    SideGains renderForMix (const AudioBufferRegion& region, const TransportSnapshot* position);

    /** Starts a note on the sample: the voice counts a reference to it and registers its
        implementation as the sample's parameter listener. */
    void start (SampleBase* sample, int note, double velocity);

    /** Mode 0 lets a playing voice release, mode 1 resets it at once. */
    void stop (int mode);

    /** Back to rest; the caller sets the state to idle first. */
    void reset();

    void setState (State newState) noexcept { state = newState; }
    State getState() const noexcept { return state; }
    int getNote() const noexcept { return state != idle ? note : -1; }
    SampleBase* getSample() const noexcept { return sample.get(); }
    Impl* getImpl() const noexcept { return impl.get(); }
    double getElapsedTime() const noexcept { return elapsedTime; }
    double getReleaseRemaining() const noexcept { return releaseRemaining; }

private:
    void becomeIdle();
    bool applyReleaseFade (const AudioBufferRegion& region);

    std::unique_ptr<Impl> impl;
    SampleBase::ParameterListener* listener = nullptr;
    State state = idle;
    SampleBase::Ptr sample;
    int note = -1;
    double elapsedTime = -1.0;
    double releaseTime = defaultReleaseTime;
    double releaseRemaining = defaultReleaseTime;
};
} // namespace audio
