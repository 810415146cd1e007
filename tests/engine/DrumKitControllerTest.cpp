/*
 * Checks the drum kit controller from pad files and mapped notes through to the sound on each
 * output bus. The fixture holds a kit model, a manager and a controller bound to the model's core,
 * and tests move work between the two sides by hand: drain runs what is queued for the audio side,
 * deliver what is queued for the message thread. A model change therefore shows in the audio half
 * after a drain, and a note's effect on the model after a deliver. One test runs a real audio
 * thread while the whole application is replaced.
 */
#include "audio/ControllerManager.h"
#include "engine/DrumKitController.h"
#include "engine/DrumKitEventController.h"
#include "engine/QuarnSampleController.h"
#include "engine/QuarnVoiceImpl.h"
#include "engine/RootNoteController.h"

#include <gtest/gtest.h>

#include "audio/AudioFileReaderFixtures.h"
#include "audio/LoaderPasses.h"
#include "engine/DrumKitFixtures.h"
#include "support/AllocationCounter.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// Each bus is stereo, so the output buffers have 32 channels and bus n uses channels 2n and 2n +
// 1.
constexpr int numBuses = 16;

/** A learned mapping as the settings store it: status * 256 + note. */
int mappedNote (int note) { return 0x90 * 256 + note; }

float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    return buffer.getMagnitude (channel, start, count);
}

class DrumKitControllerTest : public ::testing::Test
{
protected:
    // Runs before the members are destroyed, so the controller gives up its resources while its
    // manager and model still exist.
    ~DrumKitControllerTest() override { controller.releaseResources(); }

    // Calls from the message side, such as a new mask or a loaded sample, wait in a queue until
    // this runs them.
    void drain() { manager.processAudioThreadQueue(); }
    void deliver() { manager.processMessageThreadQueue(); }

    juce::File writeWav (const juce::String& name, float level = 0.5f)
    {
        // 24000 samples are half a second at 48000 Hz, nearly 47 blocks of 512, so a started voice
        // still sounds several blocks later.
        return audio_test_files::writeWav (folder.getChildFile (name), rate, 2, 24000, audio_test_files::constant (level));
    }

    /** Sets the pad's file and delivers the load by hand; true once the audio side has it. */
    bool loadPad (int pad, const juce::File& file)
    {
        auto* sample = model.pad (pad);
        sample->samplePath.setValue (file.getFullPathName(), nullptr);
        const auto settled = quarn_test::passUntil (manager.getSampleBufferLoader(), [sample]
        {
            const auto progress = static_cast<double> (sample->loadProgress.getValue());
            // A failed load reports -1.0 and counts as settled too; without it, the wait would go
            // on until passUntil gave up.
            return progress == 1.0 || progress == -1.0;
        });
        // The loaded sample reaches the sampler here, so a note sent right after loadPad returns
        // can play it.
        drain();
        return settled && static_cast<double> (sample->loadProgress.getValue()) == 1.0;
    }

    /** The loader keeps the rate; with the manager itself unprepared, the queue flushes run
        on this thread, since no audio thread runs here. */
    void prepare()
    {
        manager.prepareToPlay (blockSize, rate);
        manager.releaseResources();
        controller.prepareToPlay (blockSize, rate);
        // This goes before drain because a call delivered to the message thread, such as a reload,
        // can itself queue work for the audio side.
        deliver();
        drain();
    }

    void note (int noteNumber, int velocity = 100)
    {
        // Goes straight to the audio half, past the mapper and the block rendering. The cast picks
        // the overload that takes a velocity from 0 to 127; a plain int would be ambiguous with
        // the one that takes a float.
        controller.getAudio().handleMidiMessage (juce::MidiMessage::noteOn (1, noteNumber, (juce::uint8) velocity));
    }

    void noteOff (int noteNumber)
    {
        controller.getAudio().handleMidiMessage (juce::MidiMessage::noteOff (1, noteNumber));
    }

