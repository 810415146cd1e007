/*
 * Checks that MIDI notes are translated between the host's layout and the kit's own notes, in both
 * directions, and that incoming notes can select pads. Tests change the kit's settings on the
 * model, drain the audio-thread queue so that the audio side sees them, and then pass a buffer
 * through the controller. Pad selection travels the other way: translating a note on the audio
 * side leads to a change in the model once the message-thread queue is delivered. Both queues are
 * run by hand on the test's thread, so the order of these calls decides what each side knows.
 */
#include "audio/ControllerManager.h"
#include "engine/RootNoteController.h"

#include <gtest/gtest.h>

#include "engine/DrumKitFixtures.h"
#include "support/AllocationCounter.h"

#include <vector>

namespace
{
std::vector<int> noteNumbers (const juce::MidiBuffer& midi)
{
    std::vector<int> notes;
    for (const auto event : midi)
        notes.push_back (event.getMessage().getNoteNumber());
    return notes;
}

class RootNoteControllerTest : public ::testing::Test
{
protected:
    // Brings changes made on the model to the audio side. A layout change that is not drained may
    // leave the translation on the old layout.
    void drain() { manager.processAudioThreadQueue(); }
    void deliver() { manager.processMessageThreadQueue(); }

    // Sends a single note through the incoming translation and returns its new number. The buffer
    // must still hold a note afterwards, because front on an empty vector is undefined.
    int translateIn (int note, juce::uint8 velocity = 100)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0);
        controller.getAudio().translateIncoming (midi);
        return noteNumbers (midi).front();
    }

    int translateOut (int note)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        controller.getAudio().translateOutgoing (midi);
        return noteNumbers (midi).front();
    }

    audio::ControllerManager manager { juce::Thread::getCurrentThreadId(), false };
    quarn_test::KitModel model;
    // Declared last, so it is built after the manager and the model it is given, and destroyed
    // before them.
    engine::RootNoteController controller { manager, model.core };
};

struct LayoutCase
{
    const char* name;
    int rootNote, config, layout;
    // The same pair serves both directions: incoming tests feed hostNote and expect kitNote,
    // outgoing tests do the reverse.
    int hostNote, kitNote;
};
} // namespace

TEST_F (RootNoteControllerTest, IncomingNotesFollowTheKitsLayout)
{
    // Pad 0 is kit note 36. With root 48, host note 40 is 8 below pad 0 and becomes 28, so it is
    // not clamped. On the grid the tens digit is the row and the units digit the column, both from
    // 1: 11 is pad 0, 88 is pad 7 * 8 + 7 = 63, and 0 is pad -9, giving 27.
    const LayoutCase cases[] = {
        { "root 36", 36, 0, 0, 36, 36 },           { "root 36", 36, 0, 0, 99, 99 },
        { "root 48", 48, 0, 0, 48, 36 },           { "root 48 below pad 0", 48, 0, 0, 40, 28 },
        { "General MIDI", 36, 3, 0, 35, 36 },      { "General MIDI top clamps", 36, 3, 0, 127, 127 },
        { "Launchpad host", 48, 3, 4, 36, 36 },    { "Launchpad host", 48, 0, 4, 99, 99 },
        { "Launchpad grid", 36, 0, 5, 11, 36 },    { "Launchpad grid", 36, 0, 6, 88, 99 },
        { "Launchpad grid below", 36, 0, 5, 0, 27 },
    };

    for (const auto& c : cases)
    {
        model.kit->midiRootNote.setValue (c.rootNote, nullptr);
        model.kit->newKitCategoryConfig.setValue (c.config, nullptr);
        model.kit->activeDrumLayout.setValue (c.layout, nullptr);
        drain();
        EXPECT_EQ (translateIn (c.hostNote), c.kitNote) << c.name << " note " << c.hostNote;
    }
}

