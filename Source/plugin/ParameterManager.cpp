/*
 * Publishes the values of one data group as host parameters, one set for each pad, and carries
 * changes between the host and the model values bound to them. A model change goes out at once
 * through sendToHost. A host change is parked in two sets of slots: a timer drains one into the
 * model, and processPendingCallbacks drains the other into the engine's callbacks. The
 * applyingThread mark, shared by both directions, keeps a change from echoing back to its source.
 * The layout has to be created before binding, because bindDataValue ignores a path it does not
 * know.
 */
#include "ParameterManager.h"

#include "data/DataGroup.h"
#include "data/DataValue.h"
#include "data/UndoManager.h"

namespace plugin
{
namespace
{
juce::NormalisableRange<float> rangeOf (const data::DataValue& value)
{
    if (value.getValue().isBool())
        return { 0.0f, 1.0f, 1.0f };

    if (const auto* limits = value.getLimits())
    {
        const auto& range = limits->getRange();
        return { range.start, range.end, range.interval };
    }

    // Without limits the range is 0 to 1, so the plain value and the normalised one are the same
    // number; sendToHost and writeHostChange rely on this when they skip the conversion.
    return { 0.0f, 1.0f, 0.001f };
}

float toFloat (const juce::var& v)
{
    if (v.isBool())
        return static_cast<bool> (v) ? 1.0f : 0.0f;

    return static_cast<float> (v);
}

juce::String capitalised (const juce::String& key)
{
    return key.substring (0, 1).toUpperCase() + key.substring (1);
}

} // namespace

ParameterManager::ParameterManager (juce::AudioProcessor& processor, const juce::String& typeName)
    : stateTypeName (typeName),
      state (std::make_unique<juce::AudioProcessorValueTreeState> (processor, nullptr))
{
}

ParameterManager::~ParameterManager()
{
    // The update and the timer stop first: a poll that ran after the clearing below would index
    // bindings that are gone.
    cancelPendingUpdate();
    stopTimer();

    for (auto* parameter : parameters)
        parameter->removeListener (this);

    bindings.clear();
    engineCallbacks.clear();
}

void ParameterManager::createParameterLayout (const juce::String& pathPrefix, const data::DataGroup& templateGroup)
{
    jassert (parameters.empty());
    const auto typeName = templateGroup.getTypeName();

    for (int pad = 0; pad < numPads; ++pad)
    {
        // The first pad has no index in its path or ID, while the display name counts from one:
        // with prefix "pads" and key "level", pad 0 is "pads.level" and pad 2 is "pads[2].level",
        // shown with the number 3.
        const auto suffix = pad > 0 ? "[" + juce::String (pad) + "]" : juce::String();

        for (const auto* value : templateGroup.getParameterValues())
        {
            const auto key = value->getName();
            addParameter (pathPrefix + suffix + "." + key,
                          typeName + suffix + "." + key,
                          typeName + " " + juce::String (pad + 1) + " " + capitalised (key),
                          *value);
        }
    }
}

void ParameterManager::addParameter (const juce::String& path, const juce::String& id,
                                     const juce::String& name, const data::DataValue& value)
{
    const auto isBool = value.getValue().isBool();
    const auto range = rangeOf (value);

    using Attributes = juce::AudioProcessorValueTreeStateParameterAttributes;
    const auto attributes = Attributes()
                                .withStringFromValueFunction ([] (float v, int) { return juce::String (v, 1); })
                                .withMeta (false)
                                .withAutomatable (true)
                                .withDiscrete (isBool)
                                .withBoolean (isBool)
                                .withCategory (juce::AudioProcessorParameter::genericParameter);

    auto* parameter = state->createAndAddParameter (
        std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (juce::ParameterID { id, 0 }, name, range,
                                                                          toFloat (value.getValue()), attributes));
    jassert (parameter != nullptr);

    // The slot number must equal the index the processor gives the parameter, since
    // parameterValueChanged uses that index directly on these vectors. They therefore grow
    // together, and nothing else may add parameters to the processor ahead of these.
    const auto index = getNumParameters();
    hostValues.push_back (std::make_unique<PendingChange>());
    engineValues.push_back (std::make_unique<PendingChange>());
    bindings.emplace_back();
    engineCallbacks.emplace_back();
    parameters.push_back (parameter);
    ranges.push_back (range);
    parameterByPath[hashPath (path)] = index;
    parameter->addListener (this);
}

int ParameterManager::findIndex (const juce::String& path) const
{
    const auto found = parameterByPath.find (hashPath (path));
    return found != parameterByPath.end() ? found->second : -1;
}

juce::RangedAudioParameter* ParameterManager::getParameter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, getNumParameters()) ? parameters[(size_t) index] : nullptr;
}

