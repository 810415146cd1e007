#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace control_mapping
{
/** How a command reads the notes and controllers mapped to it. */
namespace CommandKind
{
inline constexpr int trigger = 0;    // fires on a note-on or a controller crossing half-way upwards
inline constexpr int toggle = 1;     // follows a note's on and off, or a controller's upper and lower half
inline constexpr int continuous = 2; // every note and controller value passes on
} // namespace CommandKind

/** Maps MIDI notes and controllers to named commands.

    Commands are registered on the message thread before audio processing starts. MIDI learn
    maps the key of the next note or controller to a command; from then on processMidi()
    takes every mapped message out of the block on the audio thread and hands its value to
    the command. The mappings are guarded by a spin lock held for one lookup or one change. */
class MIDIMapper
{
public:
    struct Command
    {
        int kind = CommandKind::trigger;

        /** Called on the audio thread with the lock held: must not block or allocate. */
        std::function<void (float)> valueHandler;

        /** For commands that change the model: runs on the message thread; the audio
            thread only queues the value for it. */
        std::function<void (float)> messageThreadAction;
    };

    /** The audio-to-message hand-over the owner provides (the controller manager's queue).
        Both calls come from the audio thread: they must queue the named mapper call for the
        message thread without allocating, locking or waiting, and may drop it when full. */
    class MessageThreadQueue
    {
    public:
        virtual ~MessageThreadQueue() = default;

        /** Queue mapper.onMidiLearnMessage (message). */
        virtual void postMidiLearnMessage (MIDIMapper& mapper, const juce::MidiMessage& message) = 0;

        /** Queue mapper.onCommandValue (command, value); the command lives as long as the mapper. */
        virtual void postCommandValue (MIDIMapper& mapper, const Command* command, float value) = 0;
    };

    /** Owned by whoever keeps a learned mapping alive; destroying it removes the mapping.
        Handles must not outlive their mapper. */
    class MappingHandle
    {
    public:
        MappingHandle (MIDIMapper& owner, uint16_t mappingKey, uint32_t mappingSerial) noexcept
            : mapper (owner), key (mappingKey), serial (mappingSerial) {}
        ~MappingHandle() { remove(); }

        /** Removes the mapping this handle made, unless the key has since been mapped again. */
        void remove();

        uint16_t getKey() const noexcept { return key; }

    private:
        MIDIMapper& mapper;
        const uint16_t key;
        const uint32_t serial;
        bool removed = false;

        JUCE_DECLARE_NON_COPYABLE (MappingHandle)
    };

    struct ControlValue
    {
        float value = -1.0f;
        bool changed = false;
    };

    static constexpr float unknownValue = -1.0f;

    explicit MIDIMapper (MessageThreadQueue& messageThreadQueue);
    ~MIDIMapper();

    /** Message thread, before audio processing starts. A name registered twice keeps its first definition. */
    void registerCommand (const juce::String& name, int kind, std::function<void (float)> valueHandler);

    /** Like registerCommand, for an action that changes the model: each changed value is
        queued on the audio thread and the action runs with it on the message thread. */
    void registerMessageThreadCommand (const juce::String& name, int kind, std::function<void (float)> action);

    bool hasCommand (const juce::String& name) const;

    /** Message thread. Releases the handle the owner holds, then maps the message's key to
        the command; the owner is left empty when the message is not a note-on or controller
        or the command is unknown. */
    void addMapping (const juce::String& commandName, const juce::MidiMessage& message,
                     std::unique_ptr<MappingHandle>& handleOwner);

    /** Any thread but the audio thread. */
    void removeMapping (uint16_t key);

    bool isMapped (uint16_t key) const;

    /** Message thread. The learn's target is whatever asked for it (a settings row, say): once
        targetExists answers false, the learn's handlers stay silent. A running learn whose target
        still exists gets its end handler called first. */
    void startMidiLearn (std::function<bool()> targetExists,
                         std::function<void (const juce::MidiMessage&)> messageHandler,
                         std::function<void()> endHandler);
    void stopMidiLearn (bool callEndHandler);
    bool isMidiLearnActive() const noexcept { return learning.load(); }

    /** Message thread: a message captured during learn. */
    void onMidiLearnMessage (juce::MidiMessage message);

    /** Message thread: a queued value of a command registered with registerMessageThreadCommand. */
    void onCommandValue (const Command* command, float value);

    /** Audio thread, once per block: mapped messages are removed and drive their commands,
        everything else passes on in order. While learning the whole block is swallowed. */
    void processMidi (juce::MidiBuffer& buffer);

    static uint16_t getMappingKey (const juce::MidiMessage& message) noexcept;
    static ControlValue toControlValue (const juce::MidiMessage& message, int kind, float lastValue) noexcept;

private:
    struct Mapping
    {
        Command* command = nullptr;
        float lastValue = unknownValue;
        uint32_t serial = 0;
    };

    void removeMapping (uint16_t key, uint32_t serial);
    Command* findCommand (const juce::String& name);
    void forwardFirstLearnCandidate (const juce::MidiBuffer& buffer);
    bool handleMappedMessage (const juce::MidiMessageMetadata& event);

    MessageThreadQueue& queue;
    std::unordered_map<juce::String, Command> commands;
    std::unordered_map<uint16_t, Mapping> mappings;
    std::atomic<bool> hasMappings { false };
    uint32_t nextSerial = 1;
    juce::MidiBuffer scratch;
    juce::SpinLock mappingLock;

    std::atomic<bool> learning { false };
    std::function<bool()> learnTargetExists;

    bool isLearnTargetAlive() const { return learnTargetExists != nullptr && learnTargetExists(); }
    std::function<void (const juce::MidiMessage&)> learnMessageHandler;
    std::function<void()> learnEndHandler;

    JUCE_DECLARE_NON_COPYABLE (MIDIMapper)
};
} // namespace control_mapping
