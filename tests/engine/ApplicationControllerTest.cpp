/*
 * Checks that MIDI messages mapped in the settings to undo and redo step through the application's
 * undo history. The fixture builds a core with an application and settings, and master gain is the
 * value whose history is followed. A block goes through the manager's mapper on a second thread,
 * which takes out mapped messages and queues a command; the model changes when the test thread
 * then drains the message queue. Tests therefore check between those two steps, and also remove
 * the settings, the application or the controller to see that a mapped note then does nothing.
 */
#include "audio/ControllerManager.h"
#include "data/DataID.h"
#include "engine/ApplicationController.h"
#include "model/Application.h"
#include "model/Core.h"
#include "model/Settings.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// The low four bits of a status byte hold the channel counted from zero, so 0x90 is a note-on on
// channel 1 and adding 3 gives channel 4.
constexpr int noteOnChannel1 = 0x90;
constexpr int controllerChannel1 = 0xb0;

// Packs both bytes into one number: note 60 on channel 1 is 144 * 256 + 60 = 36924, and controller
// 20 is 176 * 256 + 20 = 45076.
int storedMapping (int status, int firstDataByte) { return status * 256 + firstDataByte; }

class ApplicationControllerTest : public ::testing::Test
{
protected:
    // The controller member already exists when this body runs, so it meets the application and
    // settings as children added later. SettingsPresentBeforeTheControllerMapAtOnce covers the
    // opposite order.
    ApplicationControllerTest()
    {
        core.registerIDs (registry);
        application = core.addChildGroup (std::make_unique<model::Application>(), nullptr);
        // This is the undo manager on which changeGainInTransaction opens its transactions, so
        // each gain change becomes a step that a mapped note can revert.
        application->setUndoManager (&application->getInstanceUndoManager());
        settings = core.addChildGroup (std::make_unique<model::Settings>(), nullptr);
    }

    // The queues are flushed while the controller still exists, and it is then destroyed ahead of
    // the core and manager it was built on.
    ~ApplicationControllerTest() override
    {
        manager.flushAllQueues();
        controller.reset();
    }

    double gain() const { return static_cast<double> (application->masterGain.getValue()); }

    void changeGainInTransaction (double newGain)
    {
        auto& undo = application->getInstanceUndoManager();
        // ASSERT_TRUE leaves just this helper when it fails; the calling test carries on with the
        // gain unchanged.
        ASSERT_TRUE (undo.beginTransaction ("Gain", false));
        application->masterGain.setValue (newGain, nullptr);
        undo.endTransaction();
    }

    /** The block's MIDI goes through the mapper on a thread of its own, as on the audio thread. */
    juce::MidiBuffer processOnAudioThread (juce::MidiBuffer block)
    {
        std::thread audio ([this, &block] { manager.getMIDIMapper().processMidi (block); });
        // Joining first means that whatever the mapper queued is in place before the caller looks
        // at the queue or the gain.
        audio.join();
        return block;
    }

    static juce::MidiBuffer blockOf (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer block;
        // Rising sample positions keep the messages in the order they were listed.
        int position = 0;
        for (const auto& m : messages)
            block.addEvent (m, position++);
        return block;
    }

    data::DataIDRegistry registry;
    audio::ControllerManager manager { juce::Thread::getCurrentThreadId(), false };
    model::Core core;
    model::Application* application = nullptr;
    model::Settings* settings = nullptr;
    std::unique_ptr<engine::ApplicationController> controller = std::make_unique<engine::ApplicationController> (manager, core);
};

TEST_F (ApplicationControllerTest, MappedNotesUndoAndRedoOnTheMessageThread)
{
    settings->undoMidiNote.setValue (storedMapping (noteOnChannel1, 60), nullptr);
    settings->redoMidiNote.setValue (storedMapping (controllerChannel1, 20), nullptr);
    changeGainInTransaction (0.5);
    changeGainInTransaction (0.25);

    // Note 61 has no mapping, so it has to survive in the block while note 60 is removed.
    const auto rest = processOnAudioThread (blockOf ({ juce::MidiMessage::noteOn (1, 60, 1.0f),
                                                       juce::MidiMessage::noteOn (1, 61, 1.0f) }));
    EXPECT_EQ (rest.getNumEvents(), 1) << "only the mapped note is taken out";
    EXPECT_EQ (gain(), 0.25) << "nothing changes the model on the audio thread";

    manager.processMessageThreadQueue();
    EXPECT_EQ (gain(), 0.5);

    // One undone step is waiting, so the redo brings the gain from 0.5 back to 0.25.
    processOnAudioThread (blockOf ({ juce::MidiMessage::controllerEvent (1, 20, 0),
                                     juce::MidiMessage::controllerEvent (1, 20, 127) }));
    manager.processMessageThreadQueue();
    EXPECT_EQ (gain(), 0.25);
}

TEST_F (ApplicationControllerTest, SeveralMappedNotesInOneBlockUndoOneTransactionEach)
{
    settings->undoMidiNote.setValue (storedMapping (noteOnChannel1, 60), nullptr);
    for (const auto g : { 0.1, 0.2, 0.3 })
        changeGainInTransaction (g);

    // Two note-ons undo two of the three steps, 0.3 to 0.2 to 0.1. If the note-off counted as
    // well, the gain would fall to its starting 0.0.
    processOnAudioThread (blockOf ({ juce::MidiMessage::noteOn (1, 60, 1.0f), juce::MidiMessage::noteOff (1, 60),
                                     juce::MidiMessage::noteOn (1, 60, 1.0f) }));
    manager.processMessageThreadQueue();
    EXPECT_EQ (gain(), 0.1);
}

