#pragma once

#include "audio/ControllerManager.h"
#include "data/CallbackList.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace data
{
class DataGroup;
class DataValue;
class UndoManager;
} // namespace data

namespace plugin
{

/** Exposes model values as host-automatable parameters and keeps both sides in step.

    A change made in the plug-in reaches the host with its gesture. A host change is
    recorded with atomics on whatever thread the host uses; the audio engine picks it up in
    processPendingCallbacks at the start of the next block, the model on the message thread
    from a poll. The audio thread may neither start a timer nor post a message, so the poll
    runs for as long as the audio side is prepared; otherwise it stops once changes have ceased,
    and the next change (then never on the audio thread) starts it again. Host changes never
    enter the undo history. */
class ParameterManager : public audio::HostParameterBridge,
                         public juce::AudioProcessorParameter::Listener,
                         private juce::Timer,
                         private juce::AsyncUpdater
{
public:
    using EngineCallback = std::function<void (double)>;

    /** How often the message thread looks for host changes while they come in. */
    static constexpr int hostPollIntervalMilliseconds = 10;
    /** How often it looks once a quarter of a second has passed without any: an idle program
        must not wake a hundred times a second. */
    static constexpr int idleHostPollIntervalMilliseconds = 100;
    static constexpr int quietPollsBeforeIdle = 25;

    ParameterManager (juce::AudioProcessor& processor, const juce::String& stateTypeName);
    ~ParameterManager() override;

    /** Creates one parameter per pad 0..15 and per value of the template flagged as host
        parameter, in the template's order. Called once. */
    void createParameterLayout (const juce::String& pathPrefix, const data::DataGroup& templateGroup);

    /** Binds the parameter of the path to the value; a path without parameter is ignored. */
    void bindDataValue (const juce::String& path, data::DataValue& value, EngineCallback engineCallback) override;

    /** True when the path has a parameter, whose binding is then removed. */
    bool unbindDataValue (const juce::String& path) override;

    /** Undo recording is suspended on it while host changes are written. */
    void setUndoManager (data::UndoManager* manager) noexcept { undoManager = manager; }

    /** The sender of host changes written into the model. */
    void setSender (const void* tag) noexcept { sender = tag; }

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    /** Any thread but the audio callback: between the processor's prepareToPlay and
        releaseResources, host changes may come from the audio thread, so the poll keeps running. */
    void setAudioPrepared (bool isPrepared);

    /** True while the message thread looks for host changes. */
    bool isPolling() const noexcept { return polling.load(); }

    /** Message thread: writes the latest host change of every bound parameter into the model. */
    void applyPendingHostChanges();

    /** Audio thread, at the start of each block: hands the latest host change of every
        parameter to its engine callback. */
    void processPendingCallbacks();

    juce::AudioProcessorValueTreeState& getState() noexcept { return *state; }
    const juce::String& getStateTypeName() const noexcept { return stateTypeName; }
    int getNumParameters() const noexcept { return static_cast<int> (parameters.size()); }
    juce::RangedAudioParameter* getParameter (int index) const noexcept;
    juce::RangedAudioParameter* findParameter (const juce::String& path) const;
    data::DataValue* getBoundValue (int index) const noexcept;

    /** The key of a value path: h = h * 101 + code point, wrapping at 64 bits. */

    static constexpr int numPads = 16;

private:
    struct PendingChange
    {
        std::atomic<float> value { 0.0f };
        std::atomic<bool> changed { false };
    };

    struct Binding
    {
        data::DataValue* value = nullptr;
        std::unique_ptr<data::CallbackHandle> valueHandle;
        std::unique_ptr<data::CallbackHandle> gestureHandle;
    };

    void timerCallback() override;
    void handleAsyncUpdate() override { startPolling(); }
    void startPolling();
    void addParameter (const juce::String& path, const juce::String& id, const juce::String& name, const data::DataValue& value);
    int findIndex (const juce::String& path) const;
    void sendToHost (int index, const data::DataValue& value, const juce::var& newValue);
    void writeHostChange (int index, float normalised);

    const juce::String stateTypeName;
    std::unique_ptr<juce::AudioProcessorValueTreeState> state;
    std::vector<std::unique_ptr<PendingChange>> hostValues;
    std::vector<std::unique_ptr<PendingChange>> engineValues;
    std::atomic<bool> anyHostChanged { false };
    std::atomic<bool> polling { false };
    std::atomic<bool> audioPrepared { false };
    int quietPolls = 0;
    std::atomic<bool> anyEngineChanged { false };
    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<juce::NormalisableRange<float>> ranges;
    std::vector<Binding> bindings;
    std::unordered_map<std::uint64_t, int> parameterByPath;
    /** The thread writing between the model and the host right now, whose echoes are ours. */
    std::atomic<juce::Thread::ThreadID> applyingThread { nullptr };
    juce::SpinLock engineLock;
    std::vector<EngineCallback> engineCallbacks;
    data::UndoManager* undoManager = nullptr;
    const char ownerTag = 0;
    const void* sender = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ParameterManager)
};
} // namespace plugin
