/*
 * Moves values and calls between the message thread and the audio thread through two queues, one
 * for each direction. bindValueToAudio gives each setter an index; a change then travels as index
 * and number, and setAudioValue calls the setter when the queue is drained. While prepared is true
 * the audio callback drains messageToAudio, otherwise the message thread can do so itself, and
 * audioQueueTaken keeps the two from draining at once. Timer ticks drain the other queue and
 * destroy retired objects once enough audio drains have passed.
 */
#include "ControllerManager.h"

#include "data/DataValue.h"

namespace audio
{
// Gives a thread other than the audio one sole use of messageToAudio's reading end for a scope.
// Keep that scope short: processAudioThreadQueue skips its drain for as long as it lasts.
class ControllerManager::ScopedAudioQueueConsumer
{
public:
    /** Waits while an audio-thread drain runs; that drain ends within one block. */
    explicit ScopedAudioQueueConsumer (ControllerManager& owner) : manager (owner)
    {
        while (manager.audioQueueTaken.exchange (true, std::memory_order_acquire))
            juce::Thread::yield();
    }

    ~ScopedAudioQueueConsumer() { manager.audioQueueTaken.store (false, std::memory_order_release); }

private:
    ControllerManager& manager;

    JUCE_DECLARE_NON_COPYABLE (ScopedAudioQueueConsumer)
};

namespace
{
bool isFrameworkMessageThread (juce::Thread::ThreadID id)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->getCurrentMessageThread() == id;
}
} // namespace

ControllerManager::ControllerManager (juce::Thread::ThreadID threadId, bool startTimerNow)
    : messageThreadId (threadId),
      messageToAudio (std::make_unique<FunctionQueue>()),
      audioToMessage (std::make_unique<FunctionQueue>()),
      garbageCollector (std::make_unique<data::GarbageCollector> ("GarbageCollector")),
      ownedLoader (std::make_unique<audio::SampleBufferLoader> (isFrameworkMessageThread (threadId))),
      loader (ownedLoader.get()),
      setterByPath (8),
      midiMapper (*this),
      drainsByTimer (startTimerNow)
{
    if (drainsByTimer)
        drainAtSpeed();
}

ControllerManager::~ControllerManager()
{
    // Both wake-ups stop first, or one could reach queues already torn down.
    cancelPendingUpdate();
    stopTimer();
    // Retired halves may still queue a last call as they go: the queue outlives them.
    retired.clear();
    messageToAudio.reset();
    garbageCollector.reset();
    ownedLoader.reset();
    loader = nullptr;
}

void ControllerManager::timerCallback()
{
    // Taken before the drain, which would make a busy tick look quiet.
    const auto busy = audioToMessage->getNumReady() > 0 || ! retired.empty();
    processMessageThreadQueue();
    collectRetiredObjects();

    // Only a prepared audio side queues calls, and it cannot wake this thread: the drain runs
    // while it is prepared or work is left, and an idle program without audio wakes for nothing.
    if (! prepared.load() && audioToMessage->getNumReady() == 0 && retired.empty())
    {
        stopTimer();
        return;
    }

    // Calls from the audio side come in runs while it plays: fast while one lasts.
    quietTicks = busy ? 0 : std::min (quietTicks + 1, quietTicksBeforeIdle);
    const auto interval = quietTicks >= quietTicksBeforeIdle ? idleTimerIntervalMilliseconds : timerIntervalMilliseconds;
    if (getTimerInterval() != interval)
        startTimer (interval);
}

void ControllerManager::processAudioThreadQueue()
{
    // Never wait here: while the message thread holds the queue, this block leaves it alone.
    if (audioQueueTaken.exchange (true, std::memory_order_acquire))
        return;

    messageToAudio->drain();
    // Counted only after the drain is over, so that a thread seeing the new number knows that
    // drain has finished.
    completedDrains.fetch_add (1, std::memory_order_release);
    audioQueueTaken.store (false, std::memory_order_release);
}

void ControllerManager::destroyAfterQueuedCalls (std::shared_ptr<void> object)
{
    if (object == nullptr)
        return;

    retired.push_back ({ std::move (object), completedDrains.load (std::memory_order_acquire) });

    if (! prepared.load())
    {
        collectRetiredObjects();
        return;
    }

    if (drainsByTimer && getTimerInterval() != timerIntervalMilliseconds)
        drainAtSpeed();
}

void ControllerManager::drainAtSpeed()
{
    quietTicks = 0;
    startTimer (timerIntervalMilliseconds);
}

void ControllerManager::collectRetiredObjects()
{
    if (retired.empty())
        return;

    if (! prepared.load())
    {
        {
            // Queued calls may still point at a retired object, so they run before it is
            // destroyed. The inner scope gives the queue back before the destructors run.
            const ScopedAudioQueueConsumer consumer (*this);
            while (messageToAudio->getNumReady() > 0)
                messageToAudio->drain();
        }
        retired.clear();
        return;
    }

    const auto drains = completedDrains.load (std::memory_order_acquire);
    // Two drains, since one may have been under way at retirement: for an object retired at count
    // 7, drain 8 may have begun earlier, but drain 9 began afterwards, and the object goes once
    // the count is 9.
    std::erase_if (retired, [drains] (const RetiredObject& entry) { return drains >= entry.drainsAtRetirement + 2; });
}