    /** Runs the mapper over one message, as block processing does first. */
    void mapperSees (const juce::MidiMessage& message)
    {
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        manager.getMIDIMapper().processMidi (midi);
        // The mapper takes mapped messages out of the buffer, so a message without a mapping fails
        // here.
        EXPECT_TRUE (midi.isEmpty());
    }

    // A voice's note is the pad index and not the MIDI note, so note 36 gives 0. Two voices of one
    // pad give one entry, and voices that the sampler lists as releasing are left out.
    std::set<int> voicePads() const
    {
        std::set<int> pads;
        for (auto* voice : sampler().getActiveVoices())
            pads.insert (voice->getNote());
        return pads;
    }

    audio::Sampler& sampler() const { return controller.getAudio().getSampler(); }

    juce::AudioBuffer<float> render (const juce::MidiBuffer& midi, int numSamples = blockSize)
    {
        // Cleared before rendering, so whatever the test then finds in a channel was put there by
        // the controller.
        juce::AudioBuffer<float> out (2 * numBuses, numSamples);
        out.clear();
        controller.renderBlock (out, midi, numSamples, nullptr);
        return out;
    }

    // Writes the mute and solo state of every pad, so nothing carries over from an earlier call. A
    // pad in soloed gets state 1, one in otherSolo gets 2 and the others 0.
    void setMasks (const std::set<int>& muted, const std::set<int>& soloed, const std::set<int>& otherSolo = {})
    {
        for (int pad = 0; pad < model::DrumKit::numPads; ++pad)
        {
            model.pad (pad)->mute.setValue (muted.count (pad) > 0, nullptr);
            model.pad (pad)->soloState.setValue (soloed.count (pad) > 0 ? 1 : (otherSolo.count (pad) > 0 ? 2 : 0), nullptr);
        }
        // The masks reach the audio half through its queue, so maskedPads would still show the old
        // ones without this.
        drain();
    }

    // Asks the audio half, whose masks decide whether a note sounds, and not the model.
    std::set<int> maskedPads() const
    {
        std::set<int> pads;
        for (int pad = 0; pad < model::DrumKit::numPads; ++pad)
            if (controller.getAudio().isPadMasked (pad))
                pads.insert (pad);
        return pads;
    }

    // The order of the members matters, as they are destroyed from the last to the first: the
    // binding goes before the controller, the controller before the model and manager, and the
    // folder with the audio files last.
    quarn_test::TemporaryFolder folder;
    audio::ControllerManager manager { juce::Thread::getCurrentThreadId(), false };
    quarn_test::KitModel model;
    // It is mutable so that const helpers such as sampler and maskedPads can reach its audio half.
    mutable engine::DrumKitController controller { manager };
    engine::DrumKitControllerBinding binding { controller, model.core };
};

// Expected mask while the kept pads are soloed: keeping pad 3 leaves 64 of the 65 pads masked.
std::set<int> allPadsBut (std::initializer_list<int> kept)
{
    std::set<int> pads;
    for (int pad = 0; pad < model::DrumKit::numPads; ++pad)
        pads.insert (pad);
    for (auto pad : kept)
        pads.erase (pad);
    return pads;
}
} // namespace

