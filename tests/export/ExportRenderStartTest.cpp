/*
 * Drives MIDI and audio renders through ExportSequenceModel and checks what a caller can see on
 * it: the render state, the held thread, the rendered files and the error text. Two tests without
 * a fixture pin how a channel selection is written and read as base-two text. The fixture tests
 * start a render, pump messages until its end has been handled, and then read the results. State
 * and thread are watched separately, because a settings change during a render resets the state
 * while the thread is still held.
 */
#include <gtest/gtest.h>

#include "export/AudioRenderThread.h"
#include "export/MidiRenderThread.h"
#include "model/DrumKit.h"
#include "model/ExportPathConfigModel.h"
#include "export/ExportSequenceModel.h"
#include "model/Sample.h"
#include "model/SequenceFixtures.h"
#include "support/TestHelpers.h"
#include "support/WavFiles.h"

using model::ExportPathConfigModel;
using model::ExportSequenceModel;

namespace
{
constexpr int beatTicks = 960;

/** An export model over a 16-channel sequence whose channels 0, 1 and 3 play one note each on
    pads holding short samples, with the export folder inside a temporary folder. */
class ExportRenderStartTest : public ::testing::Test
{
protected:
    ExportRenderStartTest()
    {
        // The pads must exist before getPad below can hand out the three that receive a sample
        // path.
        for (int i = 0; i < model::DrumKit::numPads; ++i)
            kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);
        sequencer.clip->name.setValue ("Beat", nullptr);
        // With host sync off the tempo is the player's own 120, which the MIDI test expects to
        // find in the name Beat_120.mid.
        sequencer.player->hostBpmSync.setValue (false, nullptr);
        sequencer.player->bpm.setValue (120.0, nullptr);
        for (const auto pad : { 0, 1, 3 })
        {
            const auto file = quarn_test::writeLevelWav (temp.getChildFile ("pad" + juce::String (pad) + ".wav"), 0.5f, 4800, 48000.0);
            kit.getPad (pad)->samplePath.setValue (file.getFullPathName(), nullptr);
            // The notes start at ticks 0, 960 and 2880, which are beats 0, 1 and 3, and last 240
            // ticks, a quarter of a beat.
            sequencer.channel (pad)->addNote (0, pad * beatTicks, pad * beatTicks + 240, 1.0f, nullptr);
        }
        // The folder is only named here, not created, so the MIDI test can check that starting a
        // render makes it.
        exportModel.exportFolder.setValue (folder().getFullPathName(), nullptr);
        // The rightmost digit stands for channel 0, so 1011 selects channels 0, 1 and 3, the ones
        // that hold notes.
        exportModel.channelsToRender.setValue ("0000000000001011", nullptr);
    }

    juce::File folder() const { return temp.getChildFile ("content/Internal/Exported"); }

    void startMidi() { exportModel.startMidiRender (*sequencer.clip, nullptr, ExportPathConfigModel::defaultMixdownTemplate, &sender); }
    void startAudio() { exportModel.startAudioRender (kit, *sequencer.clip, nullptr, ExportPathConfigModel::defaultMixdownTemplate, &sender); }

    // Pumps messages until the given state is no longer rendering. With threadGone set it also
    // waits until both thread pointers are null, since the state alone can leave rendering early
    // when a setting changes. Returns false if the limit passes first, so callers assert on it
    // before reading results.
    bool waitForEnd (data::DataValue& state, bool threadGone)
    {
        return quarn_test::pumpUntil ([&]
                                      {
                                          const auto running = exportModel.midiRenderThread != nullptr || exportModel.audioRenderThread != nullptr;
                                          return ExportSequenceModel::readEnum (state.getValue(), 3) != ExportSequenceModel::rendering
                                                 && (! threadGone || ! running);
                                      },
                                      20000);
    }

    // Only the address is passed on; the value is not read here.
    const char sender = 0;
    quarn_test::TemporaryFolder temp;
    model::DrumKit kit;
    sequence_fixtures::LiveSequencer sequencer;
    // Declared last and so destroyed first, while the clip, the kit and the temporary folder that
    // its renders were given still exist.
    ExportSequenceModel exportModel;
};
} // namespace

