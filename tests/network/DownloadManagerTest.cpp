/*
 * Runs downloads from local test servers into temporary folders and checks what ends up on disk,
 * what progress is reported and how quickly work stops. The list manager is driven through
 * startDownload, message pumping and cancelDownload or destruction, while downloadToFile is called
 * directly for the rules on hosts. Both depend on the shared download settings, which the fixture
 * opens for loopback and clears afterwards. Files that fail are expected to leave no finished
 * target.
 */
#include "network/DownloadManager.h"
#include "network/FileDownload.h"

#include "data/ThreadShutdown.h"
#include "support/SilentServer.h"
#include "support/StuckWork.h"
#include "support/TestHelpers.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using quarn_test::TestHttpServer;

// The length is exact only for multiples of 4, as used here: 1000 gives 250 repeats, while 1002
// would also give 1000 bytes.
juce::String content (int numBytes)
{
    return juce::String::repeatedString ("kick", numBytes / 4);
}

/** Downloads are allowed from the loopback test servers only while a case runs. */
class DownloadManager : public ::testing::Test
{
protected:
    DownloadManager() { network::setDownloadSettings ({ { "127.0.0.1" }, {} }); }
    ~DownloadManager() override { network::setDownloadSettings ({}); }
};

// Four files with four outcomes: complete, resumed after a cut, cut for good, and missing. One
// failure must not keep the others from finishing.
TEST_F (DownloadManager, FetchesResumesAndLeavesFailuresAsPartialFiles)
{
    std::atomic<int> resumableCalls { 0 };
    TestHttpServer server ([&] (const TestHttpServer::Request& request)
    {
        if (request.path == "/ok.wav")
            return TestHttpServer::serveBytes (request, content (1000), false);
        if (request.path == "/resumed.wav")
        {
            // The first answer stops at 30000 of 60000 bytes. Ranges are supported, so a second
            // request can supply the rest, which is why the count below is 2.
            auto reply = TestHttpServer::serveBytes (request, content (60000), true);
            if (resumableCalls++ == 0)
                reply.truncateAfter = 30000;
            return reply;
        }
        if (request.path == "/halfway.wav")
        {
            // Every answer is cut and ranges are not offered, so this file cannot be completed.
            // What did arrive stays under the .partial name, and the real name never shows half a
            // file.
            auto reply = TestHttpServer::serveBytes (request, content (60000), false);
            reply.truncateAfter = 30000;
            return reply;
        }
        TestHttpServer::Reply missing;
        missing.status = 404;
        missing.body = "<?xml version=\"1.0\"?><Error/>";
        return missing;
    });

    quarn_test::TemporaryFolder folder;
    std::vector<float> reports;
    network::DownloadManager_FileList manager;
    manager.setProgressCallback ([&] (float p) { reports.push_back (p); });
    std::vector<network::DownloadManager_FileList::FileEntry> files;
    // The subfolders do not exist yet, so the download has to create them.
    for (const auto* name : { "ok.wav", "resumed.wav", "halfway.wav", "missing.wav" })
        files.push_back ({ server.url (name), folder.getChildFile ("Samples/sub/" + juce::String (name)) });
    manager.startDownload (files);

    // Waits for the final report as well as the end of the work, as both are checked below.
    // Progress reaches 1 although two of the four files fail: it measures what has been dealt
    // with, not success.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! manager.isDownloading() && ! reports.empty() && reports.back() == 1.0f; }, 10000));
    EXPECT_EQ (0.0f, reports.front());
    const auto samples = folder.getChildFile ("Samples/sub");
    EXPECT_EQ (content (1000), samples.getChildFile ("ok.wav").loadFileAsString());
    EXPECT_EQ (content (60000), samples.getChildFile ("resumed.wav").loadFileAsString());
    EXPECT_EQ (2, resumableCalls.load());
    EXPECT_FALSE (samples.getChildFile ("halfway.wav").exists());
    EXPECT_TRUE (samples.getChildFile ("halfway.wav.partial").existsAsFile());
    EXPECT_FALSE (samples.getChildFile ("missing.wav").exists());
}

