/*
 * Runs a real analysis of six short drum hits through a LibraryElement and its controller, and
 * checks what the element shows and what the map file holds while it runs, stops, saves, clears or
 * is destroyed. Tests act on the element, wait in pumpUntil for the controller to report an end,
 * then reopen the map file through storedModel and storedData, so that memory and disk are checked
 * apart. A test that wants an analysis caught midway pauses it after starting it. One that wants a
 * save caught in flight calls timerCallback() itself or holds the write with HeldMapWrite.
 */
#include "model/map/LibraryAnalysisController.h"
#include "model/analysis/LibraryAnalyzer.h"
#include "model/map/LibraryElement.h"
#include "model/map/SampleMapDatabase.h"
#include "support/HeldMapWrite.h"
#include "support/TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "support/WavFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using analysis::LibraryAnalysisController;
using analysis::LibraryData;
using model::LibraryElement;
using quarn_test::TemporaryFolder;

// Reads the model back through a database of its own, so a test sees what was written and not what
// the element has in memory. A failed open or load gives an invalid tree, whose properties are
// void and cast to 0.0 and false.
juce::ValueTree storedModel (const juce::File& mapFile)
{
    model::SampleMapDatabase database;
    juce::MemoryBlock bytes;

    // The short circuit matters: loadModel() is called only on a database that did open.
    if (database.open (mapFile, false).getErrorMessage().isNotEmpty() || database.loadModel (bytes).getErrorMessage().isNotEmpty())
        return {};

    return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
}

// Loads the records afresh into an object the caller owns. The error is checked with EXPECT
// because ASSERT needs a function that returns void, so after a failed load the pointer is still
// handed back.
std::unique_ptr<LibraryData> storedData (const juce::File& mapFile)
{
    std::unique_ptr<LibraryData> data;
    EXPECT_EQ (LibraryData::loadFromMapFile (mapFile, data, false).getErrorMessage(), "");
    return data;
}

double progressOf (const LibraryElement& element)
{
    return static_cast<double> (element.analysisProgress.getValue());
}

/** A map of six hits whose file does not exist yet; the analysis runs on two pool threads. */
class LibraryAnalysisControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 6; ++i)
            quarn_test::writeDrumHitWav (samples.getChildFile ("hit" + juce::String (i) + ".wav"), i + 1, 44100.0);

        element.setResourcePath (model::ResourcePath (mapFile.getFullPathName()));
        // The uuid, the sample folder and the resource path are set on the element before any
        // start, since nothing in beginAnalysis() passes them along. A test that needs another
        // folder or map file sets it again first.
        element.path.setValue (samples.getFullPathName(), nullptr);
        element.uuid.setValue (model::createUuidText(), nullptr);
        element.analyzeAllowAll.setValue (true, nullptr);
        controller().setNumPoolThreads (2);

        // Every progress value is recorded in order, which lets a test check the whole course of a
        // run and not just its last state.
        element.analysisProgress.addCallback (handles, [this] (juce::var& value) { seen.push_back (value); }, this);
        // Emptied after registering, so that seen.front() is the first value of the test's own
        // analysis and not one from setting up.
        seen.clear();
    }

    LibraryAnalysisController& controller() { return element.getAnalysisController(); }

    // Waits for the analysis together with the save that follows it. The limit of 30 seconds turns
    // a hang into a false result. It is of no use after a stop: isActive() is false as soon as
    // stopAnalysis() returns, while the stop may still be writing.
    bool finishes() { return quarn_test::pumpUntil ([this] { return ! controller().isActive(); }, 30000); }
    // The counterpart of finishes() for a stop or a clear, whose writing goes on in the
    // background. Reading the map file before this has returned true would race with that write.
    bool stopEnds() { return quarn_test::pumpUntil ([this] { return ! controller().isStopping(); }, 30000); }

    /** Starts the analysis and lets it get some way, paused so that it cannot finish first. */
    void analyseAWhile()
    {
        element.beginAnalysis();
        controller().setPaused (true);
        // An ASSERT in a helper leaves only the helper, so after a timeout the test is marked as
        // failed but its own next lines still run.
        ASSERT_TRUE (quarn_test::pumpUntil ([this] { return progressOf (element) > 0.04; }, 10000));
    }

    /** Lets the analyzer thread end without the timer, then hands over to the save thread. */
    void runAnalyzerToItsEndAndStartTheSave()
    {
        // Sleeping instead of pumping keeps the message loop still, so the controller's timer
        // cannot fire and move on to the save before the test does so by hand.
        while (controller().isAnalyzerRunning())
            juce::Thread::sleep (5);

        // One call takes the controller from an ended analyzer to saving. No messages are
        // dispatched between here and the return, so the caller's next lines meet the controller
        // while it still counts as saving.
        controller().timerCallback();
        ASSERT_TRUE (controller().isSaving());
    }

    // Members are built from top to bottom and destroyed in reverse. The two files below are made
    // from this folder, and the element must go before it, because its destructor still joins
    // threads that use files in the folder.
    TemporaryFolder folder;
    juce::File samples = folder.getChildFile ("samples");
    juce::File mapFile = folder.getChildFile ("map.qnmap2");
    LibraryElement element;
    // Declared after the element, so the handles are destroyed before it and the callbacks'
    // registrations do not outlive the fixture's other parts.
    data::CallbackHandles handles;
    std::vector<double> seen;
};
} // namespace

