/*
 * Checks how a block of MIDI turns into command calls. Each message is reduced to a key, looked up
 * among the mappings and, if mapped, taken out of the block and converted to a value that may or
 * may not call the command. A mapping belongs to the handle returned for it and goes away with
 * that handle. Learn messages and commands meant for the message thread pass through a queue that
 * the tests drain by hand, so the state between posting and delivery can be examined. The last
 * test replaces this single-threaded setup with a real second thread.
 */
#include <gtest/gtest.h>

#include "control_mapping/MIDIMapper.h"

#include <thread>
#include <vector>

using control_mapping::MIDIMapper;
namespace CommandKind = control_mapping::CommandKind;

namespace
{
/** Stands in for the controller manager's audio-to-message queue: keeps the posted calls
    until the test drains them on the message thread. */
struct RecordingQueue : MIDIMapper::MessageThreadQueue
{
    // The message is captured by value because the block it came from is emptied before the call
    // runs. The mapper is captured by reference and has to exist until the queue is drained.
    void postMidiLearnMessage (MIDIMapper& mapper, const juce::MidiMessage& message) override
    {
        pending.push_back ([&mapper, message] { mapper.onMidiLearnMessage (message); });
    }

    // Keeps the bare command pointer, so the command must stay registered until the queue is
    // drained.
    void postCommandValue (MIDIMapper& mapper, const MIDIMapper::Command* command, float value) override
    {
        pending.push_back ([&mapper, command, value] { mapper.onCommandValue (command, value); });
    }

    void drain()
    {
        // The calls are moved out before they run. A call that posts again then adds to pending
        // without disturbing this loop, and its message waits for the next drain.
        auto calls = std::move (pending);
        pending.clear();
        for (auto& call : calls)
            call();
    }

    // Has no lock, so it suits only tests that process and drain on the same thread.
    std::vector<std::function<void()>> pending;
};

struct Event
{
    std::vector<juce::uint8> bytes;
    int samplePosition;

    // Compares bytes and position, which lets EXPECT_EQ compare whole lists of events.
    bool operator== (const Event&) const = default;
};

std::vector<Event> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<Event> events;
    // The bytes are copied because the iterated event only points into the buffer, which
    // processMidi changes later.
    for (const auto event : buffer)
        events.push_back ({ std::vector<juce::uint8> (event.data, event.data + event.numBytes), event.samplePosition });
    return events;
}

// Channels count from 1 here, while the status byte holds them from 0.
juce::MidiMessage controller (int channel, int number, int value)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

struct MIDIMapperFixture : ::testing::Test
{
    void registerRecordingCommand (const juce::String& name, int kind)
    {
        // The lambda keeps its own copy of the name, so several commands can share one list and
        // still be told apart.
        mapper.registerCommand (name, kind, [this, name] (float value) { calls.push_back ({ name, value }); });
    }

    // Returns null if the mapping is refused. The caller must keep the handle, because dropping it
    // removes the mapping at once.
    std::unique_ptr<MIDIMapper::MappingHandle> map (const juce::String& name, const juce::MidiMessage& message)
    {
        std::unique_ptr<MIDIMapper::MappingHandle> handle;
        mapper.addMapping (name, message, handle);
        return handle;
    }

    void process (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer buffer;
        // All messages get position 0; a MidiBuffer keeps events at the same position in the order
        // they were added. The processed block is thrown away, so this helper suits tests that
        // look only at the calls.
        for (const auto& message : messages)
            buffer.addEvent (message, 0);
        mapper.processMidi (buffer);
    }

    // Picks out the values of one command in the order in which they arrived.
    std::vector<float> valuesOf (const juce::String& name) const
    {
        std::vector<float> values;
        for (const auto& [command, value] : calls)
            if (command == name)
                values.push_back (value);
        return values;
    }

    // Declared before the mapper, which needs it for its construction and is destroyed before it.
    RecordingQueue queue;
    MIDIMapper mapper { queue };
    std::vector<std::pair<juce::String, float>> calls;
};
} // namespace