//==============================================================================
TEST_F (DrumKitControllerTest, BindingFollowsTheKitAndTheSettings)
{
    auto& main = controller.getMain();
    EXPECT_EQ (main.getDrumKit(), model.kit);
    EXPECT_EQ (main.getSettings(), model.settings);
    // Pads 0 to 63 can be played by notes 36 to 99; the 65th, pad 64, is reached by no note but
    // still has its own controller.
    EXPECT_EQ (main.getNumSampleControllers(), 65);
    EXPECT_NE (main.getSampleController (model.pad (64)), nullptr);

    // The stored number, 144 * 256 + 10 = 36874, holds status and note but no velocity, so the
    // velocity used for the key is arbitrary.
    const auto key = control_mapping::MIDIMapper::getMappingKey (juce::MidiMessage::noteOn (1, 10, (juce::uint8) 1));
    model.settings->newKitMidiNote.setValue (mappedNote (10), nullptr);
    EXPECT_TRUE (manager.getMIDIMapper().isMapped (key));

    // Without settings nothing is bound, and the commands are unmapped.
    auto settings = std::make_unique<model::Settings>();
    // The mapping is already in place when these settings join the core, so binding them has to
    // pick it up without a change being reported.
    settings->newKitMidiNote.setValue (mappedNote (10), nullptr);
    model.core.removeGivenChildGroup (model.settings, nullptr);
    EXPECT_EQ (main.getDrumKit(), nullptr);
    EXPECT_EQ (main.getNumSampleControllers(), 0);
    EXPECT_FALSE (manager.getMIDIMapper().isMapped (key));

    model.settings = model.core.addChildGroup (std::move (settings), nullptr);
    EXPECT_EQ (main.getDrumKit(), model.kit);
    EXPECT_EQ (main.getNumSampleControllers(), 65);
    EXPECT_TRUE (manager.getMIDIMapper().isMapped (key));

    // A stored -1 stands for no mapping.
    model.settings->newKitMidiNote.setValue (-1, nullptr);
    EXPECT_FALSE (manager.getMIDIMapper().isMapped (key));

    // The settings are still present here, so this shows that losing the kit alone is enough to
    // drop all the pad controllers.
    model.application->removeGivenChildGroup (model.kit, nullptr);
    EXPECT_EQ (main.getDrumKit(), nullptr);
    EXPECT_EQ (main.getNumSampleControllers(), 0);
}

// The rule behind the table: while any pad has solo state 1, every pad without it is masked and
// mute plays no part; otherwise exactly the muted pads are masked. With pads 3 and 4 muted and 3
// soloed, pad 3 plays and pad 4 is silent.
TEST_F (DrumKitControllerTest, MuteAndSoloMaskTable)
{
    const struct
    {
        const char* name;
        std::set<int> muted, soloed, otherSolo, masked;
    } cases[] = {
        { "nothing", {}, {}, {}, {} },
        { "muted pads", { 2, 64 }, {}, {}, { 2, 64 } },
        { "a solo masks every other pad", {}, { 3 }, {}, allPadsBut ({ 3 }) },
        { "a soloed pad plays even when muted", { 3, 4 }, { 3 }, {}, allPadsBut ({ 3 }) },
        { "two solos", { 7 }, { 3, 63 }, {}, allPadsBut ({ 3, 63 }) },
        { "solo states other than 1 do not solo", { 1 }, {}, { 4, 5 }, { 1 } },
        { "un-soloing restores the mute mask", { 2 }, {}, {}, { 2 } },
    };

    for (const auto& c : cases)
    {
        setMasks (c.muted, c.soloed, c.otherSolo);
        EXPECT_EQ (maskedPads(), c.masked) << c.name;
        // The main half keeps a mask of its own as a set of bits, which has to agree with what the
        // audio half received.
        EXPECT_EQ (controller.getMain().getMaskedPads().countNumberOfSetBits(), (int) c.masked.size()) << c.name;
    }

    // While a pad is soloed, muting another changes nothing on the audio side.
    setMasks ({}, { 3 });
    // Pad 1 is already masked by the solo on pad 3, so the resulting mask is the same and no call
    // is queued.
    model.pad (1)->mute.setValue (true, nullptr);
    EXPECT_EQ (manager.getMessageToAudioQueue().getNumReady(), 0);
}