// Files of a kind the map was not set to take used to be skipped without a word.
TEST_F (LibraryAnalysisControllerTest, AFinishedBuildSaysHowManyFilesItLeftOutAndWhy)
{
    // Neither audio file has real audio in it, yet both count as a format not chosen. The text
    // file is not counted at all: three files are added and the summary says two.
    ASSERT_TRUE (samples.getChildFile ("loop.flac").replaceWithText ("fLaC"));
    // create() also makes the missing parent folder, so this file shows that the count includes
    // subfolders.
    ASSERT_TRUE (samples.getChildFile ("more/hat.ogg").create().wasOk());
    ASSERT_TRUE (samples.getChildFile ("readme.txt").replaceWithText ("not a sample"));
    juce::String messageAtTheEnd;
    element.analysisProgress.addCallback (handles, [this, &messageAtTheEnd] (juce::var& value)
                                          {
                                              // Copies the message at the very moment progress
                                              // reaches 1.0. Reading it after finishes() would not
                                              // show whether the summary was set before the end
                                              // was announced.
                                              if (static_cast<double> (value) == 1.0)
                                                  messageAtTheEnd = element.analysisProgressMessage.getValue().toString();
                                          },
                                          this);
    ::testing::internal::CaptureStdout();
    element.beginAnalysis();
    ASSERT_TRUE (finishes());
    const auto printed = ::testing::internal::GetCapturedStdout();
    // The program's own output is for its faults; the user hears of the files from the build.
    for (const auto* name : { "loop.flac", "hat.ogg" })
        EXPECT_EQ (printed.find (name), std::string::npos) << name << " was printed on standard output:\n" << printed;
    EXPECT_EQ (messageAtTheEnd, "2 files left out: 2 in a format not chosen") << "the summary must be there when the build ends";

    EXPECT_EQ (controller().getLastError(), "");
    EXPECT_EQ (progressOf (element), 1.0);
    EXPECT_EQ (element.analysisProgressMessage.getValue().toString(), "2 files left out: 2 in a format not chosen");
    // The six hits from the fixture and nothing else: files left out get no record.
    EXPECT_EQ (storedData (mapFile)->records.size(), size_t (6));
}

