// The analysis of files dropped on a pad, as the model runs it beside the message thread.
#include "model/DroppedFileAnalysis.h"

#include "support/TestHelpers.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>

namespace
{
using model::DroppedFileAnalysis;

/** Two drum hits around a file that is no audio. */
struct DroppedFiles
{
    DroppedFiles()
    {
        notAudio.replaceWithText ("not a sound");
        files = { quarn_test::writeDrumHitWav (folder.get().getChildFile ("a.wav"), 1, 44100.0).getFullPathName(),
                  notAudio.getFullPathName(),
                  quarn_test::writeDrumHitWav (folder.get().getChildFile ("b.wav"), 2, 44100.0).getFullPathName() };
    }

    static void settleJobs()
    {
        ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, 20000));
        quarn_test::pumpMessages (30);
    }

    quarn_test::TemporaryFolder folder;
    juce::File notAudio = folder.get().getChildFile ("notes.wav");
    juce::StringArray files;
};
} // namespace

TEST (DroppedFileAnalysis, EachFileArrivesInOrderWithItsRecordOrWhyNot)
{
    DroppedFiles d;
    DroppedFileAnalysis analysis;
    std::vector<std::vector<DroppedFileAnalysis::DroppedFile>> results;
    analysis.start (d.files, [&results] (std::vector<DroppedFileAnalysis::DroppedFile> analysed) { results.push_back (std::move (analysed)); });
    EXPECT_TRUE (analysis.isRunning());
    EXPECT_TRUE (results.empty()) << "the files are read beside the message thread";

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
    EXPECT_NE (analysed[0].record.dna, analysed[2].record.dna);
    EXPECT_FALSE (analysis.isRunning());
}

TEST (DroppedFileAnalysis, ACancelledReplacedOrDestroyedAnalysisHandsNothingOver)
{
    DroppedFiles d;
    std::vector<juce::String> delivered;
    const auto deliverAs = [&delivered] (juce::String name)
    { return [&delivered, name] (std::vector<DroppedFileAnalysis::DroppedFile>) { delivered.push_back (name); }; };

    DroppedFileAnalysis kept;
    kept.start (d.files, deliverAs ("replaced"));
    kept.start (juce::StringArray { d.files[0] }, deliverAs ("kept"));
    {
        DroppedFileAnalysis destroyed;
        destroyed.start (d.files, deliverAs ("destroyed"));
    }
    DroppedFileAnalysis cancelled;
    cancelled.start (d.files, deliverAs ("cancelled"));
    cancelled.cancel();
    EXPECT_FALSE (cancelled.isRunning());

    d.settleJobs();
    EXPECT_EQ (delivered, std::vector<juce::String> { "kept" });
}
