/*
 * Checks how a map write under way is coordinated with a withdrawal and with the end of the
 * program. Withdrawing waits for an open that has begun and refuses later ones. A static count
 * covers the writes from construction to release, and waitForAll waits on it for a limited time.
 * Promises, atomics and short waits force the thread order that each check needs.
 */
#include "model/map/MapWrite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace
{
// Collects log messages while it lives. JUCE keeps only a pointer to the current logger, so the
// destructor has to unset it. Messages can arrive from other threads, hence the lock on both
// sides.
class CapturingLogger final : public juce::Logger
{
public:
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    juce::String getText()
    {
        const juce::ScopedLock sl (lock);
        return messages.joinIntoString ("\n");
    }

private:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        messages.add (message);
    }

    juce::CriticalSection lock;
    juce::StringArray messages;
};
} // namespace

TEST (MapWrite, AWithdrawalWaitsForAnOpenUnderWayAndStopsEveryLaterOne)
{
    model::MapWrite write (juce::File ("/nowhere/Withdrawn.qnmap2"));
    // Keeps the callback inside the open until the test lets it end.
    std::promise<void> letOpenEnd;
    std::atomic<bool> opening { false }, openEnded { false };

    std::thread writer ([&]
                        {
                            EXPECT_TRUE (write.openUnlessWithdrawn ("records", [&]
                                                                    {
                                                                        opening = true;
                                                                        letOpenEnd.get_future().wait();
                                                                        openEnded = true;
                                                                    }));
                        });
    // The withdrawal must not start before the callback is running, or it could win and the open
    // would be refused.
    while (! opening)
        std::this_thread::yield();

    auto withdrawal = std::async (std::launch::async, [&]
                                  {
                                      // The flag is read right after withdraw returns, so true
                                      // means that the open had ended by then.
                                      write.withdraw();
                                      // A file opened after the deletion looked would be made again at its path.
                                      return openEnded.load();
                                  });
    EXPECT_EQ (withdrawal.wait_for (std::chrono::milliseconds (50)), std::future_status::timeout)
        << "the withdrawal returned while the file was still being opened";
    letOpenEnd.set_value();
    EXPECT_TRUE (withdrawal.get());
    writer.join();

    EXPECT_TRUE (write.isWithdrawn());
    bool opened = false;
    // After the withdrawal the callback isn't run at all, and the caller learns it from the false.
    EXPECT_FALSE (write.openUnlessWithdrawn ("model", [&] { opened = true; }));
    EXPECT_FALSE (opened);
}

TEST (MapWrite, TheEndWaitsForWritesWithinItsPatienceAndNamesThoseItLeaves)
{
    const juce::File mapFile ("/nowhere/Still writing.qnmap2");
    // Counts are compared with this starting value, so the test doesn't assume that it is zero.
    const auto before = model::MapWrite::getNumUnderWay();
    auto write = std::make_unique<model::MapWrite> (mapFile);
    EXPECT_EQ (model::MapWrite::getNumUnderWay(), before + 1);

    {
        CapturingLogger logger;
        // Nobody releases the write in this block, so the 20 ms run out and the file left behind
        // is named in the log.
        EXPECT_FALSE (model::MapWrite::waitForAll (20));
        EXPECT_TRUE (logger.getText().contains (mapFile.getFullPathName())) << logger.getText();
    }

    // Released by its thread while the end waits: the wait ends with it.
    std::thread releaser ([&]
                          {
                              std::this_thread::sleep_for (std::chrono::milliseconds (20));
                              write->release();
                          });
    // The long limit is only a ceiling, as the wait ends as soon as the write is released.
    EXPECT_TRUE (model::MapWrite::waitForAll (60000));
    releaser.join();
    EXPECT_EQ (model::MapWrite::getNumUnderWay(), before);

    // The write was released by hand above, so its destructor must not lower the count again.
    write.reset();
    EXPECT_EQ (model::MapWrite::getNumUnderWay(), before) << "released once";
}
