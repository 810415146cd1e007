/*
 * Routes incoming notes and controllers to named commands. addMapping() ties a message's key to a
 * registered command and gives the caller a handle whose destruction undoes it; processMidi()
 * looks up each note or controller by the same key, turns it into a value from 0 to 1 and calls
 * the command's handler when that counts as a change. Learn mode replaces this path: the block is
 * swallowed and its first usable message goes through the queue to the message thread. Commands
 * must be registered before they are mapped, since unknown names are ignored.
 */
#include "MIDIMapper.h"

namespace control_mapping
{
namespace
{
constexpr size_t initialBuckets = 8;
constexpr int scratchReserveBytes = 1200;

// Raw checks, so that a block's long messages (SysEx) never get copied into a juce::MidiMessage.
bool isNoteOrController (const juce::MidiMessageMetadata& event) noexcept
{
    if (event.numBytes < 3)
        return false;

    const auto status = event.data[0] & 0xf0;
    return status == 0x80 || status == 0x90 || status == 0xb0;
}

bool isLearnCandidate (const juce::MidiMessageMetadata& event) noexcept
{
    if (! isNoteOrController (event))
        return false;

    const auto status = event.data[0] & 0xf0;
    // A note-on with velocity 0 is a note-off in MIDI, so it cannot be learned.
    return status == 0xb0 || (status == 0x90 && event.data[2] > 0);
}
} // namespace

void MIDIMapper::MappingHandle::remove()
{
    if (removed)
        return;

    removed = true;
    mapper.removeMapping (key, serial);
}

MIDIMapper::MIDIMapper (MessageThreadQueue& messageThreadQueue)
    : queue (messageThreadQueue)
{
    commands.max_load_factor (1.0f);
    commands.rehash (initialBuckets);
    mappings.max_load_factor (1.0f);
    mappings.rehash (initialBuckets);
    scratch.ensureSize (scratchReserveBytes);
}

MIDIMapper::~MIDIMapper() = default;

void MIDIMapper::registerCommand (const juce::String& name, int kind, std::function<void (float)> valueHandler)
{
    // try_emplace leaves an existing command as it is, so pointers held by mappings keep their
    // meaning.
    commands.try_emplace (name, Command { kind, std::move (valueHandler), {} });
}

void MIDIMapper::registerMessageThreadCommand (const juce::String& name, int kind, std::function<void (float)> action)
{
    const auto [position, added] = commands.try_emplace (name, Command { kind, {}, std::move (action) });
    if (! added)
        return;

    // Map nodes keep their address, so the queued call can name the command directly.
    auto& command = position->second;
    command.valueHandler = [this, &command] (float value) { queue.postCommandValue (*this, &command, value); };
}

bool MIDIMapper::hasCommand (const juce::String& name) const
{
    return commands.find (name) != commands.end();
}

MIDIMapper::Command* MIDIMapper::findCommand (const juce::String& name)
{
    const auto found = commands.find (name);
    return found != commands.end() ? &found->second : nullptr;
}

void MIDIMapper::addMapping (const juce::String& commandName, const juce::MidiMessage& message,
                             std::unique_ptr<MappingHandle>& handleOwner)
{
    // Goes first, so the old mapping is gone even when the new message or name is rejected below.
    handleOwner.reset();

    if (! (message.isNoteOn() || message.isController()))
        return;

    auto* command = findCommand (commandName);
    if (command == nullptr)
        return;

    const auto key = getMappingKey (message);

    // The node is made before taking the lock, and a replaced one is freed after it, so the
    // audio thread never waits for the allocator.
    decltype (mappings) staging;
    auto node = staging.extract (staging.try_emplace (key).first);
    uint32_t serial = 0;
    {
        const juce::SpinLock::ScopedLockType guard (mappingLock);
        serial = nextSerial++;
        node.mapped() = Mapping { command, unknownValue, serial };

        if (auto found = mappings.find (key); found != mappings.end())
            std::swap (found->second, node.mapped());
        else
            mappings.insert (std::move (node));

        hasMappings = true;
    }

    handleOwner = std::make_unique<MappingHandle> (*this, key, serial);
}

void MIDIMapper::removeMapping (uint16_t key)
{
    // Declared before the guard, so it is destroyed after the lock is released and the node is
    // freed outside it.
    decltype (mappings)::node_type removed;
    const juce::SpinLock::ScopedLockType guard (mappingLock);
    removed = mappings.extract (key);
    hasMappings = ! mappings.empty();
}

// A key mapped with serial 5 and again with serial 6 stays mapped when the handle holding 5 goes
// away.
void MIDIMapper::removeMapping (uint16_t key, uint32_t serial)
{
    decltype (mappings)::node_type removed;
    const juce::SpinLock::ScopedLockType guard (mappingLock);

    // A handle whose key was mapped again since it was made no longer owns that mapping.
    if (const auto found = mappings.find (key); found != mappings.end() && found->second.serial == serial)
        removed = mappings.extract (found);

    hasMappings = ! mappings.empty();
}

bool MIDIMapper::isMapped (uint16_t key) const
{
    const juce::SpinLock::ScopedLockType guard (mappingLock);
    return mappings.find (key) != mappings.end();
}

void MIDIMapper::startMidiLearn (std::function<bool()> targetExists,
                                 std::function<void (const juce::MidiMessage&)> messageHandler,
                                 std::function<void()> endHandler)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (learning && isLearnTargetAlive() && learnEndHandler != nullptr)
    {
        // A copy, because the handler may call stopMidiLearn(), which clears the member while it
        // runs.
        const auto previousEndHandler = learnEndHandler;
        previousEndHandler();
    }