TEST_F (DrumKitControllerTest, NotesPlayPadsZeroToSixtyThreeOnly)
{
    prepare();
    const auto file = writeWav ("hit.wav");
    for (auto pad : { 0, 1, 63 })
        ASSERT_TRUE (loadPad (pad, file));

    std::vector<int> played (65, 0);
    // Holds the callbacks registered below. It is declared after the counters they write to, so it
    // is destroyed first.
    data::CallbackHandles handles;
    for (int pad = 0; pad < 65; ++pad)
        model.pad (pad)->onPlayed.addToHandleList (handles, [&played, pad] { ++played[(size_t) pad]; }, nullptr);

    // The pad is the note minus 36: 36 gives 0 and 99 gives 63, while 35 and 100 fall just
    // outside. A notified value of -1 matches no pad, so every counter has to stay at zero.
    const struct { int note; std::set<int> voices; int notified; } cases[] = {
        { 35, {}, -1 }, { 36, { 0 }, 0 }, { 37, { 1 }, 1 }, { 99, { 63 }, 63 }, { 100, {}, -1 }, { 127, {}, -1 },
    };

    for (const auto& c : cases)
    {
        // Voices left from the previous case would otherwise show up in this case's set of pads.
        sampler().stopAllVoices();
        std::fill (played.begin(), played.end(), 0);
        note (c.note);
        // The notices travel through the message queue, so the counters change here and not when
        // the note is played.
        deliver();
        EXPECT_EQ (voicePads(), c.voices) << c.note;
        for (int pad = 0; pad < 65; ++pad)
            EXPECT_EQ (played[(size_t) pad], pad == c.notified ? 1 : 0) << "note " << c.note << " pad " << pad;
    }

    // Offline renders play without telling the views.
    manager.setNonRealtime (true);
    note (36);
    EXPECT_EQ (manager.getAudioToMessageQueue().getNumReady(), 0);
    manager.setNonRealtime (false);

    // Two notes of one pad start two voices; the pad's own choke lets the first one release.
    sampler().stopAllVoices();
    note (36);
    note (36);
    EXPECT_EQ (sampler().getActiveVoices().size(), 1u);
    EXPECT_EQ (sampler().getReleasingVoices().size(), 1u);
}

TEST_F (DrumKitControllerTest, VelocityZeroEndsTheNoteLikeANoteOff)
{
    prepare();
    ASSERT_TRUE (loadPad (0, writeWav ("gate.wav")));
    // With this response a note-off starts the voice's release, which is what the test observes;
    // drain carries the setting to the audio side.
    model.pad (0)->noteResponse.setValue (1, nullptr);
    drain();

    // A voice that a note-off has ended is still in the active list here, so the release has to be
    // read from its implementation.
    const auto releasing = [this]
    {
        const auto& voices = sampler().getActiveVoices();
        return voices.size() == 1 && dynamic_cast<engine::QuarnVoiceImpl*> (voices[0]->getImpl())->isReleaseActive();
    };

    // A note-on with velocity 0 is a note-off by MIDI convention, so both forms must have the same
    // effect.
    for (const auto& off : { juce::MidiMessage::noteOn (1, 36, (juce::uint8) 0), juce::MidiMessage::noteOff (1, 36) })
    {
        sampler().stopAllVoices();
        note (36);
        ASSERT_FALSE (releasing());
        // Note 37 belongs to pad 1, so ending it must leave the voice of pad 0 alone.
        noteOff (37);
        EXPECT_FALSE (releasing());
        controller.getAudio().handleMidiMessage (off);
        EXPECT_TRUE (releasing()) << off.getDescription();
    }
}

TEST_F (DrumKitControllerTest, AMaskedPadGivesANoticeButNoSound)
{
    prepare();
    ASSERT_TRUE (loadPad (0, writeWav ("masked.wav")));
    model.pad (0)->noteResponse.setValue (1, nullptr);
    int played = 0;
    data::CallbackHandles handles;
    model.pad (0)->onPlayed.addToHandleList (handles, [&played] { ++played; }, nullptr);

    // Started before the mask: the note-off no longer reaches it.
    note (36);
    // setMasks drains the queue, so the mask is in force before the note-off arrives.
    setMasks ({ 0 }, {});
    noteOff (36);
    ASSERT_EQ (sampler().getActiveVoices().size(), 1u);
    EXPECT_FALSE (dynamic_cast<engine::QuarnVoiceImpl*> (sampler().getActiveVoices()[0]->getImpl())->isReleaseActive());

    sampler().stopAllVoices();
    note (36);
    deliver();
    EXPECT_TRUE (sampler().getActiveVoices().empty());
    // Nothing was delivered before the call above, so the notice of the first, audible note
    // arrives together with that of the masked one: 1 + 1 = 2.
    EXPECT_EQ (played, 2);
}