TEST (MIDIMapperControlValue, FollowsTheTableForEveryKindAndMessage)
{
    const auto noteOn = juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100);
    // By MIDI convention a note-on with velocity 0 means note-off, so it is expected to behave
    // like one.
    const auto noteOnZero = juce::MidiMessage::noteOn (1, 40, (juce::uint8) 0);
    const auto noteOff = juce::MidiMessage::noteOff (1, 40);
    // 64 and 63 lie on either side of the point where a controller changes from off to on.
    const auto high = controller (1, 7, 64);
    const auto low = controller (1, 7, 63);
    const auto pitchBend = juce::MidiMessage::pitchWheel (1, 9000);
    constexpr float unknown = MIDIMapper::unknownValue;

    // lastValue is what the mapping last saw and value is what the message gives now. changed
    // tells whether the command is to be called, so a value can be correct without leading to a
    // call.
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        int kind;
        float lastValue;
        float value;
        bool changed;
    };

    // A trigger reacts only to going on: note-off and a low controller give 0 without a call. A
    // switch reports both directions, with notes reported even if the value stays the same and
    // controllers only on a change; an unknown last value counts as a change. A continuous command
    // reports repeated values too, as the case with 100/127 before and after shows. Pitch bend
    // leaves the value unknown, and a kind outside the three gives 0 without a call.
    const Case cases[] = {
        { "trigger note-on", noteOn, CommandKind::trigger, 1.0f, 1.0f, true },
        { "trigger note-off", noteOff, CommandKind::trigger, 1.0f, 0.0f, false },
        { "trigger note-on velocity 0", noteOnZero, CommandKind::trigger, 1.0f, 0.0f, false },
        { "trigger controller high, unknown", high, CommandKind::trigger, unknown, 1.0f, true },
        { "trigger controller high after low", high, CommandKind::trigger, 0.0f, 1.0f, true },
        { "trigger controller high after high", high, CommandKind::trigger, 1.0f, 1.0f, false },
        { "trigger controller low", low, CommandKind::trigger, 1.0f, 0.0f, false },
        { "trigger controller low, unknown", low, CommandKind::trigger, unknown, 0.0f, false },
        { "switch note-on", noteOn, CommandKind::toggle, 1.0f, 1.0f, true },
        { "switch note-off", noteOff, CommandKind::toggle, 0.0f, 0.0f, true },
        { "switch controller high, unknown", high, CommandKind::toggle, unknown, 1.0f, true },
        { "switch controller high after low", high, CommandKind::toggle, 0.0f, 1.0f, true },
        { "switch controller high after high", high, CommandKind::toggle, 1.0f, 1.0f, false },
        { "switch controller low, unknown", low, CommandKind::toggle, unknown, 0.0f, true },
        { "switch controller low after high", low, CommandKind::toggle, 1.0f, 0.0f, true },
        { "switch controller low after low", low, CommandKind::toggle, 0.0f, 0.0f, false },
        { "continuous note-on", noteOn, CommandKind::continuous, 1.0f, 1.0f, true },
        { "continuous note-off", noteOff, CommandKind::continuous, 1.0f, 0.0f, true },
        { "continuous controller", controller (1, 7, 100), CommandKind::continuous, 100.0f / 127.0f, 100.0f / 127.0f, true },
        { "pitch bend", pitchBend, CommandKind::continuous, unknown, unknown, false },
        { "unknown kind", noteOn, 3, unknown, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        const auto result = MIDIMapper::toControlValue (c.message, c.kind, c.lastValue);
        EXPECT_FLOAT_EQ (result.value, c.value) << c.name;
        EXPECT_EQ (result.changed, c.changed) << c.name;
    }
}

TEST (MIDIMapperControlValue, KeysAreChannelSpecificAndShareNoteOnAndOff)
{
    // The key is the status byte followed by the note or controller number: channel 1 gives 0x90
    // and note 36 is 0x24, so 0x9024. Note-off is folded into the note-on status, and velocity or
    // controller value plays no part. For controller 74 on channel 16, 0xb0 + 15 is 0xbf and 74 is
    // 0x4a, so 0xbf4a.
    EXPECT_EQ (MIDIMapper::getMappingKey (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90)), 0x9024);
    EXPECT_EQ (MIDIMapper::getMappingKey (juce::MidiMessage::noteOff (1, 36)), 0x9024);
    EXPECT_EQ (MIDIMapper::getMappingKey (juce::MidiMessage::noteOn (2, 36, (juce::uint8) 90)), 0x9124);
    EXPECT_EQ (MIDIMapper::getMappingKey (controller (16, 74, 3)), 0xbf4a);
}