TEST_F (ApplicationControllerTest, OnlyNoteOnsAndControllersInRangeMap)
{
    struct Case
    {
        juce::var stored;
        bool mapped;
    };

    // The text entry is 147 * 256 + 38 = 37670 as a string. 70000 lies above 65535, the largest
    // number that two bytes can form.
    const Case cases[] {
        { storedMapping (noteOnChannel1, 60), true },
        { juce::String (storedMapping (noteOnChannel1 + 3, 38)), true }, // as read back from the settings file
        { storedMapping (controllerChannel1, 1), true },
        { storedMapping (0xc0, 5), false },                               // program change
        { storedMapping (0x80, 60), false },                              // note-off
        { 70000, false },
        { -1, false },
        { juce::var(), false },
    };

    for (const auto& c : cases)
    {
        settings->undoMidiNote.setValue (c.stored, nullptr);
        EXPECT_EQ (controller->getMain().isUndoMapped(), c.mapped) << c.stored.toString();
        EXPECT_FALSE (controller->getMain().isRedoMapped());
    }
}

TEST_F (ApplicationControllerTest, SettingsRemovedDropsBothMappingsAndNewSettingsRestoreThem)
{
    settings->undoMidiNote.setValue (storedMapping (noteOnChannel1, 60), nullptr);
    settings->redoMidiNote.setValue (storedMapping (noteOnChannel1, 62), nullptr);
    ASSERT_TRUE (controller->getMain().isUndoMapped() && controller->getMain().isRedoMapped());

    core.removeGivenChildGroup (settings, nullptr);
    EXPECT_EQ (controller->getMain().getSettings(), nullptr);
    EXPECT_FALSE (controller->getMain().isUndoMapped());
    EXPECT_FALSE (controller->getMain().isRedoMapped());

    changeGainInTransaction (0.5);
    processOnAudioThread (blockOf ({ juce::MidiMessage::noteOn (1, 60, 1.0f) }));
    manager.processMessageThreadQueue();
    EXPECT_EQ (gain(), 0.5);

    // The mapping is set before the settings join the core, so the controller has to read the
    // value it finds and cannot rely on a later change.
    auto restored = std::make_unique<model::Settings>();
    restored->undoMidiNote.setValue (storedMapping (noteOnChannel1, 60), nullptr);
    settings = core.addChildGroup (std::move (restored), nullptr);
    EXPECT_TRUE (controller->getMain().isUndoMapped());
    EXPECT_FALSE (controller->getMain().isRedoMapped());

    processOnAudioThread (blockOf ({ juce::MidiMessage::noteOn (1, 60, 1.0f) }));
    manager.processMessageThreadQueue();
    EXPECT_EQ (gain(), 0.0);
}

TEST_F (ApplicationControllerTest, WithoutAnApplicationAMappedNoteDoesNothing)
{
    settings->undoMidiNote.setValue (storedMapping (noteOnChannel1, 60), nullptr);
    core.removeGivenChildGroup (application, nullptr);
    application = nullptr;
    EXPECT_EQ (controller->getMain().getApplication(), nullptr);

    processOnAudioThread (blockOf ({ juce::MidiMessage::noteOn (1, 60, 1.0f) }));
    // The mapping belongs to the settings, which are still there, so the command is queued and has
    // to be dropped when it runs.
    EXPECT_EQ (manager.getAudioToMessageQueue().getNumReady(), 1);
    manager.processMessageThreadQueue();
    EXPECT_EQ (manager.getAudioToMessageQueue().getNumReady(), 0);
}

TEST_F (ApplicationControllerTest, SettingsPresentBeforeTheControllerMapAtOnce)
{
    settings->undoMidiNote.setValue (storedMapping (noteOnChannel1, 60), nullptr);

    // A separate manager has its own mapper, so the fixture controller's mapping cannot account
    // for the result.
    audio::ControllerManager otherManager (juce::Thread::getCurrentThreadId(), false);
    engine::ApplicationController late (otherManager, core);
    EXPECT_EQ (late.getMain().getApplication(), application);
    EXPECT_EQ (late.getMain().getSettings(), settings);
    EXPECT_TRUE (late.getMain().isUndoMapped());
}
} // namespace

namespace
{
TEST_F (ApplicationControllerTest, StepsQueuedOrMappedAfterTheControllerIsGoneDoNothing)
{
    settings->undoMidiNote.setValue (storedMapping (noteOnChannel1, 60), nullptr);
    changeGainInTransaction (0.5);

    processOnAudioThread (blockOf ({ juce::MidiMessage::noteOn (1, 60, 1.0f) }));
    // The undo is already queued when its controller goes, so draining the queue must leave the
    // gain at 0.5.
    controller.reset();
    manager.processMessageThreadQueue();
    EXPECT_EQ (gain(), 0.5);

    // The mapper keeps the command: a mapping someone else makes must not reach the old controller.
    std::unique_ptr<control_mapping::MIDIMapper::MappingHandle> learned;
    manager.getMIDIMapper().addMapping (engine::ApplicationController::undoCommand,
                                        juce::MidiMessage::noteOn (1, 64, 1.0f), learned);
    ASSERT_NE (learned, nullptr);
    processOnAudioThread (blockOf ({ juce::MidiMessage::noteOn (1, 64, 1.0f) }));
    manager.processMessageThreadQueue();
    EXPECT_EQ (gain(), 0.5);
}
} // namespace