TEST_F (DrumKitControllerTest, RandomiseAndLockModesFollowTheirMappedNotes)
{
    prepare();
    ASSERT_TRUE (loadPad (5, writeWav ("mode.wav")));
    // Notes 10 and 11 lie below 36, so the two mode switches do not share a note with any pad.
    model.settings->randomizeDrumMidiNote.setValue (mappedNote (10), nullptr);
    model.settings->lockDrumMidiNote.setValue (mappedNote (11), nullptr);
    auto& audio = controller.getAudio();
    auto& undo = model.application->getInstanceUndoManager();

    // Randomise mode: no sound, one request per note-on; nothing to draw from without a map.
    mapperSees (juce::MidiMessage::noteOn (1, 10, (juce::uint8) 100));
    ASSERT_TRUE (audio.isRandomizeSingleDrumMode());
    // Taken after the mode was switched on, so that anything the switch itself queued is not
    // counted as a request.
    const auto pending = manager.getAudioToMessageQueue().getNumReady();
    // Notes 41 and 42 are pads 5 and 6; pad 6 has no file, yet it makes a request as well.
    note (41);
    note (42);
    EXPECT_EQ (manager.getAudioToMessageQueue().getNumReady(), pending + 2);
    EXPECT_TRUE (sampler().getActiveVoices().empty());
    deliver();
    EXPECT_EQ (undo.getNumTransactions(), 0);

    // Randomise wins while both are held.
    mapperSees (juce::MidiMessage::noteOn (1, 11, (juce::uint8) 100));
    note (41);
    deliver();
    // Both modes are on at this point, so an unchanged lock shows that the note went to randomise.
    EXPECT_FALSE (static_cast<bool> (model.pad (5)->isLockedFromRandom.getValue()));

    // The note-off of a mapped note ends its mode. Lock mode was switched on while randomise was
    // held, and it takes over without a new note-on.
    mapperSees (juce::MidiMessage::noteOff (1, 10));
    EXPECT_FALSE (audio.isRandomizeSingleDrumMode());
    ASSERT_TRUE (audio.isLockSingleDrumMode());

    // Lock mode: each note-on flips the pad's lock as its own undo step.
    note (41);
    deliver();
    EXPECT_TRUE (static_cast<bool> (model.pad (5)->isLockedFromRandom.getValue()));
    ASSERT_NE (undo.getUndoDescription(), nullptr);
    // The description counts drums from one, so pad 5 appears as drum 6.
    EXPECT_EQ (*undo.getUndoDescription(), "Toggle lock on drum 6");
    note (41);
    deliver();
    EXPECT_FALSE (static_cast<bool> (model.pad (5)->isLockedFromRandom.getValue()));
    // Locking and unlocking are two separate steps; they are not merged into one or cancelled out.
    EXPECT_EQ (undo.getNumTransactions(), 2);
    EXPECT_TRUE (sampler().getActiveVoices().empty());

    mapperSees (juce::MidiMessage::noteOff (1, 11));
    EXPECT_FALSE (audio.isLockSingleDrumMode());
    note (41);
    // With both modes off, the same note plays its pad again.
    EXPECT_EQ (voicePads(), std::set<int> { 5 });
}

