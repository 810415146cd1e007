/*
 * Checks that edits of the model tree reach the audio half's slots and that recorded notes and
 * host reports come back into the model. A binding watches the tree; edits travel to the slots
 * through the audio thread's queue, and results return through the message thread's queue. The
 * tests deliver both by hand, so nothing is visible on the other side before the matching queue
 * has run. Slots and model are compared as pairs of event id and tick, where a note owns its uuid
 * for the start and the next number for the end.
 */
#include "audio/ControllerManager.h"
#include "data/DataGroupFactory.h"
#include "data/UndoManager.h"
#include "engine/SequencePlayer.h"
#include "engine/SequencePlayerBinding.h"
#include "model/Application.h"
#include "model/Automation.h"
#include "model/Settings.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Player = engine::SequencePlayer;
using Slot = engine::SequenceData::SequenceChannel;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int vst3WrapperType = 2;

// A bare group that serves as the top of the tree, which the binding is given to watch.
struct Root : data::DataGroup
{
    Root() : DataGroup ("Core", data::DataGroup::firstSchemaVersion) {}
};

struct Event
{
    int id;
    int tick;
    int note;
    int velocity;

    // Lets whole lists be compared in one expectation, so order, ids, ticks, notes and velocities
    // are checked together.
    bool operator== (const Event&) const = default;
};

/** A model tree as the processor builds it (Core > Application > ClipPlayer > clip with
    sixteen channels on pads 0 to 15), and a player with its binding. Queued calls are
    delivered by hand: toAudio runs the audio thread's queue, toMain the message thread's. */
struct ModelRig
{
    explicit ModelRig (int wrapperType = vst3WrapperType, bool hostSyncAvailable = true)
        : player (manager, hostSyncAvailable)
    {
        // The types are registered before the binding or the tree uses the registry, and the
        // binding is made while the root is still empty. It therefore sees the Application and the
        // clip player arrive, not a finished tree.
        auto& factory = registry.getFactory();
        factory.registerType<model::ClipPlayer>();
        factory.registerType<model::SequenceClip>();
        factory.registerType<model::SequenceChannel>();
        factory.registerType<model::Note>();
        factory.registerType<model::Automation>();
        root.registerIDs (registry);

        binding = std::make_unique<engine::SequencePlayerBinding> (manager, player, root);
        player.prepareToPlay (blockSize, rate);

        auto newApplication = std::make_unique<model::Application>();
        newApplication->setWrapperType (wrapperType);
        application = root.addChildGroup (std::move (newApplication), nullptr);

        auto newClipPlayer = std::make_unique<model::ClipPlayer>();
        // Points at an object owned by the detached clip player. Handing over that owner later
        // does not move the object, so the pointer holds before and after addClipPlayer.
        clip = newClipPlayer->addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);

        for (int i = 0; i < 16; ++i)
        {
            auto* channel = clip->addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
            channel->target.setValue (i, nullptr);
        }