TEST_F (LibraryAnalysisControllerTest, AnalysisRunsBelowOneThenSavesAndEndsAtExactlyOne)
{
    element.beginAnalysis();
    EXPECT_TRUE (controller().isActive());
    element.analysisProgressMessage.addCallback (handles, [this] (juce::var& text)
                                                 {
                                                     if (text.toString() == LibraryAnalysisController::savingMessage)
                                                     {
                                                         // 1.0 is kept for a save that is done. While the
                                                         // saving text shows, progress therefore stands at
                                                         // the last value a running analysis may have.
                                                         EXPECT_EQ (progressOf (element), LibraryAnalysisController::lastRunningProgress);
                                                     }
                                                 },
                                                 this);
    ASSERT_TRUE (finishes());

    // Asserted first because front() and back() of an empty vector are undefined, and two entries
    // are the least that can hold both a start and an end.
    ASSERT_GE (seen.size(), size_t (2));
    EXPECT_EQ (seen.front(), LibraryAnalysisController::firstProgress);
    EXPECT_EQ (seen.back(), 1.0);

    // Leaves out the last entry, which is the final 1.0. With three values, indices 0 and 1 are
    // checked. Writing the bound as i + 1 avoids the unsigned wrap that size() - 1 would give on
    // an empty vector.
    for (size_t i = 0; i + 1 < seen.size(); ++i)
        EXPECT_TRUE (seen[i] >= 0.001 && seen[i] <= 0.999) << seen[i];

    EXPECT_EQ (element.analysisProgressMessage.getValue().toString(), "");
    EXPECT_FALSE (static_cast<bool> (element.analysisRunning.getValue()));
    const auto date = element.analysisDate.getValue().toString();
    // fromISO8601 gives 0 milliseconds for text it cannot parse, so any other value means a
    // readable date. The next check also demands the form without colons between hours, minutes
    // and seconds.
    EXPECT_NE (juce::Time::fromISO8601 (date).toMilliseconds(), 0) << date;
    EXPECT_FALSE (date.containsChar (':')) << date;
    EXPECT_EQ (controller().getLastError(), "");

    const auto stored = storedModel (mapFile);
    // The file must hold the end state too. A model stored before the run was completed would show
    // a lower progress, or still say that it is running.
    EXPECT_EQ (static_cast<double> (stored.getProperty ("analysis_progress")), 1.0);
    EXPECT_FALSE (static_cast<bool> (stored.getProperty ("analysis_running")));
    EXPECT_EQ (stored.getProperty ("uuid"), element.uuid.getValue());
    EXPECT_EQ (storedData (mapFile)->records.size(), size_t (6));

    // The element takes the finished data over instead of reading the file.
    ASSERT_EQ (element.loadLibraryData().getErrorMessage(), "");
    EXPECT_EQ (element.getLibraryData()->records.size(), size_t (6));
    // Ownership has moved: the element now has the records, and the controller is left with a null
    // pointer.
    EXPECT_EQ (controller().getData(), nullptr);
}

TEST_F (LibraryAnalysisControllerTest, FailuresKeepTheirErrorAndStayBelowOne)
{
    // A missing sample folder, then a map file that cannot be written.
    element.path.setValue (folder.getChildFile ("absent").getFullPathName(), nullptr);
    // Both failures run on one element, which also shows that a failed run does not keep a later
    // one from starting.
    element.beginAnalysis();
    ASSERT_TRUE (finishes());
    EXPECT_LT (progressOf (element), 1.0);
    // A failed run stays strictly between the two ends: 0.0 is what a cleared map shows and 1.0 a
    // complete one.
    EXPECT_GT (progressOf (element), 0.0);
    EXPECT_EQ (element.analysisProgressMessage.getValue().toString(), analysis::LibraryAnalyzer::missingRootMessage);
    EXPECT_EQ (controller().getLastError(), analysis::LibraryAnalyzer::missingRootMessage);
    EXPECT_LT (static_cast<double> (storedModel (mapFile).getProperty ("analysis_progress")), 1.0);

    const auto unwritable = folder.getChildFile ("plain.qnmap2");
    unwritable.replaceWithText ("not a map");
    element.setResourcePath (model::ResourcePath (unwritable.getFullPathName()));
    element.path.setValue (samples.getFullPathName(), nullptr);
    element.beginAnalysis();
    ASSERT_TRUE (finishes());
    EXPECT_LT (progressOf (element), 1.0);
    // This text comes from below the analyzer, so the test asks only that there is one and that
    // the element shows the same.
    EXPECT_NE (controller().getLastError(), "");
    EXPECT_EQ (element.analysisProgressMessage.getValue().toString(), controller().getLastError());
    // A file that is not a map must be refused and left exactly as it was, not overwritten.
    EXPECT_EQ (unwritable.loadFileAsString(), "not a map");
}