    // Stored after the old end handler has run, so a stop made in it cannot wipe the new learn.
    learnTargetExists = std::move (targetExists);
    learnMessageHandler = std::move (messageHandler);
    learnEndHandler = std::move (endHandler);
    learning = true;
}

void MIDIMapper::stopMidiLearn (bool callEndHandler)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (callEndHandler && learnEndHandler != nullptr && isLearnTargetAlive())
    {
        // Learning is still on and the member still set during the call, so an end handler that
        // stops the learn itself must pass false; true would call it again without end.
        const auto endHandler = learnEndHandler;
        endHandler();
    }

    learning = false;
    learnTargetExists = nullptr;
    learnMessageHandler = nullptr;
    learnEndHandler = nullptr;
}

void MIDIMapper::onMidiLearnMessage (juce::MidiMessage message)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (learning && learnMessageHandler != nullptr && isLearnTargetAlive())
    {
        // Several blocks may each have queued a message before the first is handled; once the
        // handler stops the learn, the later ones fail the check above.
        const auto handler = learnMessageHandler;
        handler (message);
    }
}

void MIDIMapper::onCommandValue (const Command* command, float value)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (command != nullptr && command->messageThreadAction != nullptr)
        command->messageThreadAction (value);
}

void MIDIMapper::processMidi (juce::MidiBuffer& buffer)
{
    if (learning)
    {
        forwardFirstLearnCandidate (buffer);
        buffer.clear();
        return;
    }

    if (! hasMappings)
        return;

    for (const auto event : buffer)
        if (! handleMappedMessage (event))
            scratch.addEvent (event.data, event.numBytes, event.samplePosition);

    // The swap passes the kept events on without another copy; scratch takes the block's old
    // storage and is emptied for the next call.
    buffer.swapWith (scratch);
    scratch.clear();
}

void MIDIMapper::forwardFirstLearnCandidate (const juce::MidiBuffer& buffer)
{
    for (const auto event : buffer)
    {
        if (isLearnCandidate (event))
        {
            queue.postMidiLearnMessage (*this, event.getMessage());
            return;
        }
    }
}

bool MIDIMapper::handleMappedMessage (const juce::MidiMessageMetadata& event)
{
    if (! isNoteOrController (event))
        return false;

    // Three bytes fit inside juce::MidiMessage itself: no allocation.
    const auto message = event.getMessage();
    const auto key = getMappingKey (message);

    // Taken per event and held through the handler, so the mapping cannot be removed while it is
    // in use.
    const juce::SpinLock::ScopedLockType guard (mappingLock);
    const auto found = mappings.find (key);
    if (found == mappings.end())
        return false;

    auto& mapping = found->second;
    const auto control = toControlValue (message, mapping.command->kind, mapping.lastValue);
    mapping.lastValue = control.value;

    if (control.changed && mapping.command->valueHandler != nullptr)
        mapping.command->valueHandler (control.value);

    return true;
}

// Status byte high, first data byte low: note 60 on channel 1 gives 0x903C for its on and its off
// alike. The channel is part of the key, so the same note on channel 2 (0x913C) is another
// mapping.
uint16_t MIDIMapper::getMappingKey (const juce::MidiMessage& message) noexcept
{
    const auto* data = message.getRawData();
    auto status = (uint16_t) data[0];

    // A note's off shares the key of its on.
    if ((status & 0xf0) == 0x80)
        status = (uint16_t) (0x90 | (status & 0x0f));

    const auto firstDataByte = message.getRawDataSize() > 1 ? (uint16_t) data[1] : (uint16_t) 0;
    return (uint16_t) ((status << 8) | firstDataByte);
}

MIDIMapper::ControlValue MIDIMapper::toControlValue (const juce::MidiMessage& message, int kind, float lastValue) noexcept
{
    if (kind != CommandKind::trigger && kind != CommandKind::toggle && kind != CommandKind::continuous)
        return { 0.0f, false };

    // Velocity is dropped: a continuous command also gets 1 for a note-on.
    if (message.isNoteOn())
        return { 1.0f, true };

    if (message.isNoteOff())
        return { 0.0f, kind != CommandKind::trigger };

    if (! message.isController())
        return { unknownValue, false };

    const auto value = (float) message.getControllerValue() / 127.0f;
    // Controller value 63 (0.496) is still the lower half, 64 (0.504) the upper.
    const auto isUpper = value >= 0.5f;
    const auto lastKnown = lastValue != unknownValue;

    switch (kind)
    {
        case CommandKind::trigger:
            // Controller values 20, 64, 100, 10, 127 fire at 64 and at 127: 100 stays in the upper
            // half, and 10 only re-arms the trigger.
            return { isUpper ? 1.0f : 0.0f, isUpper && (! lastKnown || lastValue < 0.5f) };
        case CommandKind::toggle:
            if (isUpper)
                return { 1.0f, lastValue < 0.5f };
            // unknownValue lies below 0.5, so the upper test covers a first value by itself; this
            // one has to ask, so that a first low value is reported as off.
            return { 0.0f, ! lastKnown || lastValue >= 0.5f };
        default:
            return { value, true };
    }
}
} // namespace control_mapping