TEST_F (RootNoteControllerTest, OutgoingNotesGoBackIntoTheLayout)
{
    // With root 100, kit note 127 is pad 91, and 191 & 0x7f = 63. The wrap keeps the result a
    // valid MIDI note.
    const LayoutCase cases[] = {
        { "root 36", 36, 0, 0, 36, 36 },     { "root 48", 48, 0, 0, 48, 36 },
        { "General MIDI", 36, 3, 0, 35, 36 }, { "Launchpad grid", 36, 0, 5, 88, 99 },
        { "Launchpad grid", 36, 0, 5, 11, 36 },
        // Below pad 0 the pad is clamped to 0; above the note range the note wraps.
        { "General MIDI below", 36, 3, 0, 35, 20 }, { "root 100 wraps", 100, 0, 0, (91 + 100) & 0x7f, 127 },
    };

    for (const auto& c : cases)
    {
        model.kit->midiRootNote.setValue (c.rootNote, nullptr);
        model.kit->newKitCategoryConfig.setValue (c.config, nullptr);
        model.kit->activeDrumLayout.setValue (c.layout, nullptr);
        drain();
        EXPECT_EQ (translateOut (c.kitNote), c.hostNote) << c.name << " kit note " << c.kitNote;
    }
}

TEST_F (RootNoteControllerTest, OnlyNotesChangeAndEverythingKeepsItsOrderAndPosition)
{
    model.kit->midiRootNote.setValue (48, nullptr);
    drain();

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 90), 10);
    midi.addEvent (juce::MidiMessage::noteOff (2, 50), 20);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 1000), 30);
    // With root 48, note 50 is pad 2 and becomes 36 + 2 = 38. The note-off must move with its
    // note-on, or the translated note would hang.
    controller.getAudio().translateIncoming (midi);

    std::vector<juce::MidiMessage> messages;
    for (const auto event : midi)
        messages.push_back (event.getMessage());
    ASSERT_EQ (messages.size(), 4u);
    EXPECT_TRUE (messages[0].isController());
    // Reading an event from a MidiBuffer sets the message's time stamp to its sample position, so
    // these checks cover the position.
    EXPECT_EQ (messages[0].getTimeStamp(), 0.0);
    EXPECT_TRUE (messages[1].isNoteOn());
    EXPECT_EQ (messages[1].getNoteNumber(), 38);
    EXPECT_EQ (messages[1].getChannel(), 2);
    EXPECT_EQ (messages[1].getVelocity(), 90);
    EXPECT_EQ (messages[1].getTimeStamp(), 10.0);
    EXPECT_TRUE (messages[2].isNoteOff());
    EXPECT_EQ (messages[2].getNoteNumber(), 38);
    EXPECT_TRUE (messages[3].isPitchWheel());
    EXPECT_EQ (messages[3].getTimeStamp(), 30.0);
}

TEST_F (RootNoteControllerTest, AVelocityZeroNoteOnBecomesANoteOff)
{
    model.kit->newKitCategoryConfig.setValue (3, nullptr);
    drain();

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (5, 35, (juce::uint8) 0), 7);
    controller.getAudio().translateIncoming (midi);
    ASSERT_EQ (midi.getNumEvents(), 1);
    const auto message = (*midi.begin()).getMessage();
    // 0x80 is the note-off status and the low four bits hold the channel counted from 0, so 0x84
    // is a note-off on channel 5.
    EXPECT_EQ (message.getRawData()[0], 0x84);
    EXPECT_EQ (message.getNoteNumber(), 36);
    EXPECT_EQ (message.getVelocity(), 0);
    EXPECT_EQ ((*midi.begin()).samplePosition, 7);
}

TEST (RootNoteController, WithoutAKitNotesPassUnchanged)
{
    audio::ControllerManager manager { juce::Thread::getCurrentThreadId(), false };
    model::Core core;
    engine::RootNoteController controller { manager, core };
    // Drained even though no kit exists, so that anything the controller queued when it was built
    // has arrived before the type is read.
    manager.processAudioThreadQueue();
    EXPECT_EQ (controller.getAudio().getTranslationType(), 0);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 20, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 1);
    controller.getAudio().translateIncoming (midi);
    EXPECT_EQ (noteNumbers (midi), (std::vector<int> { 20, 40 }));
    controller.getAudio().translateOutgoing (midi);
    EXPECT_EQ (noteNumbers (midi), (std::vector<int> { 20, 40 }));
}

