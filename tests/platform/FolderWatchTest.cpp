/*
 * Runs a FolderWatch over real folders and checks that changes below them are told. The watch
 * calls back on a thread of its own, where Notices stores what it hears under a lock and wakes
 * whoever waits. A test notes the number of notices, makes a change, and waits for a notice beyond
 * that number. When the system cannot watch folders at all, the tests are skipped.
 */
#include <gtest/gtest.h>

#include "platform/FolderWatch.h"
#include "support/FileFaults.h"
#include "support/TestHelpers.h"

#include <condition_variable>
#include <mutex>

namespace
{
using Notice = platform::FolderWatch::Notice;

/** What the watch's thread told, and a bounded wait for more. */
struct Notices
{
    // Guards the list, which the watch's thread fills while the test reads it.
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<Notice> told;

    platform::FolderWatch::Callback callback()
    {
        // The function keeps a pointer to this object, which must therefore outlive the watch. The
        // tests hold the watch in a local variable, so it goes before the fixture does.
        return [this] (Notice notice)
        {
            const std::scoped_lock hold (lock);
            told.push_back (notice);
            arrived.notify_all();
        };
    }

    /** True once a notice of the kind has come since the count of notices was `after`. */
    bool waitFor (Notice kind, size_t after)
    {
        std::unique_lock hold (lock);
        // Only notices from index `after` on count: with three told and `after` at 3, just a
        // fourth can match. The minimum keeps the start of the search inside the list. A notice
        // that has already come ends the wait at once.
        return arrived.wait_for (hold, std::chrono::seconds (20), [&]
                                 { return std::find (told.begin() + static_cast<std::ptrdiff_t> (std::min (after, told.size())), told.end(), kind) != told.end(); });
    }

    size_t count()
    {
        const std::scoped_lock hold (lock);
        return told.size();
    }
};

class FolderWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (platform::FolderWatch::willPoll())
            GTEST_SKIP() << quarn_test::absentFromMachine << "this system tells of no folder changes";

        // These exist before a watch starts, so they stand for content found at the start, unlike
        // the folders made later.
        ASSERT_TRUE (root.getChildFile ("Drums/Old").createDirectory().wasOk());
        ASSERT_TRUE (root.getChildFile ("Drums/Old/Kit.qdkp").replaceWithText ("kit"));
        ASSERT_TRUE (other.createDirectory().wasOk());
    }

    std::unique_ptr<platform::FolderWatch> startWatch()
    {
        // The third folder is never created, so a missing folder must not stop the others from
        // being watched.
        auto watch = platform::FolderWatch::create ({ root, other, temp.getChildFile ("Missing") }, notices.callback());
        // The first notice says every folder is watched.
        EXPECT_TRUE (notices.waitFor (Notice::changed, 0));
        return watch;
    }

    quarn_test::TemporaryFolder temp;
    // Built from temp, which therefore has to be declared first.
    juce::File root = temp.getChildFile ("Content");
    juce::File other = temp.getChildFile ("Additional");
    Notices notices;
};

TEST_F (FolderWatchTest, EveryKindOfChangeBelowTheRootsIsTold)
{
    auto watch = startWatch();
    ASSERT_NE (watch, nullptr);

    // The cases run in this order and build on each other: the renamed kit is the one removed
    // next, and the folders made or moved in are written to afterwards.
    const struct
    {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        { "a file saved in a root", [this] { ASSERT_TRUE (root.getChildFile ("Saved.qdkp").replaceWithText ("x")); } },
        { "a file saved two folders down", [this] { ASSERT_TRUE (root.getChildFile ("Drums/Old/New.qdkp").replaceWithText ("x")); } },
        { "a file rewritten", [this] { ASSERT_TRUE (root.getChildFile ("Drums/Old/Kit.qdkp").appendText ("more")); } },
        { "a file renamed", [this] { ASSERT_TRUE (root.getChildFile ("Drums/Old/Kit.qdkp").moveFileTo (root.getChildFile ("Drums/Old/Kit 2.qdkp"))); } },
        { "a file removed", [this] { ASSERT_TRUE (root.getChildFile ("Drums/Old/Kit 2.qdkp").deleteFile()); } },
        { "a file saved in the second root", [this] { ASSERT_TRUE (other.getChildFile ("Loop.flx").replaceWithText ("x")); } },
        { "a folder made", [this] { ASSERT_TRUE (root.getChildFile ("Drums/Later").createDirectory().wasOk()); } },
        { "a file saved in the folder made after the start", [this] { ASSERT_TRUE (root.getChildFile ("Drums/Later/Kit.qdkp").replaceWithText ("x")); } },
        { "a folder with a folder in it moved in", [this]
          {
              // Built outside the watched folders, so the move is the only change seen below the
              // root. The inner folder comes along with no notice of its own creation.
              const auto outside = temp.getChildFile ("Outside");
              ASSERT_TRUE (outside.getChildFile ("Inner").createDirectory().wasOk());
              ASSERT_TRUE (outside.moveFileTo (root.getChildFile ("Moved In")));
          } },
        { "a file saved in a folder that was moved in", [this] { ASSERT_TRUE (root.getChildFile ("Moved In/Inner/Kit.qdkp").replaceWithText ("x")); } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        const auto before = notices.count();
        testCase.change();
        EXPECT_TRUE (notices.waitFor (Notice::changed, before));
    }

    // Destroying the watch has to finish within a limit and must not hang on its thread.
    quarn_test::returnsInTime ("stopping the watch", [&watch] { watch.reset(); return true; });
}

TEST_F (FolderWatchTest, RunningOutOfWatchesIsToldSoThatTheOwnerCanPoll)
{
    // Set before the watch is created. The two roots with Drums and Drums/Old make four folders,
    // more than the two allowed.
    const platform::FolderWatch::ScopedFolderLimit limit (2);
    auto watch = platform::FolderWatch::create ({ root, other }, notices.callback());
    // Running out is told by a notice and not by a null result, so the owner has to listen for it.
    ASSERT_NE (watch, nullptr);
    EXPECT_TRUE (notices.waitFor (Notice::gaveUp, 0));
}
} // namespace
