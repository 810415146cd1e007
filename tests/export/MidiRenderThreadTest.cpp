/*
 * Runs MidiRenderThread on a small clip and reads the written files back to compare notes, track
 * names and lengths. A test builds settings, passes them to run, which starts the thread and pumps
 * messages until its callback has delivered a result and file list, and then parses the files with
 * notesIn and endOfTrackIn. The tests cover mixdown and stems, file naming, note translation,
 * shuffle and failures. The last test checks the atomic file writer on its own.
 */
#include <gtest/gtest.h>

#include "export/ExportFiles.h"
#include "export/MidiRenderThread.h"
#include "model/ExportPathConfigModel.h"
#include "model/Note.h"
#include "model/SequenceFixtures.h"
#include "support/TestHelpers.h"

#include <juce_audio_basics/juce_audio_basics.h>

using model::ExportPathConfigModel;
using export_::MidiRenderSettings;
using export_::MidiRenderThread;

namespace
{
// A note-on as read from a file. Ticks are compared exactly, so expected values must be the
// precise tick positions.
struct Played
{
    int note;
    int velocity;
    double tick;
    bool operator== (const Played&) const = default;
};

// GoogleTest uses this to print readable notes when a comparison fails.
std::ostream& operator<< (std::ostream& os, const Played& p)
{
    return os << "{" << p.note << ", " << p.velocity << ", " << p.tick << "}";
}

class MidiRenderThreadTest : public ::testing::Test
{
protected:
    MidiRenderThreadTest()
    {
        sequencer.clip->name.setValue ("Beat", nullptr);
        sequencer.player->hostBpmSync.setValue (false, nullptr);
        sequencer.player->bpm.setValue (120.0, nullptr);
        // The velocities 0.5, 1.0 and 0.25 come back from the file as 64, 127 and 32, that is,
        // multiplied by 127 and rounded.
        addNote (0, 0, 0.5);
        addNote (2, 960, 1.0);
        addNote (5, 1920, 0.25);
        sequencer.channel (0)->targetCategory.setValue ("kick", nullptr);
        sequencer.channel (2)->targetCategory.setValue ("snare", nullptr);
        sequencer.channel (5)->targetCategory.setValue ("clap", nullptr);
    }

    void addNote (int channel, int start, double velocity)
    {
        auto note = std::make_unique<model::Note>();
        note->start.setValue (start, nullptr);
        note->end.setValue (start + 240, nullptr);
        note->velocity.setValue (velocity, nullptr);
        sequencer.channel (channel)->addChildGroup (std::move (note), nullptr);
    }

    // Stems 0 asks for one mixdown file and 1 for a file per channel; other values are passed
    // through so that a test can provoke the error. An empty template selects the default that
    // fits the mode.
    MidiRenderSettings settings (std::uint8_t stems, juce::String pathTemplate = {})
    {
        MidiRenderSettings s;
        s.stems = stems;
        s.fileNameTemplate = pathTemplate.isNotEmpty() ? pathTemplate
                                                       : juce::String (stems == 1 ? ExportPathConfigModel::defaultStemsTemplate
                                                                                  : ExportPathConfigModel::defaultMixdownTemplate);
        return s;
    }

    struct Outcome
    {
        // Starts as a failure, so a render that does not report back in time cannot pass for a
        // success.
        juce::Result result = juce::Result::fail ("not run");
        juce::StringArray files;
    };

    // Renders into the fixture's temporary folder. The settings are taken by value because the
    // overload below moves from the object it is given.
    Outcome run (MidiRenderSettings s, std::vector<std::uint64_t> skipped = {})
    {
        return run (s, temp.get().getFullPathName(), skipped);
    }

    // Renders into the given folder and returns once the end has been reported. The settings are
    // moved into the thread, so the caller's object is used up afterwards.
    Outcome run (MidiRenderSettings& s, const juce::String& folder, const std::vector<std::uint64_t>& skipped)
    {
        Outcome outcome;
        bool done = false;
        auto thread = std::make_unique<MidiRenderThread> (*sequencer.clip, folder, skipped, std::move (s));
        thread->start ([&] (juce::Result r, const juce::StringArray& files)
                       {
                           outcome = { r, files };
                           done = true;
                           // The callback destroys the thread object that called it, so this comes
                           // last and nothing in the callback runs after the thread is gone.
                           thread.reset();
                       });
        EXPECT_TRUE (quarn_test::pumpUntil ([&] { return done; }));
        return outcome;
    }