TEST_F (DrumKitControllerTest, KitCommandsRunOnTheMessageThread)
{
    model.settings->newKitMidiNote.setValue (mappedNote (20), nullptr);
    model.settings->clearAllMidiNote.setValue (mappedNote (21), nullptr);
    model.kit->name.setValue ("My kit", nullptr);
    model.pad (0)->sampleCategory.setValue ("kick", nullptr);
    model.pad (64)->sampleCategory.setValue ("snare", nullptr);
    auto& undo = model.application->getInstanceUndoManager();
    // The edits above may have left transactions behind, so the new-kit command is judged by
    // whether this count changes.
    const auto steps = undo.getNumTransactions();

    // No map library yet: a new kit changes nothing.
    mapperSees (juce::MidiMessage::noteOn (1, 20, (juce::uint8) 100));
    deliver();
    EXPECT_EQ (undo.getNumTransactions(), steps);
    EXPECT_EQ (model.kit->name.getValue().toString(), "My kit");

    mapperSees (juce::MidiMessage::noteOn (1, 21, (juce::uint8) 100));
    // The mapper has just queued the command; the kit must not change until the message thread
    // runs it.
    EXPECT_EQ (model.kit->name.getValue().toString(), "My kit");
    deliver();
    EXPECT_EQ (model.kit->name.getValue().toString(), "");
    EXPECT_EQ (model.pad (0)->sampleCategory.getValue().toString(), "");
    // Clearing covers the pads of the kit but leaves pad 64 as it was.
    EXPECT_EQ (model.pad (64)->sampleCategory.getValue().toString(), "snare");
    ASSERT_NE (undo.getUndoDescription(), nullptr);
    EXPECT_EQ (*undo.getUndoDescription(), "Clear all drums");

    // The name and the pad's category come back together, so the whole clearing is a single undo
    // step.
    undo.undo();
    EXPECT_EQ (model.kit->name.getValue().toString(), "My kit");
    EXPECT_EQ (model.pad (0)->sampleCategory.getValue().toString(), "kick");
}

TEST_F (DrumKitControllerTest, RenderingIsSampleAccurateAndStaysInsideTheBlock)
{
    prepare();
    ASSERT_TRUE (loadPad (0, writeWav ("accurate.wav")));

    juce::MidiBuffer midi;
    // The voice has to start within the block, at sample 100: samples 0 to 99 stay exactly zero
    // and the sound lies in 100 to 511.
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 100);
    const auto out = render (midi);
    EXPECT_EQ (peak (out, 0, 0, 100), 0.0f);
    EXPECT_GT (peak (out, 0, 100, blockSize - 100), 0.0f);

    // Events at or past the end play at the block's last sample; nothing is written beyond it.
    sampler().stopAllVoices();
    juce::MidiBuffer late;
    // Position 712 in a block of 512 is moved to 511, so the note is played and not lost.
    late.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), blockSize + 200);
    // Twice as long as the block, so that a write past sample 511 lands in memory the test can
    // inspect.
    juce::AudioBuffer<float> wide (2 * numBuses, 2 * blockSize);
    wide.clear();
    controller.renderBlock (wide, late, blockSize, nullptr);
    EXPECT_EQ (sampler().getActiveVoices().size(), 1u);
    // Covers samples 0 to 510; the last sample is left out because the moved note starts there.
    EXPECT_EQ (peak (wide, 0, 0, blockSize - 1), 0.0f);
    for (int channel = 0; channel < wide.getNumChannels(); ++channel)
        EXPECT_EQ (peak (wide, channel, blockSize, blockSize), 0.0f) << channel;

    // A region reaching past the buffer is cut at its end.
    juce::AudioBuffer<float> small (2 * numBuses, 64);
    small.clear();
    // The voice of the late note is still active, so these calls need no new note. Starting at 32
    // in a buffer of 64, the 1000 samples asked for are cut to 32.
    controller.process ({ &small, 32, 1000 }, nullptr);
    // This region starts beyond the buffer's end, so nothing of it is left to render.
    controller.process ({ &small, 500, 10 }, nullptr);
    EXPECT_GT (peak (small, 0, 32, 32), 0.0f);
}