TEST_F (RootNoteControllerTest, AKitArrivingLaterIsFollowedAndALostKitLeavesTheLastLayout)
{
    model.kit->newKitCategoryConfig.setValue (3, nullptr);
    drain();
    EXPECT_EQ (controller.getAudio().getTranslationType(), 2);

    model.application->removeGivenChildGroup (model.kit, nullptr);
    // The kit has been removed from its parent, so the fixture's pointer is cleared and not used
    // until a new kit takes its place.
    model.kit = nullptr;
    drain();
    EXPECT_EQ (controller.getMain().getDrumKit(), nullptr);
    // 35 to 36 is the mapping of config 3, so the last layout stays in use while there is no kit.
    EXPECT_EQ (translateIn (35), 36);

    auto kit = std::make_unique<model::DrumKit>();
    kit->midiRootNote.setValue (60, nullptr);
    model.kit = model.application->addChildGroup (std::move (kit), nullptr);
    drain();
    EXPECT_EQ (controller.getMain().getDrumKit(), model.kit);
    // Root 60 makes host note 60 pad 0. The new kit's own settings must replace the layout kept
    // from the old one.
    EXPECT_EQ (translateIn (60), 36);

    model.replaceApplication();
    drain();
    EXPECT_EQ (controller.getMain().getDrumKit(), model.kit);
    // Note 36 coming back as 36 shows that root 60 from the previous kit no longer applies.
    EXPECT_EQ (translateIn (36), 36);
}

TEST_F (RootNoteControllerTest, SelectOnTriggerSelectsEachNewPadOnce)
{
    int selections = 0, triggerNotices = 0;
    data::CallbackHandles handles;
    const char observer = 0;
    model.kit->selectedDrums.addCallback (handles, [&] (juce::var&) { ++selections; }, &observer);
    model.kit->onSelectedByTrigger.addToHandleList (handles, [&] { ++triggerNotices; }, &observer);
    // Counting starts here, so a call made while the callback was being added does not matter.
    selections = 0;

    // Off by default: nothing is selected.
    translateIn (41);
    deliver();
    EXPECT_EQ (selections, 0);

    // There is no drain after this, so the switch has to work without the audio-thread queue being
    // run.
    model.kit->selectOnTrigger.setValue (true, nullptr);
    translateIn (41);
    deliver();
    // Note 41 is pad 5, as 41 - 36 = 5, and the selection is an array holding that one index.
    EXPECT_EQ (model.kit->selectedDrums.getValue(), juce::var (juce::Array<juce::var> { 5 }));
    EXPECT_EQ (selections, 1);
    EXPECT_EQ (triggerNotices, 1);

    translateIn (41);
    deliver();
    EXPECT_EQ (selections, 1);

    // Velocity 0 is a note-off; notes below pad 0 and offline renders select nothing.
    translateIn (42, 0);
    translateIn (20);
    manager.setNonRealtime (true);
    translateIn (43);
    // Switched back before delivery, so a selection queued during the offline stretch would still
    // show up in the counts below.
    manager.setNonRealtime (false);
    deliver();
    EXPECT_EQ (selections, 1);
    EXPECT_EQ (triggerNotices, 1);

    // Someone else's selection counts as the last one.
    model.kit->selectedDrums.setValue (juce::Array<juce::var> { 9 }, nullptr);
    selections = 0;
    translateIn (41);
    deliver();
    EXPECT_EQ (selections, 1);
    // One more than before: the selection of pad 9 raised no trigger notice, since it did not come
    // from a note.
    EXPECT_EQ (triggerNotices, 2);
}

TEST_F (RootNoteControllerTest, TranslatingABlockAllocatesNothing)
{
    model.kit->newKitCategoryConfig.setValue (3, nullptr);
    drain();

    juce::MidiBuffer midi;
    // Space is reserved up front and the events are added before counting starts, so the count
    // covers the two translations and nothing else.
    midi.ensureSize (1024);
    for (int i = 0; i < 16; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 35 + i, (juce::uint8) 100), i);

    // Starts at -1, a value no count gives, and is taken out of the scope so that the test macros
    // run after counting has stopped.
    long allocations = -1;
    {
        quarn_test::ScopedAllocationCount counter;
        controller.getAudio().translateIncoming (midi);
        controller.getAudio().translateOutgoing (midi);
        allocations = counter.stop();
    }
    EXPECT_EQ (allocations, 0);
    // Going in and back out must restore the note: 35 becomes 36 and then 35 again.
    EXPECT_EQ (noteNumbers (midi).front(), 35);
}
