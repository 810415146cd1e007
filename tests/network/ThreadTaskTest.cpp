#include "network/ThreadTask.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
TEST (ThreadTask, RunsOnceAndStopsWithItsOwner)
{
    std::atomic<bool> ran { false };
    {
        network::ThreadTask task ("Finished", [&] { ran = true; }, {});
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
        juce::Thread::sleep (20);
    }
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);
    EXPECT_TRUE (woken.load()) << "the exit request ends the wait";

    network::ThreadTask empty ("Empty", {}, {});
    EXPECT_FALSE (empty.isRunning());
}
} // namespace