TEST_F (LibraryAnalysisControllerTest, AModelSavedWhileTheFinishedAnalysisSavesIsWrittenOnceThatSaveEnds)
{
    // Closing the create/edit panel saves the model: the save thread must stay the one writer.
    element.beginAnalysis();
    runAnalyzerToItsEndAndStartTheSave();
    element.name.setValue ("Renamed during the save", nullptr);
    element.markModelChanged();
    // An empty error here means the request was accepted, not that the file has been written. The
    // new name is looked for on disk only after finishes().
    EXPECT_EQ (element.saveToMapFile().getErrorMessage(), "");

    ASSERT_TRUE (finishes());
    EXPECT_EQ (controller().getLastError(), "");
    const auto stored = storedModel (mapFile);
    EXPECT_EQ (stored.getProperty ("name").toString(), "Renamed during the save");
    // The late model write must carry the completed progress. Had it used the state from when the
    // save was asked for, the file would fall back below 1.0.
    EXPECT_EQ (static_cast<double> (stored.getProperty ("analysis_progress")), 1.0);
    EXPECT_EQ (storedData (mapFile)->records.size(), size_t (6));
}

TEST_F (LibraryAnalysisControllerTest, NothingStartsWhileSavingAndClearWaitsForTheSave)
{
    element.beginAnalysis();
    runAnalyzerToItsEndAndStartTheSave();
    EXPECT_EQ (element.analysisProgressMessage.getValue().toString(), LibraryAnalysisController::savingMessage);

    element.beginAnalysis();
    // Without a save under way, both of these calls can create an analyzer. Here they must do
    // nothing, as the data they would replace is still being written.
    controller().setPaused (false);
    EXPECT_FALSE (controller().hasAnalyzer()) << "neither a start nor a resume replaces the data being saved";

    // Clearing during the save: the save ends first, then the empty map is written.
    element.clearAnalysis();
    // Already false when clearAnalysis() returns, without any pumping in between: the call itself
    // waited for the save. The empty map is written later, so the file is read only after
    // stopEnds().
    EXPECT_FALSE (controller().isSaving());
    EXPECT_FALSE (controller().isActive());
    EXPECT_EQ (progressOf (element), 0.0);
    EXPECT_TRUE (static_cast<bool> (element.shouldReanalyze.getValue()));
    ASSERT_TRUE (stopEnds());
    EXPECT_TRUE (storedData (mapFile)->records.empty());

    const auto stored = storedModel (mapFile);
    EXPECT_EQ (static_cast<double> (stored.getProperty ("analysis_progress")), 0.0);
    EXPECT_TRUE (static_cast<bool> (stored.getProperty ("should_reanalyze")));

    // Neither a cleared nor a complete map resumes.
    controller().setPaused (false);
    EXPECT_FALSE (controller().hasAnalyzer());

    // The next start finds every file again through the change scan of the empty map.
    element.beginAnalysis();
    ASSERT_TRUE (finishes());
    EXPECT_EQ (progressOf (element), 1.0);
    EXPECT_EQ (storedData (mapFile)->records.size(), size_t (6));
    // The same resume on a map that is now complete, the second of the two cases named above.
    controller().setPaused (false);
    EXPECT_FALSE (controller().hasAnalyzer());
}

TEST_F (LibraryAnalysisControllerTest, StopKeepsThePartialDataAndResumes)
{
    element.beginAnalysis();
    controller().setPaused (true);
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return progressOf (element) > 0.04; }, 10000));

    element.stopAnalysis();
    // The stop shows at once on the message side: no analyzer, not active, paused and not running.
    // Its work on the file may still be going on, so the stored data is read only after
    // stopEnds().
    EXPECT_FALSE (controller().hasAnalyzer());
    EXPECT_FALSE (controller().isActive());
    EXPECT_TRUE (static_cast<bool> (element.analysisPause.getValue()));
    EXPECT_FALSE (static_cast<bool> (element.analysisRunning.getValue()));
    ASSERT_TRUE (stopEnds());
    // Stage 1 is what this partial run leaves behind. The same file reaches stage 3 once the
    // resumed run below is complete.
    EXPECT_EQ (storedData (mapFile)->getAnalysisStage(), 1);
    EXPECT_LT (progressOf (element), 1.0);

    element.setAnalysisPaused (false);
    ASSERT_TRUE (controller().hasAnalyzer());
    EXPECT_TRUE (static_cast<bool> (element.analysisRunning.getValue()));
    // Comparing a double with == works because the end is set to exactly 1.0. Progress gets there
    // only after the save, so the file can be read straight away.
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return progressOf (element) == 1.0; }, 30000));

    const auto data = storedData (mapFile);
    EXPECT_EQ (data->getAnalysisStage(), 3);
    EXPECT_EQ (data->records.size(), size_t (6));
}