    // Returns the note-ons of the tracks in file order, with times in ticks because the timestamps
    // are not converted to seconds. The two pointers are optional outputs; trackName stays as it
    // was if the file has no track name event.
    static std::vector<Played> notesIn (const juce::File& file, juce::String* trackName = nullptr, int* ppq = nullptr)
    {
        juce::MidiFile midi;
        juce::FileInputStream in (file);
        EXPECT_TRUE (midi.readFrom (in)) << file.getFullPathName();
        if (ppq != nullptr)
            *ppq = midi.getTimeFormat();

        std::vector<Played> played;
        for (int t = 0; t < midi.getNumTracks(); ++t)
            for (const auto* event : *midi.getTrack (t))
            {
                // By default isNoteOn is false for velocity 0, so note-offs written in that form
                // are not counted as notes.
                if (event->message.isNoteOn())
                    played.push_back ({ event->message.getNoteNumber(), event->message.getVelocity(), event->message.getTimeStamp() });
                if (trackName != nullptr && event->message.isTrackNameEvent())
                    *trackName = event->message.getTextFromTextMetaEvent();
            }
        return played;
    }

    // Returns the tick of the end-of-track event, or -1 if the file is unreadable, does not hold
    // exactly one track, has an empty track, or ends with some other event. No valid length is
    // negative, so the comparisons fail in those cases.
    static double endOfTrackIn (const juce::File& file)
    {
        juce::MidiFile midi;
        juce::FileInputStream in (file);
        if (! midi.readFrom (in) || midi.getNumTracks() != 1 || midi.getTrack (0)->getNumEvents() == 0)
            return -1.0;
        const auto& track = *midi.getTrack (0);
        const auto& last = track.getEventPointer (track.getNumEvents() - 1)->message;
        return last.isEndOfTrackMetaEvent() ? last.getTimeStamp() : -1.0;
    }