        // Kept aside so a test can fill in notes and settings first and check what the binding
        // sends on arrival, rather than what it sends for later edits.
        clipPlayerNotYetAdded = std::move (newClipPlayer);
    }

    ~ModelRig()
    {
        // The binding goes first, while the tree and the player it was built on still exist. The
        // queues are flushed next, before the members that queued calls may refer to are
        // destroyed.
        binding.reset();
        manager.flushAllQueues();
    }

    /** Adds the clip player to the Application, which binds it, as the processor does last. */
    void addClipPlayer()
    {
        // After this move clipPlayerNotYetAdded is empty and `clipPlayer` is the pointer to use;
        // until then `clipPlayer` is null.
        clipPlayer = application->addChildGroup (std::move (clipPlayerNotYetAdded), nullptr);
        application->setUndoManager (&application->getInstanceUndoManager());
        toAudio();
    }

    model::SequenceChannel& channel (int index) const { return *clip->getChannels()[(size_t) index]; }

    // Both queues are run on the test's own thread here, so a test controls exactly when each side
    // learns of a change.
    void toAudio() { manager.processAudioThreadQueue(); }
    void toMain() { manager.processMessageThreadQueue(); }

    std::vector<Event> slotEvents (int slot)
    {
        std::vector<Event> events;
        player.getAudio().getSequenceData().getChannel (slot)->forEachEvent (
            [&] (const Slot::Event& e) { events.push_back ({ e.id, e.tick, e.message.getNoteNumber(), e.message.getVelocity() }); });
        return events;
    }

    /** The events the model's notes of a channel stand for, in tick order. */
    static std::vector<std::pair<int, int>> modelEvents (const model::SequenceChannel& channel)
    {
        std::vector<std::pair<int, int>> events;
        for (auto* note : channel.getNotes())
        {
            events.emplace_back ((int) note->uuid.getValue(), (int) note->start.getValue());
            events.emplace_back ((int) note->uuid.getValue() + 1, (int) note->end.getValue());
        }
        // The sort is stable, so events on the same tick keep the order of the notes in the model.
        // The slots are compared with this list exactly, ties included.
        std::stable_sort (events.begin(), events.end(), [] (auto& a, auto& b) { return a.second < b.second; });
        return events;
    }

    std::vector<std::pair<int, int>> slotIdsAndTicks (int slot)
    {
        std::vector<std::pair<int, int>> events;
        for (const auto& e : slotEvents (slot))
            events.emplace_back (e.id, e.tick);
        return events;
    }

    // A transport with nothing but a length stands for a host that is not playing. One such block
    // before play is pressed gives the player its first host state.
    void renderBlocks (int numBlocks)
    {
        TransportSnapshot transport;
        transport.blockLength = blockSize;
        for (int i = 0; i < numBlocks; ++i)
            player.getAudio().renderEvents (transport);
    }

    data::DataIDRegistry registry;
    Root root;
    audio::ControllerManager manager { juce::Thread::getCurrentThreadId(), false };
    Player player;
    std::unique_ptr<engine::SequencePlayerBinding> binding;
    model::Application* application = nullptr;
    model::ClipPlayer* clipPlayer = nullptr;
    model::SequenceClip* clip = nullptr;
    std::unique_ptr<model::ClipPlayer> clipPlayerNotYetAdded;
};
} // namespace

TEST (SequencePlayerModel, BindingTheClipPlayerSendsEveryNoteInChildOrder)
{
    ModelRig rig;
    // The later note is added first and gets ids 0 and 1; the earlier one gets 2 and 3. Ids follow
    // the order of adding and the slot follows ticks, so the list below begins with id 2.
    rig.channel (3).addNote (2, 480, 700, 0.5f, nullptr);
    rig.channel (3).addNote (0, 0, 100, 1.0f, nullptr);
    rig.channel (3).nudge.setValue (0.25, nullptr);

    rig.addClipPlayer();

    ASSERT_EQ (rig.binding->getClipPlayer(), rig.clipPlayer);
    // Note 2 on pad 3 plays note 41; 0.5 × 127 = 63.5 rounds to the even 64.
    EXPECT_EQ (rig.slotEvents (3), (std::vector<Event> { { 2, 0, 39, 127 }, { 3, 100, 39, 127 }, { 0, 480, 41, 64 }, { 1, 700, 41, 64 } }));
    const auto& slot = *rig.player.getAudio().getSequenceData().getChannel (3);
    EXPECT_EQ (slot.getTicksPerBeat(), 960);
    // Length and shuffle were not set by the test, so these are the channel's own defaults, sent
    // along with the notes.
    EXPECT_EQ (slot.getLength(), 8.0);
    EXPECT_EQ (slot.getNudge(), 0.25);
    EXPECT_EQ (slot.getShuffle(), 0.5);
}