TEST_F (MIDIMapperFixture, MappedMessagesLeaveTheBlockAndTheRestKeepsItsOrder)
{
    registerRecordingCommand ("Application.DrumKit.lock_single_drum", CommandKind::toggle);
    // Learned with velocity 1 but played with 100 below, since the velocity is not part of the
    // mapping.
    const auto handle = map ("Application.DrumKit.lock_single_drum", juce::MidiMessage::noteOn (1, 40, (juce::uint8) 1));
    ASSERT_NE (handle, nullptr);

    // Nine bytes make a message longer than the usual three, so a rebuilt block must also keep
    // events of other sizes whole.
    const juce::uint8 sysexBytes[] = { 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09 };
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    buffer.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 3);
    // Same note and position as the mapped event, but on another channel. Together with controller
    // 40 further down it shows that the whole key has to match and not just the number.
    buffer.addEvent (juce::MidiMessage::noteOn (2, 40, (juce::uint8) 100), 3);
    buffer.addEvent (juce::MidiMessage::createSysExMessage (sysexBytes, (int) sizeof (sysexBytes)), 5);
    buffer.addEvent (controller (1, 40, 90), 7);
    buffer.addEvent (juce::MidiMessage::noteOff (1, 40), 9);
    buffer.addEvent (juce::MidiMessage::noteOff (1, 36), 12);

    juce::MidiBuffer expected;
    // The expected block is built before processing, because processMidi changes the buffer in
    // place. 0x9028 is note 40 on channel 1.
    for (const auto event : buffer)
    {
        const auto message = event.getMessage();
        if (MIDIMapper::getMappingKey (message) != 0x9028)
            expected.addEvent (message, event.samplePosition);
    }
    // Seven events less the mapped note-on and note-off. This guards the filter above, since a
    // wrong key there would otherwise go unnoticed.
    ASSERT_EQ (expected.getNumEvents(), 5);

    mapper.processMidi (buffer);

    EXPECT_EQ (eventsOf (buffer), eventsOf (expected));
    EXPECT_EQ (valuesOf ("Application.DrumKit.lock_single_drum"), (std::vector<float> { 1.0f, 0.0f }))
        << "a learned note maps its note-off too";
}

TEST_F (MIDIMapperFixture, WithoutMappingsTheBlockPassesUntouched)
{
    registerRecordingCommand ("Application.undo", CommandKind::trigger);
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 2);
    buffer.addEvent (controller (1, 1, 5), 4);
    const auto before = eventsOf (buffer);

    // A command is registered but nothing is mapped to it, so registering alone must not take
    // anything out of the block.
    mapper.processMidi (buffer);
    EXPECT_EQ (eventsOf (buffer), before);

    auto handle = map ("Application.undo", controller (1, 1, 100));
    // Destroys the handle and with it the mapping for controller 1, which is in the buffer and
    // would otherwise be swallowed by the next call.
    handle.reset();
    mapper.processMidi (buffer);
    EXPECT_EQ (eventsOf (buffer), before) << "a released handle takes its mapping with it";
    EXPECT_TRUE (calls.empty());
}

TEST_F (MIDIMapperFixture, TriggerControllerFiresOncePerUpwardCrossing)
{
    registerRecordingCommand ("Application.redo", CommandKind::trigger);
    const auto handle = map ("Application.redo", controller (3, 20, 127));

    // 0, 30 and 63 are low, so 64 is the first call; 90, 127 and 70 stay high and do nothing. 10
    // and 63 go low again without a call, the second 64 fires once more and 100 adds nothing. Each
    // value comes in a block of its own, so the last value has to be remembered between blocks.
    for (const int value : { 0, 30, 63, 64, 90, 127, 70, 10, 63, 64, 100 })
        process ({ controller (3, 20, value) });

    EXPECT_EQ (valuesOf ("Application.redo"), (std::vector<float> { 1.0f, 1.0f }));
}

TEST_F (MIDIMapperFixture, ContinuousControllerPassesEveryValue)
{
    registerRecordingCommand ("Application.volume", CommandKind::continuous);
    const auto handle = map ("Application.volume", controller (1, 7, 1));

    // The repeated 64 must arrive twice, and all four values of the block are passed on instead of
    // only the latest.
    process ({ controller (1, 7, 0), controller (1, 7, 64), controller (1, 7, 64), controller (1, 7, 127) });

    EXPECT_EQ (valuesOf ("Application.volume"), (std::vector<float> { 0.0f, 64.0f / 127.0f, 64.0f / 127.0f, 1.0f }));
}