    quarn_test::TemporaryFolder temp;
    sequence_fixtures::LiveSequencer sequencer;
};

TEST_F (MidiRenderThreadTest, MixdownMatchesTheClipAndNeverOverwrites)
{
    const auto first = run (settings (0));
    ASSERT_TRUE (first.result.wasOk()) << first.result.getErrorMessage();
    ASSERT_EQ (first.files, juce::StringArray (temp.getChildFile ("Beat_120.mid").getFullPathName()));

    juce::String trackName;
    int ppq = 0;
    // Channels 0, 2 and 5 come out as notes 36, 38 and 41, the channel index plus 36.
    const std::vector<Played> expected { { 36, 64, 0.0 }, { 38, 127, 960.0 }, { 41, 32, 1920.0 } };
    EXPECT_EQ (notesIn (temp.getChildFile ("Beat_120.mid"), &trackName, &ppq), expected);
    EXPECT_EQ (trackName, "Beat");
    EXPECT_EQ (ppq, 960);
    // Eight beats of 960 ticks make 7680. The last note ends at tick 2160, so the length must come
    // from the clip and not from its notes.
    EXPECT_EQ (endOfTrackIn (temp.getChildFile ("Beat_120.mid")), 7680.0) << "an 8-beat clip ends at 8 beats";

    // The same render again has to pick a free name, and the first file must still hold the same
    // notes.
    const auto second = run (settings (0));
    ASSERT_TRUE (second.result.wasOk());
    EXPECT_EQ (second.files, juce::StringArray (temp.getChildFile ("Beat_120(2).mid").getFullPathName()));
    EXPECT_EQ (notesIn (temp.getChildFile ("Beat_120.mid")), expected);
}

TEST_F (MidiRenderThreadTest, StemsHoldOneChannelEachInAFreshFolder)
{
    // Leaves channels 0, 2 and 5, the ones with notes, by skipping the other thirteen.
    std::vector<std::uint64_t> skipped;
    for (std::uint64_t i = 0; i < 16; ++i)
        if (i != 0 && i != 2 && i != 5)
            skipped.push_back (i);

    // Takes the second folder name in advance. The first render still gets the free plain name,
    // and the second has to pass over (2) and use (3).
    ASSERT_TRUE (temp.getChildFile ("Beat_Stems_(2)").createDirectory().wasOk());
    const auto first = run (settings (1), skipped);
    ASSERT_TRUE (first.result.wasOk()) << first.result.getErrorMessage();

    const auto stems = temp.getChildFile ("Beat_Stems");
    // File names count channels from 1, so channels 0, 2 and 5 become 01, 03 and 06.
    EXPECT_EQ (first.files, juce::StringArray (stems.getChildFile ("Beat_01_kick_120.mid").getFullPathName(),
                                                 stems.getChildFile ("Beat_03_snare_120.mid").getFullPathName(),
                                                 stems.getChildFile ("Beat_06_clap_120.mid").getFullPathName()));
    juce::String trackName;
    // The note keeps its clip position of 960 instead of moving to the start; with the full clip
    // length checked below, stems stay aligned when placed side by side.
    EXPECT_EQ (notesIn (stems.getChildFile ("Beat_03_snare_120.mid"), &trackName), (std::vector<Played> { { 38, 127, 960.0 } }));
    EXPECT_EQ (trackName, "Beat snare");
    EXPECT_EQ (endOfTrackIn (stems.getChildFile ("Beat_03_snare_120.mid")), 7680.0);

    const auto second = run (settings (1), skipped);
    ASSERT_TRUE (second.result.wasOk());
    EXPECT_TRUE (second.files[0].startsWith (temp.getChildFile ("Beat_Stems_(3)").getFullPathName()));
    // Still three files, so the second render added nothing to the first folder.
    EXPECT_EQ (stems.getNumberOfChildFiles (juce::File::findFiles), 3);
}

TEST_F (MidiRenderThreadTest, StemsFromATemplateWithoutAChannelTagStayApart)
{
    // Channels 0, 1, 2 and 5 remain. Channel 1 has no notes but still gets a file, which makes
    // four, and as the template yields Beat for each of them, a number has to keep them apart.
    const auto outcome = run (settings (1, "[name]"), { 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 });
    ASSERT_TRUE (outcome.result.wasOk());
    ASSERT_EQ (outcome.files.size(), 4);
    EXPECT_EQ (juce::File (outcome.files[1]).getFileName(), "Beat(2).mid");
    EXPECT_EQ (notesIn (juce::File (outcome.files[0])), (std::vector<Played> { { 36, 64, 0.0 } }));
}

TEST_F (MidiRenderThreadTest, NamesAndTempoText)
{
    // Each row holds the clip name, host sync, tempo, multiplier, file name and track name. The
    // tempo is rounded in the name, 97.5 to 98 and 96.4 to 96, and with host sync it is multiplied
    // first, 100 times 2 giving 200. The slash is dropped from the file name but kept in the track
    // name.
    const std::tuple<juce::String, bool, double, double, juce::String, juce::String> cases[] = {
        { "Beat", false, 97.5, 1.0, "Beat_98.mid", "Beat" },
        { "Beat", false, 96.4, 1.0, "Beat_96.mid", "Beat" },
        { "Beat", true, 100.0, 2.0, "Beat_200.mid", "Beat" },
        { "", false, 120.0, 1.0, "QuarnSequence_120.mid", "QuarnSequence" },
        { "a/b", false, 120.0, 1.0, "ab_120.mid", "a/b" },
    };

    for (const auto& [name, sync, tempo, multiplier, expected, expectedTrack] : cases)
    {
        sequencer.clip->name.setValue (name, nullptr);
        sequencer.player->hostBpmSync.setValue (sync, nullptr);
        sequencer.player->bpm.setValue (tempo, nullptr);
        // Both tempos get the same number, so the synced row is told apart by its multiplier. The
        // expected file names differ from row to row, so no (2) is added in the shared folder.
        sequencer.player->hostBpm.setValue (tempo, nullptr);
        sequencer.player->hostBpmMultiplier.setValue (multiplier, nullptr);

        const auto outcome = run (settings (0));
        ASSERT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();
        EXPECT_EQ (juce::File (outcome.files[0]).getFileName(), expected);
        juce::String trackName;
        notesIn (juce::File (outcome.files[0]), &trackName);
        EXPECT_EQ (trackName, expectedTrack);
    }
}

TEST_F (MidiRenderThreadTest, TranslatorMapsPadsAndDropsNotesWithoutATarget)
{
    struct DropsPadTwo final : midi_drum_translation::Translator_Base
    {
        int noteToPad (int note) const noexcept override { return note - 35; }
        // Returns -1 for pad 2 to mark it as having no note. The offset of 35 instead of the usual
        // 36 shows that the translator is really used: pads 0 and 5 become notes 35 and 40.
        int padToNote (int pad) const noexcept override { return pad == 2 ? -1 : pad + 35; }
    };

    auto s = settings (0);
    s.translator = std::make_unique<DropsPadTwo>();
    const auto outcome = run (std::move (s));
    ASSERT_TRUE (outcome.result.wasOk());
    EXPECT_EQ (notesIn (juce::File (outcome.files[0])), (std::vector<Played> { { 35, 64, 0.0 }, { 40, 32, 1920.0 } }));
    EXPECT_EQ (endOfTrackIn (juce::File (outcome.files[0])), 7680.0);
}

TEST_F (MidiRenderThreadTest, ShuffleCanBeLeftOutWithoutTouchingTheLiveClip)
{
    sequencer.clip->globalShuffle.setValue (0.75, nullptr);
    // Tick 240 is a quarter of the way into a beat, so this note lies off the beat, unlike the
    // fixture's three.
    addNote (1, 240, 1.0);

    auto s = settings (0);
    s.includeShuffle = false;
    const auto outcome = run (std::move (s));
    ASSERT_TRUE (outcome.result.wasOk());
    // Sorted by time the ticks are 0, 240, 960 and 1920, so index 1 is the added note, and it must
    // sit exactly where it was written.
    EXPECT_EQ (notesIn (juce::File (outcome.files[0]))[1].tick, 240.0);
    EXPECT_EQ (double (sequencer.clip->globalShuffle.getValue()), 0.75);
}

TEST_F (MidiRenderThreadTest, FailuresSayWhyAndLeaveNothingBehind)
{
    std::vector<std::uint64_t> all;
    for (std::uint64_t i = 0; i < 16; ++i)
        all.push_back (i);

    const auto muted = run (settings (0), all);
    EXPECT_EQ (muted.result.getErrorMessage(), "All sequence channels are muted. Nothing to export.");
    EXPECT_TRUE (muted.files.isEmpty());

    const auto mutedStems = run (settings (1), all);
    EXPECT_TRUE (mutedStems.result.failed());

    EXPECT_EQ (run (settings (2)).result.getErrorMessage(), "Unknown output type");
    // Three failed renders so far, and not even an empty stems folder may remain.
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    const auto blocker = temp.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    auto s = settings (0);
    // The target lies beneath a plain file, so the folder cannot be created and the message must
    // name the full path.
    const auto unwritable = run (s, blocker.getChildFile ("out").getFullPathName(), {});
    EXPECT_EQ (unwritable.result.getErrorMessage(), "Could not create target folder: " + blocker.getChildFile ("out").getFullPathName());

    // NaN is tested beside zero because it compares false with every number, so a check such as
    // tempo <= 0 would let it through.
    for (const auto tempo : { 0.0, std::numeric_limits<double>::quiet_NaN() })
    {
        sequencer.player->bpm.setValue (tempo, nullptr);
        const auto noTempo = run (settings (0));
        EXPECT_TRUE (noTempo.result.getErrorMessage().startsWith ("The sequence has no valid tempo")) << noTempo.result.getErrorMessage();
    }
    // The one remaining entry is the blocker file itself.
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (ExportFilesTest, AFailedWriteLeavesNoFile)
{
    quarn_test::TemporaryFolder temp;
    const auto target = temp.getChildFile ("out.mid");

    // The writer puts out four bytes and then reports failure, so neither the target nor a partial
    // file may be left in the folder.
    EXPECT_TRUE (export_::writeFileAtomically (target, [] (juce::OutputStream& out) { out.writeInt (1); return false; }).failed());
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    ASSERT_TRUE (target.replaceWithText ("old"));
    // With a file already in place, a failed write must keep the old content; only a successful
    // one replaces it.
    EXPECT_TRUE (export_::writeFileAtomically (target, [] (juce::OutputStream&) { return false; }).failed());
    EXPECT_EQ (target.loadFileAsString(), "old");
    // The two false arguments turn off UTF-16 and its byte order mark, so the file holds just the
    // text.
    EXPECT_TRUE (export_::writeFileAtomically (target, [] (juce::OutputStream& out) { return out.writeText ("new", false, false, nullptr); }).wasOk());
    EXPECT_EQ (target.loadFileAsString(), "new");
}
} // namespace
