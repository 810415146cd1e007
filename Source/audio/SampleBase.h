#pragma once

#include "audio/AudioProcessorBase.h"
#include "data/GarbageCollector.h"

#include <vector>

namespace audio
{
/** A playable sample as the sampler sees it: a pad range, a choke key, an output bus and a
    list of playback parameter values that the voices playing it follow as listeners.
    Released through the garbage collector, so the audio thread only ever drops references. */
class SampleBase : public data::GarbageCollector::CollectedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SampleBase>;

    class ParameterListener
    {
    public:
        virtual ~ParameterListener() = default;
        virtual void parameterChanged (int id, double value) = 0;
    };

    struct PadRange
    {
        int lowest = 0;
        int highest = 127;
    };

    /** Every voice of a sampler may play the same sample at once, so the listener list
        holds that many without ever growing on the audio thread. */
    static constexpr int maxListeners = 48;

    SampleBase (const std::vector<double>& defaultValues, const juce::String& name);
    ~SampleBase() override = default;

    virtual double getSampleRate() const = 0;

    /** Writes the audio from the given read position into the region. */
    virtual void render (int position, const AudioBufferRegion& region) = 0;

    /** The frames of a channel that render would write from the read position, where the
        sample holds them in that order as they stand; nullptr where it would have to make
        them (silence, a reversed or missing channel). A reader that has them need not copy. */
    virtual const float* getFramesInPlace (int channel, int position, int count) const noexcept
    {
        juce::ignoreUnused (channel, position, count);
        return nullptr;
    }

    virtual bool isFinished (int position) const = 0;
    virtual int getNumParameters() const = 0;

    /** Called by setParameter before the listeners hear of the change. */
    virtual void parameterChanged (int id, double value);

    /** Ignores ids outside the stored values. */
    void setParameter (int id, double value);

    /** Registers a listener and replays every stored value into it, ids in ascending order.
        Refuses (returning false) only when the fixed capacity is used up. */
    bool addParameterListener (ParameterListener* listener);
    void removeParameterListener (ParameterListener* listener);
    int getNumParameterListeners() const noexcept { return (int) listeners.size(); }

    const std::vector<double>& getParameters() const noexcept { return parameters; }

    void setPadRange (int lowest, int highest, int newIndex);
    PadRange getPadRange() const noexcept { return padRange; }
    int getIndex() const noexcept { return index; }

    void setChokeKey (int key) noexcept { chokeKey = key; }
    int getChokeKey() const noexcept { return chokeKey; }

    void setOutputChannel (int channel) noexcept { outputChannel = channel; }
    int getOutputChannel() const noexcept { return outputChannel; }

private:
    PadRange padRange;
    int index = -1;
    std::vector<double> parameters;
    int chokeKey = -1;
    int outputChannel = 0;
    std::vector<ParameterListener*> listeners;
};
} // namespace audio