juce::RangedAudioParameter* ParameterManager::findParameter (const juce::String& path) const
{
    return getParameter (findIndex (path));
}

data::DataValue* ParameterManager::getBoundValue (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, getNumParameters()) ? bindings[(size_t) index].value : nullptr;
}

// The binding keeps a plain pointer to the value, which applyPendingHostChanges follows later, so
// the value must stay alive until it is unbound. Binding a path again replaces the earlier handles
// and engine callback.
void ParameterManager::bindDataValue (const juce::String& path, data::DataValue& value, EngineCallback engineCallback)
{
    const auto index = findIndex (path);
    if (index < 0)
        return;

    auto* parameter = parameters[(size_t) index];

    auto valueHandle = value.addCallbackAndInvoke ([this, index, &value] (juce::var& newValue)
                                                   { sendToHost (index, value, newValue); },
                                                   &ownerTag);
    auto gestureHandle = value.addGestureCallback ([parameter] (bool starting)
                                                   {
                                                       if (starting)
                                                           parameter->beginChangeGesture();
                                                       else
                                                           parameter->endChangeGesture();
                                                   },
                                                   &ownerTag);

    bindings[(size_t) index] = { &value, std::move (valueHandle), std::move (gestureHandle) };

    // The old callback is destroyed outside the lock, so the audio thread never waits for a free.
    const juce::SpinLock::ScopedLockType guard (engineLock);
    std::swap (engineCallbacks[(size_t) index], engineCallback);
}

// The parameter stays published; only its links to the model and the engine go. True means the
// path is known, even if nothing was bound to it.
bool ParameterManager::unbindDataValue (const juce::String& path)
{
    const auto index = findIndex (path);
    if (index < 0)
        return false;

    bindings[(size_t) index] = {};

    EngineCallback removed;
    {
        const juce::SpinLock::ScopedLockType guard (engineLock);
        std::swap (engineCallbacks[(size_t) index], removed);
    }
    return true;
}

void ParameterManager::sendToHost (int index, const data::DataValue& value, const juce::var& newValue)
{
    const auto thisThread = juce::Thread::getCurrentThreadId();
    if (applyingThread.load() == thisThread)
        return;

    auto v = toFloat (newValue);

    if (const auto* limits = value.getLimits())
        v = limits->toNormalised (v);

    // setValueNotifyingHost calls the listeners before it returns, so the mark must surround it.
    // parameterValueChanged then drops the echo, and a change from the model reaches neither
    // hostValues nor engineValues.
    applyingThread.store (thisThread);
    parameters[(size_t) index]->setValueNotifyingHost (v);
    applyingThread.store (nullptr);
}

void ParameterManager::parameterValueChanged (int parameterIndex, float newValue)
{
    // Our own writes to the host come back here, on the thread that wrote them. Plug-in
    // clients may build and bind the model on a host thread other than the message thread,
    // so the echo is recognised by thread id; a queued echo would be written back into the
    // model later from the message thread, racing the thread that is still building it.
    if (applyingThread.load() == juce::Thread::getCurrentThreadId())
        return;

    if (! juce::isPositiveAndBelow (parameterIndex, getNumParameters()))
        return;

    const auto index = (size_t) parameterIndex;
    // Each value is stored before its flag, and the shared flags come last. A reader that saw a
    // shared flag too early would clear it, find no slot changed and leave this change waiting for
    // the next one.
    hostValues[index]->value.store (newValue);
    hostValues[index]->changed.store (true);
    // The model side keeps the normalised number, the engine side gets plain units: over a range
    // of 0 to 200, 0.25 is stored here as 50.
    engineValues[index]->value.store (ranges[index].convertFrom0to1 (newValue));
    engineValues[index]->changed.store (true);
    anyEngineChanged.store (true);
    anyHostChanged.store (true);

    // While prepared this may be the audio thread, and the poll is running or about to start.
    if (polling.load() || audioPrepared.load())
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        startPolling();
    else
        triggerAsyncUpdate();
}