TEST (ExportChannelSelection, SkippedChannelsArePositionsWhoseBitIsClear)
{
    sequence_fixtures::LiveSequencer sequencer (4);
    // Position 2 plays pad 5: its own bit decides, for MIDI and audio alike.
    sequencer.channel (2)->target.setValue (5, nullptr);

    // Digits are read from the right: 101 sets bits 0 and 2, so positions 1 and 3 are skipped.
    // Text that is empty or not binary selects nothing, and digits beyond the four channels have
    // no effect. The 100 row tells position from pad: if pad 5's bit decided, position 2 would be
    // skipped too.
    const struct
    {
        const char* selection;
        std::vector<std::uint64_t> skipped;
    } cases[] = {
        { "", { 0, 1, 2, 3 } },
        { "0000000000000000", { 0, 1, 2, 3 } },
        { "0000000000000101", { 1, 3 } },
        { "0000000000000100", { 0, 1, 3 } },
        { "1111111111111111", {} },
        { "11111111111111111111", {} },
        { "not binary", { 0, 1, 2, 3 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ExportSequenceModel::getSkippedChannels (*sequencer.clip, c.selection), c.skipped) << c.selection;
}

TEST (ExportChannelSelection, TextIsBaseTwoWithAtLeastSixteenDigits)
{
    juce::BigInteger bits;
    EXPECT_EQ (ExportSequenceModel::formatChannelSelection (bits), "0000000000000000");
    bits.setBit (0);
    bits.setBit (2);
    EXPECT_EQ (ExportSequenceModel::formatChannelSelection (bits), "0000000000000101");
    bits.clear();
    // Bit 15 is the leftmost of the sixteen digits, so here no padding is added; the last check
    // reads the same text back to bit 15.
    bits.setBit (15);
    EXPECT_EQ (ExportSequenceModel::formatChannelSelection (bits), "1000000000000000");
    EXPECT_EQ (ExportSequenceModel::parseChannelSelection ("1000000000000000").getHighestBit(), 15);
}

TEST_F (ExportRenderStartTest, AFolderThatIsEmptyRelativeOrCannotBeMadeStartsNothing)
{
    // A plain file cannot hold a subfolder, so creating blocker/sub has to fail.
    const auto blocker = temp.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    for (const auto& path : { juce::String(), juce::String ("relative/folder"), blocker.getChildFile ("sub").getFullPathName() })
    {
        exportModel.exportFolder.setValue (path, nullptr);
        startMidi();
        startAudio();
        EXPECT_EQ (exportModel.midiRenderThread, nullptr) << path;
        EXPECT_EQ (exportModel.audioRenderThread, nullptr) << path;
        EXPECT_EQ (exportModel.getMidiRenderState(), ExportSequenceModel::notRendered);
        EXPECT_EQ (exportModel.getAudioRenderState(), ExportSequenceModel::notRendered);
    }
}

TEST_F (ExportRenderStartTest, AMidiRenderMakesTheFolderRunsOnceAndOffersItsFile)
{
    // No messages are pumped before the next checks, so the folder, the thread and the rendering
    // state must be in place when the start call returns.
    startMidi();
    ASSERT_NE (exportModel.midiRenderThread, nullptr);
    EXPECT_TRUE (folder().isDirectory());
    EXPECT_EQ (exportModel.getMidiRenderState(), ExportSequenceModel::rendering);

    // Kept only to compare identity: a second start during a render must leave the same thread
    // object in place.
    const auto* first = exportModel.midiRenderThread.get();
    startMidi();
    EXPECT_EQ (exportModel.midiRenderThread.get(), first);

    ASSERT_TRUE (waitForEnd (exportModel.midiRenderState, true));
    EXPECT_EQ (exportModel.getMidiRenderState(), ExportSequenceModel::finished);
    ASSERT_EQ (exportModel.renderedMidiFiles.size(), 1);
    EXPECT_EQ (juce::File (exportModel.renderedMidiFiles[0]).getFileName(), "Beat_120.mid");
    EXPECT_TRUE (juce::File (exportModel.renderedMidiFiles[0]).existsAsFile());
    EXPECT_TRUE (exportModel.midiRenderError.isEmpty());

    // Finished: the press is ignored until a setting changes.
    startMidi();
    EXPECT_EQ (exportModel.midiRenderThread, nullptr);
    // Shuffle is on by default, so writing false is a real change and takes the finished state
    // back to notRendered.
    exportModel.midiRenderShuffle.setValue (false, nullptr);
    EXPECT_EQ (exportModel.getMidiRenderState(), ExportSequenceModel::notRendered);
}

TEST_F (ExportRenderStartTest, AnAudioRenderWritesAWavAndAFailureComesBackWithItsReason)
{
    startAudio();
    ASSERT_TRUE (waitForEnd (exportModel.audioRenderState, true));
    EXPECT_EQ (exportModel.getAudioRenderState(), ExportSequenceModel::finished);
    ASSERT_EQ (exportModel.renderedAudioFiles.size(), 1);
    const auto wav = quarn_test::readWav (juce::File (exportModel.renderedAudioFiles[0]));
    EXPECT_GT (wav.getNumSamples(), 0);
    // A magnitude above zero shows that the pad samples reached the file, which a length check
    // alone would not.
    EXPECT_GT (wav.getMagnitude (0, wav.getNumSamples()), 0.0f);

    // Every channel left out: the render fails, and the state goes back to Render.
    exportModel.channelsToRender.setValue ("0000000000000000", nullptr);
    // This start is accepted because changing channelsToRender has just reset the finished state.
    // The failed render must also clear the file list left by the first one.
    startAudio();
    ASSERT_TRUE (waitForEnd (exportModel.audioRenderState, true));
    EXPECT_EQ (exportModel.getAudioRenderState(), ExportSequenceModel::notRendered);
    EXPECT_TRUE (exportModel.renderedAudioFiles.isEmpty());
    EXPECT_EQ (exportModel.audioRenderError, "All sequence channels are muted. Nothing to export.");
}

TEST_F (ExportRenderStartTest, ARenderWhoseSettingsChangedMeanwhileOffersNoFiles)
{
    startAudio();
    ASSERT_NE (exportModel.audioRenderThread, nullptr);
    // The change comes before any messages are pumped, so the render is still marked as running
    // when the state is reset.
    exportModel.audioNormalize.setValue (true, nullptr);
    EXPECT_EQ (exportModel.getAudioRenderState(), ExportSequenceModel::notRendered);

    // The thread is still held, so a press does nothing until it ends.
    const auto* running = exportModel.audioRenderThread.get();
    startAudio();
    EXPECT_EQ (exportModel.audioRenderThread.get(), running);

    // The state already reads notRendered, so only the thread pointer can tell that the render has
    // ended. The checks after it show that the late end neither sets finished nor lists files.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return exportModel.audioRenderThread == nullptr; }, 20000));
    EXPECT_EQ (exportModel.getAudioRenderState(), ExportSequenceModel::notRendered);
    EXPECT_TRUE (exportModel.renderedAudioFiles.isEmpty());
}

TEST_F (ExportRenderStartTest, AModelDestroyedDuringARenderIgnoresItsEnd)
{
    auto doomed = std::make_unique<ExportSequenceModel>();
    doomed->exportFolder.setValue (folder().getFullPathName(), nullptr);
    // The short form selects the same channels as the fixture's sixteen digits, since leading
    // zeros carry no bits.
    doomed->channelsToRender.setValue ("1011", nullptr);
    doomed->startMidiRender (*sequencer.clip, nullptr, ExportPathConfigModel::defaultMixdownTemplate, &sender);
    ASSERT_NE (doomed->midiRenderThread, nullptr);
    // Destroys the model while it still holds its render thread; the clip belongs to the fixture
    // and lives on.
    doomed.reset();
    // Gives an end notice still in the queue time to arrive after the model is gone. There is no
    // result to compare: the test passes if handling it does not crash.
    quarn_test::pumpMessages (400);
    SUCCEED();
}
