#pragma once

#include "data/CallbackList.h"
#include "data/GarbageCollector.h"
#include "data/LockFreeFunctionFIFO.h"
#include "audio/AudioProcessorBase.h"
#include "audio/SampleBufferLoader.h"
#include "control_mapping/MIDIMapper.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace data
{
class DataValue;
}

namespace audio
{
/** The host's side of the value bindings: the plug-in's automatable parameters. */
class HostParameterBridge
{
public:
    virtual ~HostParameterBridge() = default;

    /** Binds the parameter of the path to the value; a path without parameter is ignored. */
    virtual void bindDataValue (const juce::String& path, data::DataValue& value,
                                std::function<void (double)> engineCallback) = 0;

    /** True when the path has a parameter, whose binding is then removed. */
    virtual bool unbindDataValue (const juce::String& path) = 0;

    static std::uint64_t hashPath (const juce::String& path) noexcept
    {
        return static_cast<std::uint64_t> (path.hashCode64());
    }
};

/** The hub every engine controller is given: the two call queues between the message
    thread and the audio thread, the garbage collector, the sample buffer loader, the MIDI
    mapper, and the bindings that carry model values to audio-side setters.

    Each queue has exactly one consumer at a time. The audio-to-message queue is consumed
    only on this manager's message thread. The message-to-audio queue is consumed by the
    audio thread at the start of every block; the message thread consumes it only while it
    holds the queue's consumer token, which the audio thread merely tries to take (a block
    whose drain finds the token taken leaves its calls for the next block). */
class ControllerManager : public juce::Timer,
                          private juce::AsyncUpdater,
                          public audio::AudioProcessorBase,
                          private control_mapping::MIDIMapper::MessageThreadQueue
{
public:
    using FunctionQueue = data::LockFreeFunctionFIFO<128, 8192>;
    using Setter = std::function<void (double)>;
    using Converter = std::function<double (const juce::var&)>;

    static constexpr int timerIntervalMilliseconds = 16;
    /** The drain's interval once a quarter of a second has passed with nothing to do: an idle
        program must not wake sixty times a second. */
    static constexpr int idleTimerIntervalMilliseconds = 100;
    static constexpr int quietTicksBeforeIdle = 16;
    static constexpr int flushStepMilliseconds = 16;
    static constexpr int flushBudgetMilliseconds = 5000;

    /** The thread given counts as this manager's message thread; with startTimer the
        audio-to-message queue is drained every 16 ms while the audio side is prepared (at the
        idle interval once it is quiet), and until nothing is left once it is released. */
    ControllerManager (juce::Thread::ThreadID messageThreadId, bool startTimer);
    ~ControllerManager() override;

    void timerCallback() override;

    /** Audio thread, at the start of every block. */
    void processAudioThreadQueue();

    /** This manager's message thread. */
    void processMessageThreadQueue();

    /** Message thread: destroys every pending call of both queues without running it. */
    void flushAllQueues();

    /** Message thread: lets the calls queued for the audio side run before the caller
        deletes what they refer to. While prepared, waits in 16 ms steps (at most about 5 s)
        for the audio thread to empty the queue; otherwise runs them on the calling thread. */
    void flushMainToAudioQueue();

    /** Message thread: keeps the object until every call queued for the audio side so far
        has run (or been discarded), then destroys it here, without ever waiting for the audio
        thread. While the audio side is not prepared the pending calls run on this thread at
        once and the object goes immediately; otherwise the timer lets it go once the audio
        thread has finished two drains since (the first may have started before the object's
        last call was queued). Used for the audio halves that queued calls point at. */
    void destroyAfterQueuedCalls (std::shared_ptr<void> object);

    /** Message thread: destroys what destroyAfterQueuedCalls holds and may now let go of. */
    void collectRetiredObjects();
    int getNumRetiredObjects() const noexcept { return static_cast<int> (retired.size()); }

    void prepareToPlay (int newBlockSize, double newSampleRate) override;
    void process (const audio::AudioBufferRegion&, const TransportSnapshot*) override {}
    void releaseResources() override;

    /** Message thread: every change of the value (and its current value, at once) reaches
        the setter on the audio thread as a queued call; host-parameter values are also
        bound in the parameter bridge. Returns the setter's index. */
    int bindValueToAudio (data::CallbackHandles& handles, const juce::String& path, data::DataValue& value,
                          Setter setter, Converter converter = {});

    /** Message thread: forgets the path (its setter stays in the table, unreachable) and
        answers whether the parameter bridge had a parameter for it. */
    bool unbindValue (const juce::String& path);

    /** Audio thread: the target of the queued value changes. */
    void setAudioValue (int index, double value);

    void setParameterManager (HostParameterBridge* bridge) noexcept { parameterManager = bridge; }
    HostParameterBridge* getParameterManager() const noexcept { return parameterManager; }

    /** Uses a loader owned by someone else in place of this manager's own, which is deleted. */
    void useSampleBufferLoader (audio::SampleBufferLoader& sharedLoader);

    FunctionQueue& getMessageToAudioQueue() noexcept { return *messageToAudio; }
    FunctionQueue& getAudioToMessageQueue() noexcept { return *audioToMessage; }
    data::GarbageCollector& getGarbageCollector() noexcept { return *garbageCollector; }
    audio::SampleBufferLoader& getSampleBufferLoader() noexcept { return *loader; }
    control_mapping::MIDIMapper& getMIDIMapper() noexcept { return midiMapper; }

    bool isNonRealtime() const noexcept { return nonRealtime.load (std::memory_order_relaxed); }
    void setNonRealtime (bool isOffline) noexcept { nonRealtime.store (isOffline, std::memory_order_relaxed); }

    bool isAudioPrepared() const noexcept { return prepared.load(); }
    double getAudioSampleRate() const noexcept { return audioSampleRate.load(); }
    juce::Thread::ThreadID getMessageThreadId() const noexcept { return messageThreadId; }

    /** The owner tag of this manager's value subscriptions, and the bridge's sender. */
    const void* getSenderToken() const noexcept { return &senderToken; }

    int getNumSetters() const;
    /** The setter index the path is bound to, or -1. */
    int findSetterIndex (const juce::String& path) const;

private:
    /** Makes the calling thread the message-to-audio queue's consumer while alive. */
    class ScopedAudioQueueConsumer;

    void queueValueChange (int index, const Converter& converter, const juce::var& newValue);
    void postMidiLearnMessage (control_mapping::MIDIMapper& mapper, const juce::MidiMessage& message) override;
    void postCommandValue (control_mapping::MIDIMapper& mapper, const control_mapping::MIDIMapper::Command* command,
                           float value) override;
    void deliverCommandValue (control_mapping::MIDIMapper* mapper, const control_mapping::MIDIMapper::Command* command,
                              float value);

    const juce::Thread::ThreadID messageThreadId;
    std::unique_ptr<FunctionQueue> messageToAudio;
    std::unique_ptr<FunctionQueue> audioToMessage;
    std::atomic<bool> nonRealtime { false };
    std::unique_ptr<data::GarbageCollector> garbageCollector;
    std::atomic<double> audioSampleRate { -1.0 };
    std::unique_ptr<audio::SampleBufferLoader> ownedLoader;
    audio::SampleBufferLoader* loader = nullptr;
    HostParameterBridge* parameterManager = nullptr;
    juce::SpinLock setterLock;
    std::vector<Setter> setters;
    std::unordered_map<std::uint64_t, int> setterByPath;
    std::atomic<bool> prepared { false };
    std::atomic<bool> audioQueueTaken { false };
    std::atomic<std::uint64_t> completedDrains { 0 };

    struct RetiredObject
    {
        std::shared_ptr<void> object;
        std::uint64_t drainsAtRetirement = 0;
    };
    std::vector<RetiredObject> retired;
    int quietTicks = 0;
    const char senderToken = 0;
    control_mapping::MIDIMapper midiMapper;
    const bool drainsByTimer;

    void drainAtSpeed();
    void handleAsyncUpdate() override { drainAtSpeed(); }

    JUCE_DECLARE_NON_COPYABLE (ControllerManager)
};

} // namespace audio