TEST (SequencePlayerModel, NoteEditsReachTheSlot)
{
    ModelRig rig;
    rig.addClipPlayer();
    auto& channel = rig.channel (1);

    auto* first = channel.addNote (0, 0, 100, 1.0f, nullptr);
    auto* second = channel.addNote (0, 240, 300, 1.0f, nullptr);
    // 0.25 × 127 = 31.75, which rounds to 32.
    first->velocity.setValue (0.25, nullptr);
    rig.toAudio();

    // Only the note-on takes the new velocity.
    EXPECT_EQ (rig.slotEvents (1), (std::vector<Event> { { 0, 0, 37, 32 }, { 1, 100, 37, 127 }, { 2, 240, 37, 127 }, { 3, 300, 37, 127 } }));

    // A removal must take both ids of the note, 2 and 3, out of the slot; a leftover note-off
    // would show in the list below.
    channel.removeGivenChildGroup (second, nullptr);
    channel.lengthBeats.setValue (3.0, nullptr);
    rig.toAudio();

    EXPECT_EQ (rig.slotIdsAndTicks (1), (std::vector<std::pair<int, int>> { { 0, 0 }, { 1, 100 } }));
    EXPECT_EQ (rig.player.getAudio().getSequenceData().getChannel (1)->getLength(), 3.0);
}

TEST (SequencePlayerModel, RetargetingMovesOnlyTheChannelsOwnEventsWithItsLengthAndNudge)
{
    ModelRig rig;
    rig.addClipPlayer();

    // Channel 7 shares pad 2 with channel 2; its ids are kept apart from channel 2's.
    auto& shared = rig.channel (7);
    // Without this both channels would number from 0. Starting at 100 lets the expected lists show
    // which channel each event in the shared slot came from.
    shared.nextUuid.setValue (100, nullptr);
    shared.target.setValue (2, nullptr);
    shared.addNote (0, 960, 1000, 1.0f, nullptr);

    auto& moved = rig.channel (2);
    auto* note = moved.addNote (0, 0, 100, 1.0f, nullptr);
    moved.addNote (1, 480, 500, 1.0f, nullptr);
    moved.lengthBeats.setValue (3.0, nullptr);
    moved.nudge.setValue (-0.5, nullptr);
    rig.toAudio();

    // The slot decides the pitch as well: the notes go from base 38 to base 41, so the note with
    // offset 1 becomes 42. Channel 7's events have to stay behind on pad 2.
    moved.target.setValue (5, nullptr);
    rig.toAudio();

    EXPECT_EQ (rig.slotIdsAndTicks (2), (std::vector<std::pair<int, int>> { { 100, 960 }, { 101, 1000 } }));
    EXPECT_EQ (rig.slotEvents (5), (std::vector<Event> { { 0, 0, 41, 127 }, { 1, 100, 41, 127 }, { 2, 480, 42, 127 }, { 3, 500, 42, 127 } }));
    const auto& slot = *rig.player.getAudio().getSequenceData().getChannel (5);
    EXPECT_EQ (slot.getLength(), 3.0);
    EXPECT_EQ (slot.getNudge(), -0.5);

    // The notes' velocity now follows them to their new slot.
    note->velocity.setValue (0.5, nullptr);
    rig.toAudio();
    EXPECT_EQ (rig.slotEvents (5)[0].velocity, 64);

    // The removal has to look in slot 5; aimed at the old slot it would leave the note playing on
    // the new pad.
    moved.removeGivenChildGroup (note, nullptr);
    rig.toAudio();
    EXPECT_EQ (rig.slotIdsAndTicks (5), (std::vector<std::pair<int, int>> { { 2, 480 }, { 3, 500 } }));
}

TEST (SequencePlayerModel, AViewRewindsByWritingZeroButTheReportedPositionDoesNot)
{
    ModelRig rig;
    rig.addClipPlayer();
    // Rendered before play is pressed, so the stopped host is already known and does not count as
    // a stop afterwards.
    rig.renderBlocks (1);
    rig.clipPlayer->playState.setValue (model::ClipPlayer::playing, nullptr);
    rig.toAudio();
    rig.renderBlocks (20);
    ASSERT_GT (rig.player.getAudio().getCyclePosition(), 0.0);

    rig.toMain();
    EXPECT_GT ((double) rig.clipPlayer->playheadBeats.getValue(), 0.0);
    EXPECT_EQ ((int) rig.clipPlayer->hostPlayState.getValue(), 0);
    EXPECT_EQ ((double) rig.clipPlayer->hostBpm.getValue(), 120.0);

    // Takes the path of a position reported by the audio half. If that were sent back as a rewind,
    // a report of zero would restart the sequence while it plays.
    rig.player.getMain().onPlayheadBeats (0.0);
    rig.toAudio();
    EXPECT_GT (rig.player.getAudio().getCyclePosition(), 0.0);

    // The same value written to the model from outside is a request, and this time it reaches the
    // audio half as a rewind.
    rig.clipPlayer->playheadBeats.setValue (0.0, nullptr);
    rig.toAudio();
    EXPECT_EQ (rig.player.getAudio().getCyclePosition(), 0.0);
}

