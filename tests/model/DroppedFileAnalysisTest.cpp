// The analysis of files dropped on a pad, as the model runs it beside the message thread.
#include "data/DataID.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/DroppedFileAnalysis.h"
#include "model/Sample.h"

#include "support/TestHelpers.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>

namespace
{
using model::DroppedFileAnalysis;

/** Two drum hits around a file that is no audio. */
struct DroppedFiles
{
    // Puts the unreadable file in the middle, so that the tests can tell whether the files after
    // it are still handled.
    DroppedFiles()
    {
        notAudio.replaceWithText ("not a sound");
        files = { quarn_test::writeDrumHitWav (folder.get().getChildFile ("a.wav"), 1, 44100.0).getFullPathName(),
                  notAudio.getFullPathName(),
                  quarn_test::writeDrumHitWav (folder.get().getChildFile ("b.wav"), 2, 44100.0).getFullPathName() };
    }

    // Waits until no background job is running, then pumps messages a little longer so that
    // results already posted can arrive. A failed ASSERT here returns from this function alone and
    // does not end the calling test.
    static void settleJobs()
    {
        ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, 20000));
        quarn_test::pumpMessages (30);
    }

    // Must stay declared before notAudio, whose initialiser already asks for the folder's path.
    quarn_test::TemporaryFolder folder;
    juce::File notAudio = folder.get().getChildFile ("notes.wav");
    juce::StringArray files;
};
} // namespace

TEST (DroppedFileAnalysis, EachFileArrivesInOrderWithItsRecordOrWhyNot)
{
    DroppedFiles d;
    DroppedFileAnalysis analysis;
    // Keeps one entry per callback, so that a second delivery would show up in the count.
    std::vector<std::vector<DroppedFileAnalysis::DroppedFile>> results;
    analysis.start (d.files, [&results] (std::vector<DroppedFileAnalysis::DroppedFile> analysed) { results.push_back (std::move (analysed)); });
    EXPECT_TRUE (analysis.isRunning());
    EXPECT_TRUE (results.empty()) << "the files are read beside the message thread";

    // The results arrive through the message loop, so the test has to pump it; simply blocking
    // here would keep the callback from running.
    ASSERT_TRUE (quarn_test::pumpUntil ([&results] { return ! results.empty(); }, 20000));
    ASSERT_EQ (results.size(), 1u);
    const auto& analysed = results.front();
    ASSERT_EQ (analysed.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (analysed[i].path, d.files[(int) i]);
    EXPECT_EQ (analysed[0].error, "");
    EXPECT_FALSE (analysed[0].record.dna.empty());
    EXPECT_NE (analysed[1].error, "") << "a file that is no audio says why";
    EXPECT_EQ (analysed[2].error, "");
    // The two hits were written from different second arguments, so equal records would mean that
    // one file's result had been used for both.
    EXPECT_NE (analysed[0].record.dna, analysed[2].record.dna);
    EXPECT_FALSE (analysis.isRunning());
}

TEST (DroppedFileAnalysis, ACancelledReplacedOrDestroyedAnalysisHandsNothingOver)
{
    DroppedFiles d;
    std::vector<juce::String> delivered;
    // The returned callback holds its own copy of the name, since the parameter is gone by the
    // time it runs, and refers to the shared list.
    const auto deliverAs = [&delivered] (juce::String name)
    { return [&delivered, name] (std::vector<DroppedFileAnalysis::DroppedFile>) { delivered.push_back (name); }; };

    DroppedFileAnalysis kept;
    kept.start (d.files, deliverAs ("replaced"));
    // Starting again on the same object drops the first request, so "replaced" must not be
    // delivered.
    kept.start (juce::StringArray { d.files[0] }, deliverAs ("kept"));
    {
        // Leaving this block destroys the analysis while its work may still be under way.
        DroppedFileAnalysis destroyed;
        destroyed.start (d.files, deliverAs ("destroyed"));
    }
    DroppedFileAnalysis cancelled;
    cancelled.start (d.files, deliverAs ("cancelled"));
    cancelled.cancel();
    // Reports false straight after cancelling, without waiting for the job itself to finish.
    EXPECT_FALSE (cancelled.isRunning());

    // Without this wait the list could look right merely because late results had not arrived yet.
    d.settleJobs();
    EXPECT_EQ (delivered, std::vector<juce::String> { "kept" });
}

TEST (DroppedFileAnalysis, AnalysedFilesArePlacedFromTheDroppedOnPadAsOneStep)
{
    DroppedFiles d;
    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::DrumKit kit;
    for (int i = 0; i < 8; ++i)
        kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);
    kit.registerIDs (registry);
    kit.setUndoManager (&undo);
    // Pads 0 to 7 exist, so a drop of three files on pad 6 reaches one place beyond the last.
    ASSERT_EQ (DroppedFileAnalysis::getPadLimit (kit), 8) << "the fixture assumes a layout of eight pads or more";
    const auto pathOf = [&kit] (int pad) { return kit.getChildOfTypeAt<model::Sample> (pad)->samplePath.getValue().toString(); };

    data::BackgroundJob::Control control;
    // Called directly, with no callback or message loop, so the results are ready for placing on
    // the next lines.
    const auto analysed = DroppedFileAnalysis::analyse (d.files, control);

    // Several files from pad 6: the first onto 6, the one that is no audio refused for 7, the
    // last beyond the pads left out without a word.
    DroppedFileAnalysis::Refusals refused;
    // Taken before placing, so that the difference shows the whole drop adding a single
    // transaction.
    const auto before = undo.getNumTransactions();
    // Returns the pad to select, here the first one filled. The third file would need pad 8 and is
    // neither placed nor listed among the refusals, which is why the list holds one entry.
    EXPECT_EQ (DroppedFileAnalysis::place (kit, 6, analysed, { false, true, false }, &undo, refused), 6);
    EXPECT_EQ (pathOf (6), d.files[0]);
    EXPECT_EQ (pathOf (7), "");
    ASSERT_EQ (refused.size(), 1u);
    EXPECT_EQ (refused[0].first, d.files[1]);
    EXPECT_EQ (undo.getNumTransactions(), before + 1);

    // One file: onto the dropped-on pad only; one that cannot be placed selects nothing.
    refused.clear();
    EXPECT_EQ (DroppedFileAnalysis::place (kit, 2, { analysed[2] }, { false, false, false }, &undo, refused), 2);
    EXPECT_EQ (pathOf (2), d.files[2]);
    EXPECT_TRUE (refused.empty());
    // Returns -1 when nothing was placed; the pad keeps its empty path and the file is listed as
    // refused.
    EXPECT_EQ (DroppedFileAnalysis::place (kit, 3, { analysed[1] }, { false, false, false }, &undo, refused), -1);
    EXPECT_EQ (pathOf (3), "");
    EXPECT_EQ (refused.size(), 1u);
}