TEST_F (LibraryAnalysisControllerTest, DestroyingTheElementDuringAnalysisOrSaveJoinsItsThreads)
{
    {
        // Lives in its own block so that its destructor runs at the brace, while its threads are
        // at work. It uses the same map file as the fixture's element, so a thread left over would
        // get in the way of the run below.
        LibraryElement analysing;
        analysing.setResourcePath (element.getResourcePath());
        analysing.path.setValue (samples.getFullPathName(), nullptr);
        analysing.getAnalysisController().setNumPoolThreads (2);
        analysing.beginAnalysis();
    }

    element.beginAnalysis();
    runAnalyzerToItsEndAndStartTheSave();
    element.stopAnalysis();
    // No pumping comes between the stop and this check, so the stop itself took in the end of the
    // save. Unlike a stop during analysis, it leaves a complete map and not a paused one.
    EXPECT_EQ (progressOf (element), 1.0) << "a save that ends during the stop completes the map";
    EXPECT_EQ (storedData (mapFile)->records.size(), size_t (6));
}

TEST_F (LibraryAnalysisControllerTest, AStopEndsInTheBackgroundAndStoresWhatWasAnalysedSoFar)
{
    analyseAWhile();
    element.stopAnalysis();
    EXPECT_TRUE (controller().isStopping());
    EXPECT_EQ (controller().getData(), nullptr) << "the stopping analyzer owns the data until it is joined";

    ASSERT_TRUE (stopEnds());
    // The count covers all analyzers, not just this controller's, so 0 shows that the stopped one
    // has really ended.
    EXPECT_EQ (analysis::LibraryAnalyzer::getNumRunning(), 0);
    EXPECT_EQ (controller().getLastError(), "");
    ASSERT_NE (controller().getData(), nullptr);
    const auto stored = storedData (mapFile);
    ASSERT_NE (stored, nullptr);
    // How far the analysis gets before the stop depends on timing, so the file is compared with
    // the data in memory and not with a fixed number.
    EXPECT_EQ (stored->records.size(), controller().getData()->records.size());
    EXPECT_EQ (stored->getAnalysisStage(), controller().getData()->getAnalysisStage());

    const auto model = storedModel (mapFile);
    EXPECT_TRUE (static_cast<bool> (model.getProperty ("analysis_pause")));
    EXPECT_FALSE (static_cast<bool> (model.getProperty ("analysis_running")));
    // Exact equality is fair here: a ValueTree's binary form stores a double in full, without
    // rounding.
    EXPECT_EQ (static_cast<double> (model.getProperty ("analysis_progress")), progressOf (element));
}