TEST (SequencePlayerModel, ARecordedNoteJoinsTheModelWithTheSameOverlapEditAndUndoes)
{
    ModelRig rig;
    rig.addClipPlayer();
    auto& channel = rig.channel (1);
    channel.addNote (0, 0, 300, 1.0f, nullptr);   // cut before the new note
    channel.addNote (0, 240, 400, 1.0f, nullptr); // removed
    channel.addNote (0, 480, 700, 1.0f, nullptr); // kept
    rig.clip->record.setValue (true, nullptr);
    rig.toAudio();
    rig.renderBlocks (1); // the host's tempo, which the grid follows with host sync on
    rig.toMain();
    const auto before = ModelRig::modelEvents (channel);
    auto& undo = rig.application->getInstanceUndoManager();
    // Taken after the notes above were added, so that the difference later belongs to the
    // recording alone.
    const auto undoSteps = undo.getNumTransactions();

    juce::MidiBuffer incoming, passThrough;
    // Sample 6250 is tick 250, which goes to step 240 and fills ticks 240 to 479. Note 37 is pad
    // 1, the pad of the channel filled above.
    incoming.addEvent (juce::MidiMessage::noteOn (1, 37, (juce::uint8) 127), 25 * 250);
    ASSERT_TRUE (rig.player.getAudio().recordIncomingMidi (incoming, passThrough));
    rig.toMain();

    const auto id = Slot::firstRecordId;
    // The note cut to 239 keeps its ids 0 and 1, ids 2 and 3 are gone, and the recorded note
    // brings ids from the record range, which the model takes over so both sides agree.
    const auto expected = std::vector<std::pair<int, int>> { { 0, 0 }, { 1, 239 }, { id, 240 }, { id + 1, 479 }, { 4, 480 }, { 5, 700 } };
    EXPECT_EQ (ModelRig::modelEvents (channel), expected);
    EXPECT_EQ (rig.slotIdsAndTicks (1), expected);
    // Cutting, removing and adding form one undo step, so a single undo can bring back all three.
    ASSERT_EQ (undo.getNumTransactions(), undoSteps + 1);
    EXPECT_EQ (*undo.getUndoDescription(), "Add Note");

    // Main wrote the note itself: nothing goes back to the audio half, which has it already.
    rig.toAudio();
    EXPECT_EQ (rig.slotIdsAndTicks (1), expected);

    // Unlike the recorded note itself, its undo is news to the audio half, so it has to travel
    // through the queue.
    undo.undo();
    rig.toAudio();
    // The removed note comes back and the cut one gets its end back, in the model and the slot.
    EXPECT_EQ (ModelRig::modelEvents (channel), before);
    EXPECT_EQ (rig.slotIdsAndTicks (1), before);
}

TEST (SequencePlayerModel, ANoteRecordedOnAPadNoChannelPlaysStaysOutOfTheModel)
{
    ModelRig rig;
    rig.addClipPlayer();
    // Channel 3 was the one on pad 3; with target 20 no channel of the clip plays that pad any
    // more.
    rig.channel (3).target.setValue (20, nullptr);
    rig.clip->record.setValue (true, nullptr);
    rig.toAudio();
    rig.renderBlocks (1);

    juce::MidiBuffer incoming, passThrough;
    incoming.addEvent (juce::MidiMessage::noteOn (1, 39, (juce::uint8) 100), 0);
    rig.player.getAudio().recordIncomingMidi (incoming, passThrough);
    rig.toMain();

    for (auto* channel : rig.clip->getChannels())
        EXPECT_TRUE (channel->getNotes().empty());
    // The audio half recorded the note before the model was asked, so its on and off stay in the
    // slot. Here slot and model differ on purpose.
    EXPECT_EQ (rig.slotEvents (3).size(), 2u);
}