TEST_F (MIDIMapperFixture, MappingRules)
{
    registerRecordingCommand ("Application.undo", CommandKind::trigger);
    registerRecordingCommand ("Application.redo", CommandKind::trigger);
    // The name is already taken, so this registration must have no effect. Its callback would
    // record "second", which is checked below.
    mapper.registerCommand ("Application.undo", CommandKind::continuous, [this] (float) { calls.push_back ({ "second", 0.0f }); });

    // Three refusals: a message that is neither note nor controller, a note-off, and a command
    // that was never registered.
    EXPECT_EQ (map ("Application.undo", juce::MidiMessage::pitchWheel (1, 100)), nullptr);
    EXPECT_EQ (map ("Application.undo", juce::MidiMessage::noteOff (1, 50)), nullptr);
    EXPECT_EQ (map ("Application.missing", juce::MidiMessage::noteOn (1, 50, (juce::uint8) 9)), nullptr);
    // 0x9032 is note 50 on channel 1, the key that the refused note-off and the unknown command
    // would have used.
    EXPECT_FALSE (mapper.isMapped (0x9032));

    auto undoHandle = map ("Application.undo", juce::MidiMessage::noteOn (1, 50, (juce::uint8) 9));
    ASSERT_NE (undoHandle, nullptr);
    // The controller is not mapped, so only the note may reach the command.
    process ({ controller (1, 7, 100), juce::MidiMessage::noteOn (1, 50, (juce::uint8) 9) });
    EXPECT_EQ (valuesOf ("Application.undo"), (std::vector<float> { 1.0f }));
    EXPECT_TRUE (valuesOf ("second").empty()) << "a second registration keeps the first definition";

    // The same note with another velocity has the same key, so this takes the key over from undo
    // while undoHandle still exists.
    auto redoHandle = map ("Application.redo", juce::MidiMessage::noteOn (1, 50, (juce::uint8) 120));
    process ({ juce::MidiMessage::noteOn (1, 50, (juce::uint8) 9) });
    EXPECT_EQ (valuesOf ("Application.undo").size(), 1u);
    EXPECT_EQ (valuesOf ("Application.redo"), (std::vector<float> { 1.0f })) << "the key moved to the new command";

    undoHandle.reset();
    // A handle may remove only the mapping it was created for. If it went by the key alone,
    // resetting the old handle would remove the mapping of redo.
    EXPECT_TRUE (mapper.isMapped (0x9032)) << "the stale handle must not remove the mapping that replaced it";

    redoHandle.reset();
    EXPECT_FALSE (mapper.isMapped (0x9032));

    auto owner = map ("Application.undo", controller (1, 9, 100));
    // The owner is passed in with its old mapping still attached. That mapping is released even
    // though pitch bend is then refused, which leaves the owner null.
    mapper.addMapping ("Application.undo", juce::MidiMessage::pitchWheel (1, 100), owner);
    EXPECT_EQ (owner, nullptr);
    EXPECT_FALSE (mapper.isMapped (0xb009)) << "the owner's old mapping goes even when the new one is refused";

    owner = map ("Application.undo", controller (1, 9, 100));
    mapper.addMapping ("Application.redo", controller (1, 10, 100), owner);
    EXPECT_FALSE (mapper.isMapped (0xb009)) << "re-learning through the same owner drops the owner's previous key";
    EXPECT_TRUE (mapper.isMapped (0xb00a));
    // Removing by key works while the owner still holds its handle.
    mapper.removeMapping (0xb00a);
    EXPECT_FALSE (mapper.isMapped (0xb00a));
}

TEST_F (MIDIMapperFixture, LearnSwallowsTheBlockAndForwardsTheFirstNoteOrController)
{
    const auto target = [] { return true; };
    std::vector<juce::MidiMessage> learned;
    int ends = 0;
    // The callbacks answer in turn whether the target still exists, what was learned and that
    // learning has ended.
    mapper.startMidiLearn (target, [&] (const juce::MidiMessage& m) { learned.push_back (m); }, [&] { ++ends; });
    EXPECT_TRUE (mapper.isMidiLearnActive());

    juce::MidiBuffer buffer;
    // Neither pitch bend nor the note-on with velocity 0 can be learned, so controller 11 is the
    // first that qualifies. Note 61 comes too late, as only one message is taken.
    buffer.addEvent (juce::MidiMessage::pitchWheel (1, 100), 0);
    buffer.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 1);
    buffer.addEvent (controller (2, 11, 5), 2);
    buffer.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 80), 3);
    mapper.processMidi (buffer);

    // While learning is active the whole block is dropped, including the messages that were not
    // learned.
    EXPECT_TRUE (buffer.isEmpty());
    EXPECT_TRUE (learned.empty()) << "the audio thread only queues the message";
    queue.drain();
    ASSERT_EQ (learned.size(), 1u);
    EXPECT_TRUE (learned[0].isController());
    EXPECT_EQ (learned[0].getControllerNumber(), 11);

    // This end handler adds 10 instead of 1, so the sum shows which handler ran: 1 means only the
    // first, 11 means each of them once.
    mapper.startMidiLearn (target, [&] (const juce::MidiMessage& m) { learned.push_back (m); }, [&] { ends += 10; });
    EXPECT_EQ (ends, 1) << "starting a new learn ends the running one";

    mapper.stopMidiLearn (true);
    EXPECT_EQ (ends, 11);
    EXPECT_FALSE (mapper.isMidiLearnActive());

    // After the stop a note that could be learned must no longer be forwarded, so the count stays
    // at 1.
    process ({ juce::MidiMessage::noteOn (1, 62, (juce::uint8) 80) });
    queue.drain();
    EXPECT_EQ (learned.size(), 1u);
}