TEST_F (DrumKitControllerTest, PadFileInAndSoundOutOnThePadsBus)
{
    engine::RootNoteController rootNotes { manager, model.core };
    // Output 3 counts from zero and has two channels, so the pad should sound on channels 6 and 7.
    model.pad (0)->audioOutputChannel.setValue (3, nullptr);
    prepare();
    ASSERT_TRUE (loadPad (0, writeWav ("kick.wav", 0.8f)));
    ASSERT_NE (model.pad (0)->loadedBuffer, nullptr);
    EXPECT_EQ (sampler().getNumSamples(), 1);

    juce::MidiBuffer midi;
    // Space for the events is reserved before the counting begins, as is the output buffer, so
    // that what is counted comes from processing the block.
    midi.ensureSize (256);
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 64);
    juce::AudioBuffer<float> out (2 * numBuses, blockSize);
    out.clear();

    // Starts at a value that the check below would reject, so zero can come just from the counter.
    long allocations = -1;
    {
        quarn_test::ScopedAllocationCount counter;
        manager.processAudioThreadQueue();
        // Incoming notes are translated before the kit renders them, the order that playBlock
        // follows too.
        rootNotes.getAudio().translateIncoming (midi);
        controller.renderBlock (out, midi, blockSize, nullptr);
        allocations = counter.stop();
    }
    EXPECT_EQ (allocations, 0);

    for (int channel = 0; channel < out.getNumChannels(); ++channel)
    {
        const auto onPadsBus = channel == 6 || channel == 7;
        // Every channel is silent before the note at sample 64, including the two that sound
        // afterwards.
        EXPECT_EQ (peak (out, channel, 0, 64), 0.0f) << channel;
        EXPECT_EQ (peak (out, channel, 64, blockSize - 64) > 0.0f, onPadsBus) << channel;
    }
}

TEST_F (DrumKitControllerTest, ReplacingTheApplicationWhileNotesPlayReleasesTheOldKit)
{
    engine::RootNoteController rootNotes { manager, model.core };
    engine::DrumKitEventControllerMain padPresses { manager, model.core };
    prepare();
    const auto file = writeWav ("replace.wav");

    // One block in processing order: queued calls, note translation, note-offs of pad presses,
    // rendering, and then the notices to the message thread. Calls queued by a replacement thus
    // take effect before the next notes play.
    const auto playBlock = [&]
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 10);
        midi.addEvent (juce::MidiMessage::noteOn (1, 37, (juce::uint8) 100), 20);
        drain();
        rootNotes.getAudio().translateIncoming (midi);
        padPresses.getAudio().renderNoteOffs (blockSize, midi);
        const auto out = render (midi);
        deliver();
        return out.getMagnitude (0, blockSize);
    };

    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (loadPad (0, file)) << round;
        ASSERT_TRUE (loadPad (1, file)) << round;
        // Pad 2 has no file, so this press adds no sample to the sampler, but the press controller
        // has one to deal with when the application is replaced.
        model.pad (2)->onTriggerRequested.call (nullptr);
        EXPECT_GT (playBlock(), 0.0f) << round;
        EXPECT_EQ (sampler().getNumSamples(), 2) << round;

        // The last round stops before another replacement, so the test ends with a loaded kit that
        // has just played.
        if (round == 2)
            break;

        model.replaceApplication();
        EXPECT_EQ (controller.getMain().getDrumKit(), model.kit);
        EXPECT_EQ (controller.getMain().getNumSampleControllers(), 65);
        EXPECT_EQ (rootNotes.getMain().getDrumKit(), model.kit);
        // Each controller has to let go of the old kit's 65 samples and follow the new ones; a
        // total above 65 would mean old ones were kept.
        EXPECT_EQ (padPresses.getNumFollowedSamples(), 65);

        // The old kit's engine samples have left the sampler; its sounding voices ring on.
        drain();
        EXPECT_EQ (sampler().getNumSamples(), 0) << round;
        EXPECT_TRUE (sampler().isPlaying());
        // The new kit has no files yet, so these blocks run its notes on empty pads while voices
        // of the old kit are still sounding.
        for (int block = 0; block < 4; ++block)
            playBlock();
    }
}