TEST (SequencePlayerModel, HostSyncFollowsTheWrapperType)
{
    struct Case
    {
        int wrapperType;
        bool available;
        bool expectedSetting;
        bool expectedSync;
    };

    // The setting and its effect are separate. As a standalone program the stored setting itself
    // is switched off; in a plugin without host sync it stays on, for later use elsewhere, while
    // the player runs unsynced.
    const Case cases[] = {
        { vst3WrapperType, true, true, true },
        { model::Application::standaloneWrapperType, false, false, false },
        { vst3WrapperType, false, true, false },
    };

    for (const auto& c : cases)
    {
        ModelRig rig (c.wrapperType, c.available);
        // Set before the clip player joins the tree, as a loaded setting would be, so the binding
        // has to deal with it on arrival.
        rig.clipPlayerNotYetAdded->hostBpmSync.setValue (true, nullptr);
        rig.addClipPlayer();

        EXPECT_EQ ((bool) rig.clipPlayer->hostBpmSync.getValue(), c.expectedSetting) << c.wrapperType;
        EXPECT_EQ (rig.player.getAudio().isHostSyncOn(), c.expectedSync) << c.wrapperType;
    }
}

TEST (SequencePlayerModel, ReadsTheHostSyncTypeSetting)
{
    struct Case
    {
        juce::var stored;
        int expected;
    };

    // Text counts only when it is a whole number in full: "01" is read as 1, while "1.0" and "x"
    // fall back to 0. A value stored as the number 1.0 does count as 1, and a negative or empty
    // one gives 0.
    const Case cases[] = {
        { "1", 1 }, { "01", 1 }, { "1.0", 0 }, { "x", 0 }, { "", 0 }, { "-1", 0 }, { 1, 1 }, { 1.0, 1 }, { juce::var(), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (engine::SequencePlayerBinding::readHostSyncType (c.stored), c.expected) << c.stored.toString();
}

TEST (SequencePlayerModel, LosingTheClipPlayerEmptiesTheSlotsAndUnbinds)
{
    ModelRig rig;
    rig.channel (0).addNote (0, 0, 100, 1.0f, nullptr);
    rig.channel (9).addNote (0, 0, 100, 1.0f, nullptr);
    rig.addClipPlayer();
    ASSERT_EQ (rig.slotEvents (9).size(), 2u);

    // Takes away the Application with the clip player inside it, so the binding has to notice the
    // loss of a parent and not just of the clip player.
    rig.root.removeGivenChildGroup (rig.application, nullptr);
    rig.toAudio();

    EXPECT_EQ (rig.binding->getClipPlayer(), nullptr);
    EXPECT_EQ (rig.player.getMain().getClipPlayer(), nullptr);
    // The slots are emptied through the queue too, which is why toAudio runs first.
    EXPECT_TRUE (rig.slotEvents (0).empty());
    EXPECT_TRUE (rig.slotEvents (9).empty());
}

TEST (SequencePlayerModel, TheLearnedMidiMessageAsksForANewSequence)
{
    ModelRig rig;
    rig.addClipPlayer();
    rig.clip->generateSequenceOption.setValue (12, nullptr); // random chaos
    auto* settings = rig.root.addChildGroup (std::make_unique<model::Settings>(), nullptr);
    // The status byte goes in the upper part and the data byte in the lower: 0x90 is a note-on on
    // channel 1 and 60 the note, 144 × 256 + 60 = 36924.
    settings->midiMapNewSequence.setValue (0x90 * 256 + 60, nullptr);

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    block.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 10);
    rig.manager.getMIDIMapper().processMidi (block);

    // The learned note is taken out of the block, while note 36 passes. Generating is left to the
    // message thread: the mapper adds one call to its queue and the model changes in toMain.
    EXPECT_EQ (block.getNumEvents(), 1);
    ASSERT_EQ (rig.manager.getAudioToMessageQueue().getNumReady(), 1);
    rig.toMain();
    rig.toAudio();

    int notes = 0;
    for (int i = 0; i < 16; ++i)
    {
        notes += (int) rig.channel (i).getNotes().size();
        // Two events for each note show that the new sequence also replaced what the slots held,
        // with nothing left over.
        EXPECT_EQ (rig.slotEvents (i).size(), 2 * rig.channel (i).getNotes().size());
    }
    EXPECT_GT (notes, 0);

    // Without the setting the mapping goes.
    rig.root.removeGivenChildGroup (settings, nullptr);
    block.clear();
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    rig.manager.getMIDIMapper().processMidi (block);
    // The same note now stays in the block, since no mapping claims it.
    EXPECT_EQ (block.getNumEvents(), 1);
}

TEST (SequencePlayerModel, EditsWhileTheAudioThreadPlaysEndWithTheSlotsMatchingTheModel)
{
    ModelRig rig;
    rig.addClipPlayer();
    rig.clipPlayer->playState.setValue (model::ClipPlayer::playing, nullptr);
    // With sync off the player keeps playing although the transport below never reports a playing
    // host.
    rig.clipPlayer->hostBpmSync.setValue (false, nullptr);
    rig.toAudio();

    std::atomic<bool> stop { false };
    std::thread audioThread ([&]
                             {
                                 TransportSnapshot transport;
                                 transport.blockLength = blockSize;
                                 juce::MidiBuffer incoming, passThrough;

                                 while (! stop.load())
                                 {
                                     // Queued edits are applied by the thread that also renders
                                     // and records, so slots do not change in the middle of a
                                     // block.
                                     rig.manager.processAudioThreadQueue();
                                     rig.player.getAudio().renderEvents (transport);
                                     rig.player.getAudio().recordIncomingMidi (incoming, passThrough);
                                 }
                             });

    // The fixed seed gives the same series of edits on each run; only the interleaving with the
    // audio thread varies.
    juce::Random random (7);
    for (int round = 0; round < 300; ++round)
    {
        auto& channel = rig.channel (random.nextInt (16));
        const auto notes = channel.getNotes();

        // Keeps a channel at five notes or fewer, so the rounds go on mixing additions with
        // removals. Start and end are drawn separately, so an end may come before its start.
        if (notes.size() > 4)
            channel.removeGivenChildGroup (notes[(size_t) random.nextInt ((int) notes.size())], nullptr);
        else
            channel.addNote (random.nextInt (4), random.nextInt (16) * 240, random.nextInt (16) * 240 + 240, random.nextFloat(), nullptr);

        if (const auto remaining = channel.getNotes(); ! remaining.empty())
            remaining.front()->velocity.setValue (random.nextFloat(), nullptr);

        rig.toMain();
        std::this_thread::yield();
    }

    stop = true;
    // The join comes before toAudio and the reads below, so this thread takes over the queue and
    // the slots only once the other has let go of them.
    audioThread.join();
    rig.toAudio();

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (rig.slotIdsAndTicks (i), ModelRig::modelEvents (rig.channel (i))) << i;
}

TEST (SequencePlayerModel, ChannelsSharingAPadKeepTheirNotesApartThoughTheirIdsMatch)
{
    ModelRig rig;
    rig.addClipPlayer();
    auto& first = rig.channel (0);
    auto& second = rig.channel (7);
    second.target.setValue (0, nullptr);
    auto* gone = first.addNote (0, 0, 100, 1.0f, nullptr);
    auto* kept = second.addNote (2, 480, 500, 1.0f, nullptr);
    // Confirms the clash the test depends on: both notes carry id 0, so an edit that went by slot
    // and id alone would hit both.
    ASSERT_EQ ((int) gone->uuid.getValue(), (int) kept->uuid.getValue());
    rig.toAudio();

    // Each edit of one channel's note leaves the other channel's note of the same id alone.
    gone->velocity.setValue (0.25, nullptr);
    first.rotateNotes (0.25f, 4.0f, 960, nullptr);
    first.removeGivenChildGroup (gone, nullptr);
    rig.toAudio();

    // What is left is the second channel's note at its own ticks and full velocity: 36 + 0 + 2 =
    // 38.
    EXPECT_EQ (rig.slotEvents (0), (std::vector<Event> { { 0, 480, 38, 127 }, { 1, 500, 38, 127 } }));

    rig.renderBlocks (1);
    rig.clipPlayer->hostBpmSync.setValue (false, nullptr);
    rig.clipPlayer->playState.setValue (model::ClipPlayer::playing, nullptr);
    rig.toAudio();

    std::vector<int> heard;
    TransportSnapshot transport;
    transport.blockLength = blockSize;
    // Forty blocks are 819.2 ticks, enough to pass tick 480 once and too few for a second pass.
    for (int block = 0; block < 40; ++block)
        for (const auto metadata : rig.player.getAudio().renderEvents (transport))
            if (metadata.getMessage().isNoteOn())
                heard.push_back (metadata.getMessage().getNoteNumber());

    EXPECT_EQ (heard, (std::vector<int> { 38 }));
}

TEST (SequencePlayerModel, ADenseClipReachesTheAudioSideWhole)
{
    constexpr int notesPerChannel = 300;
    ModelRig rig;

    // The last note ends at tick 299 × 24 + 12 = 7188, inside the eight beats or 7680 ticks of a
    // channel. Each slot gets 600 events.
    for (int i = 0; i < 16; ++i)
        for (int n = 0; n < notesPerChannel; ++n)
            rig.channel (i).addNote (0, n * 24, n * 24 + 12, 1.0f, nullptr);

    rig.addClipPlayer();

    std::int64_t dropped = 0;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (rig.slotIdsAndTicks (i), ModelRig::modelEvents (rig.channel (i))) << i;
        // Counts inserts a slot had to refuse, which names the cause should the lists above
        // differ.
        dropped += (std::int64_t) rig.player.getAudio().getSequenceData().getChannel (i)->getNumDroppedInserts();
    }
    EXPECT_EQ (dropped, 0);

    // Every note plays once in one pass of the channels' eight beats.
    rig.renderBlocks (1);
    rig.clipPlayer->hostBpmSync.setValue (false, nullptr);
    rig.clipPlayer->playState.setValue (model::ClipPlayer::playing, nullptr);
    rig.toAudio();

    int noteOns = 0;
    TransportSnapshot transport;
    transport.blockLength = blockSize;
    // 192000 samples / 512 = 375 blocks with nothing left over, so rendering ends exactly where
    // the channels would restart and no note is heard twice.
    const auto blocksForEightBeats = (int) (8 * rate / 2.0) / blockSize;
    for (int block = 0; block < blocksForEightBeats; ++block)
        for (const auto metadata : rig.player.getAudio().renderEvents (transport))
            noteOns += metadata.getMessage().isNoteOn() ? 1 : 0;

    EXPECT_EQ (noteOns, 16 * notesPerChannel);
}

TEST (SequencePlayerModel, EditsThatOverflowTheQueueAreSentAgainWhole)
{
    ModelRig rig;
    rig.addClipPlayer();

    // Far more calls than the queue holds, with no block draining it meanwhile.
    for (int i = 0; i < 16; ++i)
        for (int n = 0; n < 300; ++n)
            rig.channel (i).addNote (0, n * 24, n * 24 + 12, 1.0f, nullptr);
    // Comes after 4800 notes, when the queue is long since full, so a setting as well as notes has
    // to survive the overflow.
    rig.channel (3).lengthBeats.setValue (2.0, nullptr);

    const auto slotsMatchTheModel = [&rig]
    {
        // Each check first drains the queue, which makes room for whatever is sent again. The
        // slots may take several rounds to match.
        rig.toAudio();
        for (int i = 0; i < 16; ++i)
            if (rig.slotIdsAndTicks (i) != ModelRig::modelEvents (rig.channel (i)))
                return false;
        return rig.player.getAudio().getSequenceData().getChannel (3)->getLength() == 2.0;
    };

    // Waits in rounds rather than checking once, because the repeat is not sent within the edits
    // themselves.
    EXPECT_TRUE (quarn_test::pumpUntil (slotsMatchTheModel, 5000));
}