TEST_F (LibraryAnalysisControllerTest, WhatFollowsAStopWaitsForItsEnd)
{
    struct Case
    {
        const char* name;
        std::function<void (LibraryElement&)> follow;
    };

    // Each case ends in a resume or a start, so all of them must lead to a new analyzer and a
    // complete map.
    const std::vector<Case> cases {
        { "resume", [] (LibraryElement& e) { e.setAnalysisPaused (false); } },
        { "start", [] (LibraryElement& e) { e.beginAnalysis(); } },
        { "second stop, then resume", [] (LibraryElement& e)
          {
              e.stopAnalysis();
              e.setAnalysisPaused (false);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All cases share one element and one map file. After the first round the map is complete,
        // so it is emptied again to give the next round something to analyse.
        element.clearAnalysis();
        ASSERT_TRUE (stopEnds());
        analyseAWhile();

        element.stopAnalysis();
        c.follow (element);
        // Checked without pumping: the follow-up call itself waited for the stop and then put a
        // new analyzer in place.
        EXPECT_FALSE (controller().isStopping());
        EXPECT_TRUE (controller().hasAnalyzer());
        // At most one and not exactly one, since the new analyzer may not be counted yet or may
        // have ended already. Two would mean that the old one was still running.
        EXPECT_LE (analysis::LibraryAnalyzer::getNumRunning(), 1) << "the stopped analyzer was joined first";

        ASSERT_TRUE (quarn_test::pumpUntil ([this] { return progressOf (element) == 1.0; }, 30000));
        EXPECT_EQ (storedData (mapFile)->records.size(), size_t (6));
    }
}

TEST_F (LibraryAnalysisControllerTest, ClearingDuringAnalysisEmptiesTheFileInTheBackground)
{
    analyseAWhile();
    element.clearAnalysis();
    EXPECT_FALSE (controller().hasAnalyzer());
    EXPECT_EQ (progressOf (element), 0.0);
    EXPECT_TRUE (static_cast<bool> (element.shouldReanalyze.getValue()));

    ASSERT_TRUE (stopEnds());
    EXPECT_EQ (analysis::LibraryAnalyzer::getNumRunning(), 0);
    // A plain stop hands its partial data back to the controller; a clear drops it.
    EXPECT_EQ (controller().getData(), nullptr);
    // storedData also expects the load to succeed, so the file must be a readable map without
    // records and not a missing one.
    EXPECT_TRUE (storedData (mapFile)->records.empty());
    EXPECT_EQ (static_cast<double> (storedModel (mapFile).getProperty ("analysis_progress")), 0.0);
}

TEST_F (LibraryAnalysisControllerTest, DestroyingTheElementWhileItStopsJoinsTheStopAndWritesTheModel)
{
    {
        LibraryElement stopping;
        stopping.setResourcePath (element.getResourcePath());
        stopping.path.setValue (samples.getFullPathName(), nullptr);
        stopping.getAnalysisController().setNumPoolThreads (2);
        stopping.beginAnalysis();
        stopping.getAnalysisController().setPaused (true);
        ASSERT_TRUE (quarn_test::pumpUntil ([&stopping] { return progressOf (stopping) > 0.04; }, 10000));
        // The element is destroyed right after this call, with the stop still going on in the
        // background. The map file did not exist before, so what is read below was written by this
        // element.
        stopping.stopAnalysis();
    }

    EXPECT_EQ (analysis::LibraryAnalyzer::getNumRunning(), 0);
    EXPECT_TRUE (static_cast<bool> (storedModel (mapFile).getProperty ("analysis_pause")));
    EXPECT_NE (storedData (mapFile), nullptr);
}

// The message thread used to wait for a finished analysis's save as long as it took: a save
// held on a hung disk held every later action on the map, and the whole interface, with it.
TEST_F (LibraryAnalysisControllerTest, ASaveThatDoesNotEndIsLeftToFinishAndItsResultStillArrives)
{
    // Set up before the start so that the save of the records is caught. From then on the write
    // stays pending until release().
    quarn_test::HeldMapWrite held (mapFile, "records");
    element.beginAnalysis();
    ASSERT_TRUE (quarn_test::pumpUntil ([&held] { return held.isHolding(); }, 30000));
    ASSERT_TRUE (controller().isSaving());

    // Each of these waited for the save before; each now waits the deadline at most.
    element.stopAnalysis();
    // False says that the writes had not ended in time. The data also stays out of reach, as the
    // next line shows, because the save still needs it.
    EXPECT_FALSE (controller().waitForWrites());
    EXPECT_EQ (controller().takeCompletedData(), nullptr);
    element.name.setValue ("Renamed while it saves", nullptr);
    element.markModelChanged();
    EXPECT_EQ (element.saveToMapFile().getErrorMessage(), "");
    // release() comes only further down, so getting here with the write still held shows that none
    // of the calls above waited for its end.
    EXPECT_TRUE (held.isHolding()) << "the message thread waited for the save";

    EXPECT_TRUE (controller().isSaving());
    EXPECT_EQ (element.analysisProgressMessage.getValue().toString(), LibraryAnalysisController::savingMessage);
    EXPECT_LT (progressOf (element), 1.0) << "the map was shown as saved before it was";

    held.release();
    ASSERT_TRUE (finishes());
    EXPECT_EQ (controller().getLastError(), "");
    EXPECT_EQ (progressOf (element), 1.0);
    EXPECT_EQ (storedData (mapFile)->records.size(), size_t (6));
    const auto stored = storedModel (mapFile);
    EXPECT_EQ (static_cast<double> (stored.getProperty ("analysis_progress")), 1.0);
    // Two writes meet here: the save's completed progress and the rename asked for meanwhile.
    // Neither may undo the other.
    EXPECT_EQ (stored.getProperty ("name").toString(), "Renamed while it saves");
    ASSERT_EQ (element.loadLibraryData().getErrorMessage(), "");
    EXPECT_EQ (element.getLibraryData()->records.size(), size_t (6));
}

// The same for a stop that does not end: what follows it waits for it away from the message
// thread, and runs once it has ended.
TEST_F (LibraryAnalysisControllerTest, AStopThatDoesNotEndIsLeftToFinishAndWhatFollowsComesAfterIt)
{
    struct Case
    {
        const char* name;
        std::function<void (LibraryElement&)> follow;
        // Chooses the expected end: an empty map at 0.0 when true, six records at 1.0 when false.
        bool cleared;
    };

    const std::vector<Case> cases {
        { "resume", [] (LibraryElement& e) { e.setAnalysisPaused (false); }, false },
        { "start", [] (LibraryElement& e) { e.beginAnalysis(); }, false },
        { "clear", [] (LibraryElement& e) { e.clearAnalysis(); }, true },
        { "start, then clear", [] (LibraryElement& e)
          {
              // The last request wins. If the waiting start were still carried out after the
              // clear, the map would fill up again.
              e.beginAnalysis();
              e.clearAnalysis();
          },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        element.clearAnalysis();
        ASSERT_TRUE (stopEnds());
        analyseAWhile();

        // Created inside the loop and after the analysis has begun, so this round's own clearing
        // is not held up and the stop's write of the records is the one caught.
        quarn_test::HeldMapWrite held (mapFile, "records");
        element.stopAnalysis();
        ASSERT_TRUE (quarn_test::pumpUntil ([&held] { return held.isHolding(); }, 30000));

        c.follow (element);
        element.markModelChanged();
        EXPECT_EQ (element.saveToMapFile().getErrorMessage(), "");
        EXPECT_TRUE (held.isHolding()) << "the message thread waited for the stop";
        EXPECT_TRUE (controller().isStopping());
        EXPECT_FALSE (controller().isAnalyzerRunning()) << "an analysis started while the stop still writes its data";

        held.release();

        if (c.cleared)
        {
            // Covers the stop as well as the clear that waited for it, so the file has had its
            // last write when it is read.
            ASSERT_TRUE (stopEnds());
            EXPECT_FALSE (controller().hasAnalyzer());
            EXPECT_EQ (progressOf (element), 0.0);
            EXPECT_TRUE (storedData (mapFile)->records.empty()) << "the stop's records landed after the empty map";
            EXPECT_EQ (static_cast<double> (storedModel (mapFile).getProperty ("analysis_progress")), 0.0);
        }
        else
        {
            // Both conditions are needed: being inactive does not tell a finished run from one
            // that has not begun, and progress alone does not show that the controller is done.
            ASSERT_TRUE (quarn_test::pumpUntil ([this] { return progressOf (element) == 1.0 && ! controller().isActive(); }, 30000));
            EXPECT_EQ (controller().getLastError(), "");
            EXPECT_EQ (storedData (mapFile)->records.size(), size_t (6));
            EXPECT_EQ (static_cast<double> (storedModel (mapFile).getProperty ("analysis_progress")), 1.0);
        }
    }
}