void ControllerManager::processMessageThreadQueue()
{
    audioToMessage->drain();
}

// Drops the waiting calls without running them. Only messageToAudio needs the guard, as its usual
// reader is another thread.
void ControllerManager::flushAllQueues()
{
    {
        const ScopedAudioQueueConsumer consumer (*this);
        messageToAudio->discardAll();
    }

    audioToMessage->discardAll();
}

// While prepared, the calls are left to the audio thread, so this one sleeps in steps until the
// queue is empty or the budget is spent; calls may then still be waiting. Unprepared, they run
// here before it returns.
void ControllerManager::flushMainToAudioQueue()
{
    if (prepared.load())
    {
        for (int budget = flushBudgetMilliseconds; budget > 0 && messageToAudio->getNumReady() > 0;
             budget -= flushStepMilliseconds)
            juce::Thread::sleep (flushStepMilliseconds);

        return;
    }

    const ScopedAudioQueueConsumer consumer (*this);
    while (messageToAudio->getNumReady() > 0)
        messageToAudio->drain();
}

void ControllerManager::prepareToPlay (int, double newSampleRate)
{
    audioSampleRate.store (newSampleRate);

    if (loader->getSampleRate() != newSampleRate)
        loader->setSampleRate (newSampleRate);

    // Set last: from here on the message thread leaves messageToAudio to the audio callback, and
    // the rate is already in place.
    prepared.store (true);

    // Hosts prepare on a thread of their choice, never inside the audio callback.
    if (! drainsByTimer)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        drainAtSpeed();
    else
        triggerAsyncUpdate();
}

void ControllerManager::releaseResources()
{
    prepared.store (false);
}

int ControllerManager::bindValueToAudio (data::CallbackHandles& handles, const juce::String& path, data::DataValue& value,
                                         Setter setter, Converter converter)
{
    int index = 0;
    {
        // The lock keeps the vector from being reallocated while setAudioValue uses it.
        // unbindValue leaves the slot, so an index already queued still names the same setter.
        const juce::SpinLock::ScopedLockType guard (setterLock);
        setters.push_back (setter);
        index = static_cast<int> (setters.size()) - 1;
    }

    setterByPath[HostParameterBridge::hashPath (path)] = index;

    if (value.isHostParameter() && parameterManager != nullptr)
        parameterManager->bindDataValue (path, value, setter);

    value.addCallback (handles,
                       [this, index, converter = std::move (converter)] (juce::var& newValue)
                       { queueValueChange (index, converter, newValue); },
                       getSenderToken());
    return index;
}

bool ControllerManager::unbindValue (const juce::String& path)
{
    setterByPath.erase (HostParameterBridge::hashPath (path));
    return parameterManager != nullptr && parameterManager->unbindDataValue (path);
}

void ControllerManager::queueValueChange (int index, const Converter& converter, const juce::var& newValue)
{
    // Converted on the sending side, so only an index and a double cross over. A change that finds
    // the queue full is logged and not sent again.
    const auto x = converter != nullptr ? converter (newValue) : static_cast<double> (newValue);

    if (! messageToAudio->push (this, &ControllerManager::setAudioValue, index, x))
        juce::Logger::writeToLog ("A value change could not reach the audio side, the queue is full");
}

void ControllerManager::setAudioValue (int index, double value)
{
    // Held while the setter runs: the lock is not re-entrant, so a setter that bound another value
    // would spin forever.
    const juce::SpinLock::ScopedLockType guard (setterLock);

    const auto known = juce::isPositiveAndBelow (index, static_cast<int> (setters.size()));
    jassert (known);

    if (known && setters[(size_t) index] != nullptr)
        setters[(size_t) index] (value);
}

// The shared loader is not owned and must outlive its use here; pointers to the manager's own
// loader end with this call.
void ControllerManager::useSampleBufferLoader (audio::SampleBufferLoader& sharedLoader)
{
    ownedLoader.reset();
    loader = &sharedLoader;
}

int ControllerManager::getNumSetters() const
{
    return static_cast<int> (setters.size());
}

int ControllerManager::findSetterIndex (const juce::String& path) const
{
    const auto found = setterByPath.find (HostParameterBridge::hashPath (path));
    return found != setterByPath.end() ? found->second : -1;
}

void ControllerManager::postMidiLearnMessage (control_mapping::MIDIMapper& mapper, const juce::MidiMessage& message)
{
    audioToMessage->push (&mapper, &control_mapping::MIDIMapper::onMidiLearnMessage, message);
}

// The command travels by pointer: a copy would copy its handlers, which allocates.
void ControllerManager::postCommandValue (control_mapping::MIDIMapper& mapper,
                                          const control_mapping::MIDIMapper::Command* command, float value)
{
    // The queue carries bare pointers, so mapper and command must both live until the message
    // thread drains it.
    audioToMessage->push (this, &ControllerManager::deliverCommandValue, &mapper, command, value);
}

void ControllerManager::deliverCommandValue (control_mapping::MIDIMapper* mapper,
                                             const control_mapping::MIDIMapper::Command* command, float value)
{
    mapper->onCommandValue (command, value);
}

} // namespace audio