TEST_F (DrumKitControllerTest, ReplacingTheApplicationTwiceWhileAnAudioThreadPlays)
{
    engine::RootNoteController rootNotes { manager, model.core };
    engine::DrumKitEventControllerMain padPresses { manager, model.core };
    manager.prepareToPlay (blockSize, rate);
    controller.prepareToPlay (blockSize, rate);
    const auto file = writeWav ("threaded.wav");

    std::atomic<bool> stop { false };
    // The audio thread publishes the sampler's count here, so the test thread can wait on it
    // without touching the sampler while it plays.
    std::atomic<int> samplesInSampler { 0 };
    std::atomic<int> blocks { 0 };
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> out (2 * numBuses, blockSize);
        juce::MidiBuffer midi;
        while (! stop)
        {
            out.clear();
            midi.clear();
            // Takes notes 36, 37 and 38 in turn and moves the position by one each block, so notes
            // keep starting during loads and replacements.
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + blocks % 3, (juce::uint8) 100), blocks % blockSize);
            manager.processAudioThreadQueue();
            rootNotes.getAudio().translateIncoming (midi);
            padPresses.getAudio().renderNoteOffs (blockSize, midi);
            controller.renderBlock (out, midi, blockSize, nullptr);
            samplesInSampler = sampler().getNumSamples();
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    const auto loadPadsAndPlay = [&]
    {
        for (auto pad : { 0, 1, 2 })
            model.pad (pad)->samplePath.setValue (file.getFullPathName(), nullptr);
        model.pad (1)->onTriggerRequested.call (nullptr);
        EXPECT_TRUE (quarn_test::passUntil (manager.getSampleBufferLoader(), [&]
        {
            // Handles the played notices that the audio thread keeps sending while the loads are
            // still under way.
            manager.processMessageThreadQueue();
            // Three is reached once the new pads are in and the samples of the replaced kit are
            // out.
            return samplesInSampler == 3;
        }));
        // Twenty more blocks give the new samples time to be played before the next replacement.
        const auto target = blocks + 20;
        EXPECT_TRUE (quarn_test::waitFor ([&] { return blocks > target; }));
    };

    loadPadsAndPlay();
    for (int round = 0; round < 2; ++round)
    {
        model.replaceApplication();
        EXPECT_EQ (controller.getMain().getNumSampleControllers(), 65);
        EXPECT_EQ (padPresses.getNumFollowedSamples(), 65);
        loadPadsAndPlay();
    }

    stop = true;
    // The thread has to end before the resources are released below, because it renders with them
    // in every block.
    audioThread.join();
    manager.processMessageThreadQueue();
    manager.releaseResources();
}

TEST_F (DrumKitControllerTest, ANewSampleRateReloadsEveryPad)
{
    prepare();
    ASSERT_TRUE (loadPad (0, writeWav ("reload.wav")));
    auto& toMessage = manager.getAudioToMessageQueue();
    std::vector<double> progress;
    data::CallbackHandles handles;
    const char observer = 0;
    model.pad (0)->loadProgress.addCallback (handles, [&] (juce::var& v) { progress.push_back (v); }, &observer);
    // Drops whatever was recorded up to here, so the first entry checked at the end belongs to the
    // reload.
    progress.clear();

    // Releasing and preparing again at the same rate must not cost a reload, so nothing may be
    // queued.
    controller.releaseResources();
    controller.prepareToPlay (blockSize, rate);
    EXPECT_EQ (toMessage.getNumReady(), 0);

    // As the processor does: the manager (and its loader) learn the new rate first.
    manager.prepareToPlay (blockSize, 44100.0);
    manager.releaseResources();
    controller.prepareToPlay (blockSize, 44100.0);
    EXPECT_EQ (toMessage.getNumReady(), 1);
    deliver();
    ASSERT_TRUE (quarn_test::passUntil (manager.getSampleBufferLoader(), [&] { return ! progress.empty() && progress.back() == 1.0; }));
    // A reload starts again from 0.0 and ends at 1.0, so the pad really was loaded anew and did
    // not just keep its finished state.
    EXPECT_EQ (progress.front(), 0.0);
}
