/*
 * Exercises a task that runs a function on its own thread: work that ends by itself, work woken
 * from a wait when the owner goes, an empty function, and work that does not stop.
 */
#include "network/ThreadTask.h"

#include <gtest/gtest.h>

#include "support/StuckWork.h"

#include <atomic>

namespace
{
TEST (ThreadTask, RunsOnceAndStopsWithItsOwner)
{
    std::atomic<bool> ran { false };
    {
        network::ThreadTask task ("Finished", [&] { ran = true; }, {});
        // Polls at most 500 times 2 ms, about one second, so a hung task fails the check below
        // instead of blocking the test.
        for (int i = 0; i < 500 && task.isRunning(); ++i)
            juce::Thread::sleep (2);
        EXPECT_FALSE (task.isRunning());
    }
    EXPECT_TRUE (ran.load());

    std::atomic<bool> woken { false };
    const auto started = juce::Time::getMillisecondCounter();
    {
        network::ThreadTask task ("Waiting", [&]
        {
            woken = juce::Thread::getCurrentThread()->wait (5000);
        }, { 7000, juce::Thread::Priority::low });
        // Lets the thread enter its wait first. That wait returns true only when notified, so
        // woken tells a wake from a timeout.
        juce::Thread::sleep (20);
    }
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);
    EXPECT_TRUE (woken.load()) << "the exit request ends the wait";

    network::ThreadTask empty ("Empty", {}, {});
    EXPECT_FALSE (empty.isRunning());
}

TEST (ThreadTask, ATaskStuckInItsWorkIsLeftRunningWhenItsOwnerGoes)
{
    quarn_test::expectOwnerLeavesStuckWork ("a thread task", [] (std::shared_ptr<quarn_test::StuckWork> work)
    {
        // The shared_ptr keeps the returned lambda copyable, and calling that lambda destroys the
        // task while its work still waits.
        auto task = std::make_shared<std::unique_ptr<network::ThreadTask>> (
            std::make_unique<network::ThreadTask> ("Stuck", [work] { work->wait(); }, network::ThreadTask::Options { 50, juce::Thread::Priority::low }));
        return [task] { task->reset(); };
    });
}
} // namespace