// The answer is held back for 1500 ms and the cancel comes after about 100 ms, so the download is
// still waiting when it is stopped.
TEST_F (DownloadManager, CancelStopsASlowDownload)
{
    TestHttpServer server ([] (const TestHttpServer::Request& request)
    {
        auto reply = TestHttpServer::serveBytes (request, content (1000), false);
        reply.delayMilliseconds = 1500;
        return reply;
    });
    quarn_test::TemporaryFolder folder;
    std::vector<float> reports;
    network::DownloadManager_FileList manager;
    manager.setProgressCallback ([&] (float p) { reports.push_back (p); });
    std::vector<network::DownloadManager_FileList::FileEntry> files { { server.url ("slow.wav"), folder.getChildFile ("slow.wav") } };
    manager.startDownload (files);
    juce::Thread::sleep (100);
    manager.cancelDownload();
    // Checked without pumping messages, so the state must already be settled when cancelDownload
    // returns. The progress value becomes -1, while the last value the callback saw is 0.
    EXPECT_FALSE (manager.isDownloading());
    EXPECT_EQ (-1.0f, manager.getProgress());
    EXPECT_EQ (0.0f, reports.back());
    EXPECT_FALSE (folder.getChildFile ("slow.wav").exists());
}
TEST_F (DownloadManager, OnlyAllowedHostsAreContacted)
{
    std::atomic<int> requests { 0 };
    TestHttpServer server ([&] (const TestHttpServer::Request& request)
    {
        ++requests;
        return TestHttpServer::serveBytes (request, content (1000), true);
    });
    // Now the local server's own host is no longer listed. The second address has a listed host
    // but uses plain http outside loopback, and the third is not a web address.
    network::setDownloadSettings ({ { "samples.example.com" }, {} });

    quarn_test::TemporaryFolder folder;
    const auto target = folder.getChildFile ("kick.wav");
    for (const auto& address : { server.getBaseAddress() + "kick.wav", juce::String ("http://samples.example.com/kick.wav"),
                                 juce::String ("file:///etc/passwd") })
        EXPECT_EQ (2, network::downloadToFile (juce::URL (address), target, {}, {}).getStatusCode()) << address;
    // The refusal has to come before any connection, not after an answer has been received.
    EXPECT_EQ (0, requests.load());
    EXPECT_FALSE (target.exists());

    network::setDownloadSettings ({ { "127.0.0.1" }, {} });
    std::vector<double> fractions;
    EXPECT_EQ (200, network::downloadToFile (server.url ("kick.wav"), target, {}, [&] (double f) { fractions.push_back (f); })
                        .getStatusCode());
    EXPECT_EQ (content (1000), target.loadFileAsString());
    ASSERT_FALSE (fractions.empty());
    EXPECT_EQ (1.0, fractions.back());
}
} // namespace

namespace
{
// Destroying the manager while its threads wait on a silent server must not take as long as their
// network timeouts.
TEST_F (DownloadManager, GoesWithinTheDeadlineWhileItsServerNeverAnswers)
{
    quarn_test::SilentServer server;
    quarn_test::TemporaryFolder folder;
    // Held by pointer so that its destruction can be started and timed at a chosen moment.
    auto manager = std::make_unique<network::DownloadManager_FileList>();
    std::vector<network::DownloadManager_FileList::FileEntry> files;
    for (int i = 0; i < 8; ++i)
        files.push_back ({ juce::URL (server.getAddress() + "kick" + juce::String (i) + ".wav"), folder.getChildFile ("kick" + juce::String (i) + ".wav") });
    manager->startDownload (files);
    // Waits until there are as many connections as pool threads, so that the end is timed with the
    // pool fully occupied.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return server.getNumConnections() >= network::DownloadManager_FileList::numPoolThreads; }, 20000));

    const auto started = juce::Time::getMillisecondCounter();
    quarn_test::finishesInTime ("the download manager's end", [&] { manager.reset(); });
    // The bound is the stop deadline, not a speed: the margin is for a loaded machine.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) data::StopDeadline::instanceMilliseconds + 1500u);
    EXPECT_FALSE (folder.getChildFile ("kick0.wav").exists());
}
} // namespace
