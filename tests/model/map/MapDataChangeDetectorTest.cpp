/*
 * Checks on real folders whether MapDataChangeDetector answers Modified or NotModified for a given
 * analysis time. The fixture makes two sample folders and a reference time, and its check helper
 * asks one question with a detector of its own. The later tests hold a detector themselves, to
 * cover the start from a library element, stopping, restarting and destruction while the check is
 * held up. Results are looked at after the message loop has been pumped.
 */
#include "model/map/LibraryElement.h"
#include "model/map/MapDataChangeDetector.h"
#include "support/HeldJobThreads.h"
#include "support/StuckWork.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using model::MapDataChangeDetector;
using Result = MapDataChangeDetector::ModifiedCheckResult;

/** Sample folders whose times all lie before the reference time. Folder times may count in
    whole seconds: the reference is the last moment of the second the folders were made in,
    and changes wait for the next second. */
class MapDataChangeDetectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kicks.getChildFile ("Deep").createDirectory();
        snares.createDirectory();
        kicks.getChildFile ("Deep/kick.wav").replaceWithText ("x");
        // Integer division drops the milliseconds before 999 is added: a clock reading of 12345678
        // gives 12345000 and then 12345999.
        reference = juce::Time::currentTimeMillis() / 1000 * 1000 + 999;
    }

    /** File times come from the kernel's coarse clock, which can lag the clock read here by a
        tick or more on a loaded machine: a change made just past the reference could still be
        stamped at or before it. */
    void waitPastReference() const
    {
        // The reference may lie up to 999 ms ahead of the clock, so together with the margin of
        // 100 ms this can take a little over a second.
        while (juce::Time::currentTimeMillis() <= reference + 100)
            juce::Thread::sleep (20);
    }

    // Gathers every result instead of keeping the last, so a detector that answers twice gives two
    // entries and fails the caller's comparison. If no answer comes within the 5000 ms, the list
    // stays empty, which fails it too.
    std::vector<Result> check (juce::int64 time, const juce::StringArray& folders)
    {
        std::vector<Result> results;
        MapDataChangeDetector detector ([&results] (Result r) { results.push_back (r); });
        detector.start (time, folders, { "wav", "aif" });
        quarn_test::pumpUntil ([&results] { return ! results.empty(); }, 5000);
        // Goes on pumping after the first answer to give a second one time to show up.
        quarn_test::pumpMessages (50);
        return results;
    }

    quarn_test::TemporaryFolder folder;
    // Members are initialised in the order of declaration, so the folder must stay above the two
    // paths made from it.
    juce::File kicks = folder.getChildFile ("Kicks");
    juce::File snares = folder.getChildFile ("Snares");
    juce::int64 reference = 0;
};
} // namespace

TEST_F (MapDataChangeDetectorTest, ReportsFoldersChangedSinceTheAnalysisOnce)
{
    const juce::StringArray both { kicks.getFullPathName(), snares.getFullPathName() };
    EXPECT_EQ (check (reference, both), std::vector<Result> { Result::NotModified });
    // Everything on disk is newer than time 0, so the same folders now count as changed.
    EXPECT_EQ (check (0, both), std::vector<Result> { Result::Modified });
    EXPECT_EQ (check (reference, { kicks.getFullPathName(), "" }), std::vector<Result> { Result::Modified });
    // A folder that does not exist counts as a change, even though the other one is untouched.
    EXPECT_EQ (check (reference, { kicks.getFullPathName(), folder.getChildFile ("Gone").getFullPathName() }),
               std::vector<Result> { Result::Modified });

    waitPastReference();
    // The new file lies one level below the folder that is passed in, so the check has to look
    // into subfolders.
    kicks.getChildFile ("Deep/kick 2.wav").replaceWithText ("added");
    EXPECT_EQ (check (reference, both), std::vector<Result> { Result::Modified });
}