void ParameterManager::setAudioPrepared (bool isPrepared)
{
    // Unpreparing does not stop the poll: timerCallback winds it down after enough quiet rounds,
    // so changes still pending are applied.
    audioPrepared.store (isPrepared);
    if (! isPrepared || polling.load())
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        startPolling();
    else
        triggerAsyncUpdate();
}

void ParameterManager::startPolling()
{
    polling.store (true);
    quietPolls = 0;
    startTimer (hostPollIntervalMilliseconds);
}

void ParameterManager::timerCallback()
{
    // Read before applyPendingHostChanges clears the flag; afterwards a busy poll would look
    // quiet.
    const auto changed = anyHostChanged.load();
    applyPendingHostChanges();

    // Host changes come in runs (automation, a knob turned in the host): fast while one lasts.
    quietPolls = changed ? 0 : std::min (quietPolls + 1, quietPollsBeforeIdle);

    // The poll stops only while audio is not prepared. When it is, parameterValueChanged wakes
    // nothing, so the timer has to go on, at the idle interval.
    if (quietPolls >= quietPollsBeforeIdle && ! audioPrepared.load())
    {
        polling.store (false);
        stopTimer();
        // A change stored meanwhile may have seen the poll still running, and not woken it.
        if (anyHostChanged.load())
            startPolling();
        return;
    }

    const auto interval = quietPolls >= quietPollsBeforeIdle ? idleHostPollIntervalMilliseconds : hostPollIntervalMilliseconds;
    if (getTimerInterval() != interval)
        startTimer (interval);
}

void ParameterManager::applyPendingHostChanges()
{
    // Cleared before the scan, so a change that lands during it raises the flag again and is
    // picked up by the next poll.
    if (! anyHostChanged.exchange (false))
        return;

    for (size_t index = 0; index < hostValues.size(); ++index)
    {
        // A change that arrives while no value is bound is dropped, not kept for a later binding.
        auto& change = *hostValues[index];
        if (! change.changed.exchange (false) || bindings[index].value == nullptr)
            continue;

        // Only the latest value survives between polls: 0.2, 0.4 and 0.6 in quick succession write
        // just 0.6 to the model.
        writeHostChange (static_cast<int> (index), change.value.load());
    }
}

void ParameterManager::writeHostChange (int index, float normalised)
{
    auto* value = bindings[(size_t) index].value;
    const data::ScopedUndoSuspend noUndo (undoManager);

    // Marks the thread so that sendToHost ignores a model callback caused by this write, which
    // would otherwise return the value to the host.
    applyingThread.store (juce::Thread::getCurrentThreadId());

    if (value->getValue().isBool())
    {
        value->setValue (normalised > 0.5f, sender);
    }
    else
    {
        const auto* limits = value->getLimits();
        const auto v = limits != nullptr ? limits->fromNormalised (normalised) : normalised;
        value->setValue (static_cast<double> (v), sender);
    }

    applyingThread.store (nullptr);
}

void ParameterManager::processPendingCallbacks()
{
    if (! anyEngineChanged.exchange (false))
        return;

    for (size_t index = 0; index < engineValues.size(); ++index)
    {
        auto& change = *engineValues[index];
        if (! change.changed.exchange (false))
            continue;

        // Taken for one changed parameter at a time and held during the call, so unbindDataValue
        // cannot pull the callback away while it runs. The lock is not re-entrant: a callback that
        // binds or unbinds would wait for itself for ever.
        const juce::SpinLock::ScopedLockType guard (engineLock);
        if (engineCallbacks[index] != nullptr)
            engineCallbacks[index] (static_cast<double> (change.value.load()));
    }
}
} // namespace plugin