TEST_F (MIDIMapperFixture, LearnHandlersAreSilentOnceTheTargetIsGone)
{
    bool targetExists = true;
    int messages = 0;
    int ends = 0;
    mapper.startMidiLearn ([&] { return targetExists; }, [&] (const juce::MidiMessage&) { ++messages; }, [&] { ++ends; });

    process ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 80) });
    // The target disappears after the message was queued but before it is delivered. The check
    // therefore has to happen at delivery, and the end handler must stay silent as well.
    targetExists = false;
    queue.drain();
    mapper.stopMidiLearn (true);

    EXPECT_EQ (messages, 0);
    EXPECT_EQ (ends, 0);
}

TEST_F (MIDIMapperFixture, ModelCommandsRunOnTheMessageThreadOnly)
{
    std::vector<float> actions;
    mapper.registerMessageThreadCommand ("Application.DrumKit.randomize_single_drum", CommandKind::toggle,
                                         [&] (float value) { actions.push_back (value); });
    const auto handle = map ("Application.DrumKit.randomize_single_drum", controller (1, 64, 127));

    // 127 switches on and is queued, 120 is still high and is dropped, 0 switches off and is
    // queued. That makes two pending calls: the decision about a change is made while processing,
    // and only real changes are posted.
    process ({ controller (1, 64, 127), controller (1, 64, 120), controller (1, 64, 0) });
    EXPECT_TRUE (actions.empty());
    EXPECT_EQ (queue.pending.size(), 2u);

    queue.drain();
    EXPECT_EQ (actions, (std::vector<float> { 1.0f, 0.0f }));
}

// Run under ThreadSanitizer: the audio thread processes blocks while the message thread
// changes mappings.
TEST_F (MIDIMapperFixture, MappingChangesRaceSafelyWithProcessing)
{
    // Counted on the audio thread and read on this one, so it is atomic; the fixture's list of
    // calls is not made for two threads.
    std::atomic<int> fired { 0 };
    mapper.registerCommand ("Application.undo", CommandKind::continuous, [&] (float) { ++fired; });
    auto keep = map ("Application.undo", controller (1, 1, 1));

    std::atomic<bool> done { false };
    std::thread audio ([&] {
        juce::MidiBuffer buffer;
        // Reserves the space up front, so that adding the two small events in the loop does not
        // have to allocate.
        buffer.ensureSize (256);
        while (! done)
        {
            buffer.clear();
            buffer.addEvent (controller (1, 1, 10), 0);
            // Controller 2 is mapped only now and then by the loop below, so this event goes back
            // and forth between mapped and unmapped.
            buffer.addEvent (controller (1, 2, 10), 1);
            mapper.processMidi (buffer);
        }
    });

    for (int i = 0; i < 2000; ++i)
    {
        // Goes through controllers 2 to 21 and drops each mapping at the end of its round, so
        // mappings come and go constantly.
        auto handle = map ("Application.undo", controller (1, 2 + i % 20, 1));
        // Every third round removes the mapping of controller 1 by its key while keep still holds
        // the handle; the other rounds map it again through the same owner.
        if (i % 3 == 0)
            mapper.removeMapping (MIDIMapper::getMappingKey (controller (1, 1, 0)));
        else
            keep = map ("Application.undo", controller (1, 1, 1));
    }

    // Controller 1 has to be mapped when the loop ends, whatever the last round did, as otherwise
    // the wait below might never finish.
    keep = map ("Application.undo", controller (1, 1, 1));
    // Makes sure that the audio thread called the command at least once, even if the loop was over
    // before it got going.
    while (fired == 0)
        std::this_thread::yield();

    // Must be set before the join, because the audio thread leaves its loop only when it sees this
    // flag.
    done = true;
    audio.join();
}