TEST_F (MapDataChangeDetectorTest, ARemovedFileShowsThroughItsFolder)
{
    waitPastReference();
    // A deleted file leaves no newer file time behind. What remains is the time of the folder that
    // held it.
    kicks.getChildFile ("Deep/kick.wav").deleteFile();
    EXPECT_EQ (check (reference, { kicks.getFullPathName() }), std::vector<Result> { Result::Modified });
}

TEST_F (MapDataChangeDetectorTest, StartForMapReadsTheAnalysisDateAndFolders)
{
    model::LibraryElement element;
    // Both folders travel in one string with a semicolon between them, the first in quotes and the
    // second without, so both spellings have to be understood.
    element.path.setValue ("\"" + kicks.getFullPathName() + "\";" + snares.getFullPathName(), nullptr);
    element.analysisDate.setValue (juce::Time (reference).toISO8601 (false), nullptr);

    std::vector<Result> results;
    MapDataChangeDetector detector ([&results] (Result r) { results.push_back (r); });
    detector.startForMap (element);
    ASSERT_TRUE (quarn_test::pumpUntil ([&results] { return ! results.empty(); }));
    EXPECT_EQ (results, std::vector<Result> { Result::NotModified });

    waitPastReference();
    snares.getChildFile ("New").createDirectory();
    // The wait below ends as soon as the list has an entry, so an old result left in it would be
    // taken for the new one.
    results.clear();
    detector.startForMap (element);
    ASSERT_TRUE (quarn_test::pumpUntil ([&results] { return ! results.empty(); }));
    EXPECT_EQ (results, std::vector<Result> { Result::Modified });

    element.analysisDate.setValue (juce::String(), nullptr);
    results.clear();
    detector.startForMap (element);
    ASSERT_TRUE (quarn_test::pumpUntil ([&results] { return ! results.empty(); }));
    EXPECT_EQ (results, std::vector<Result> { Result::Modified });
}

TEST_F (MapDataChangeDetectorTest, StopAndRestartDropEarlierResults)
{
    std::vector<Result> results;
    MapDataChangeDetector detector ([&results] (Result r) { results.push_back (r); });

    detector.start (0, { kicks.getFullPathName() }, {});
    detector.stop();
    // Time 0 would bring Modified, so an empty list after this wait shows that stop dropped the
    // answer.
    quarn_test::pumpMessages (400);
    EXPECT_TRUE (results.empty());

    detector.start (0, { kicks.getFullPathName() }, {});
    // The two starts would give different answers, Modified for time 0 and NotModified for the
    // reference. The single entry expected below therefore tells which request was answered.
    detector.start (reference, { kicks.getFullPathName() }, {});
    quarn_test::pumpUntil ([&results] { return ! results.empty(); });
    quarn_test::pumpMessages (400);
    EXPECT_EQ (results, std::vector<Result> { Result::NotModified });
}

TEST_F (MapDataChangeDetectorTest, ADetectorThatGoesWhileItsCheckCannotRunReturnsAtOnceAndHearsNothing)
{
    // Every job thread held, as by reads on a hung mount: the check cannot even begin.
    auto heard = std::make_shared<std::atomic<bool>> (false);
    {
        quarn_test::HeldJobThreads held;
        // The callback shares ownership of the flag, so a late call would still have something
        // valid to write to, and the flag is atomic in case that call comes from another thread.
        auto detector = std::make_unique<MapDataChangeDetector> ([heard] (Result) { *heard = true; });
        detector->start (0, { kicks.getFullPathName() }, {});
        quarn_test::pumpMessages (50);
        quarn_test::finishesInTime ("the change detector's end", [&] { detector.reset(); });
    }
    // The block above has ended and the held threads with it, so a check still waiting could run
    // now. Waiting for the jobs and then pumping gives a late result its chance to arrive before
    // the flag is read.
    EXPECT_TRUE (quarn_test::holdsWithinAMinute ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }));
    quarn_test::pumpMessages (100);
    EXPECT_FALSE (heard->load()) << "a check whose detector had gone delivered its result";
}
