#include <gtest/gtest.h>

#include "data/GarbageCollector.h"
#include "data/ThreadShutdown.h"

#include <atomic>

// Work that overruns its owner's patience must be waited for, never killed: a killed thread
// never finishes what it was doing, which is what these tests look for.
namespace
{
constexpr int patienceMilliseconds = 50;
constexpr int overrunMilliseconds = 300;

/** Sees the exit request only after it has finished a step longer than the patience. */
class SlowToLeave final : public juce::Thread
{
public:
    SlowToLeave() : juce::Thread ("SlowToLeave") {}

    void run() override
    {
        started = true;
        while (! threadShouldExit())
            wait (5);
        juce::Thread::sleep (overrunMilliseconds);
        finished = true;
    }

    std::atomic<bool> started { false }, finished { false };
};

class SlowJob final : public juce::ThreadPoolJob
{
public:
    SlowJob() : juce::ThreadPoolJob ("SlowJob") {}

    JobStatus runJob() override
    {
        started = true;
        while (! shouldExit())
            juce::Thread::sleep (5);
        juce::Thread::sleep (overrunMilliseconds);
        finished = true;
        return jobHasFinished;
    }

    std::atomic<bool> started { false }, finished { false };
};

struct SlowToDelete : data::GarbageCollector::CollectedObject
{
    SlowToDelete (std::atomic<bool>& startedFlag, std::atomic<bool>& deletedFlag)
        : CollectedObject ("slow"), started (startedFlag), deleted (deletedFlag)
    {
    }

    ~SlowToDelete() override
    {
        started = true;
        juce::Thread::sleep (1200);
        deleted = true;
    }

    std::atomic<bool>& started;
    std::atomic<bool>& deleted;
};

void waitUntil (const std::atomic<bool>& flag)
{
    while (! flag.load())
        juce::Thread::sleep (1);
}
} // namespace

TEST (ThreadShutdown, AThreadSlowerThanThePatienceIsJoinedNotKilled)
{
    SlowToLeave thread;
    thread.startThread();
    waitUntil (thread.started);

    EXPECT_FALSE (data::stopThreadAndJoin (thread, patienceMilliseconds));
    EXPECT_TRUE (thread.finished.load());
    EXPECT_FALSE (thread.isThreadRunning());
}

TEST (ThreadShutdown, AThreadThatEndsWithinThePatienceIsReportedSo)
{
    SlowToLeave thread;
    thread.startThread();
    waitUntil (thread.started);

    EXPECT_TRUE (data::stopThreadAndJoin (thread, overrunMilliseconds * 10));
    EXPECT_TRUE (thread.finished.load());
}

TEST (ThreadShutdown, APoolIsEmptiedAndItsThreadsEndBeforeItGoes)
{
    SlowJob job;
    {
        juce::ThreadPool pool (3);
        pool.addJob (&job, false);
        waitUntil (job.started);

        data::stopPoolThreads (pool, patienceMilliseconds);

        EXPECT_TRUE (job.finished.load());
        EXPECT_EQ (pool.getNumJobs(), 0);
    }
    EXPECT_TRUE (job.finished.load());
}

TEST (ThreadShutdown, AnIdlePoolStopsWithoutWaitingForItsPatience)
{
    juce::ThreadPool pool (4);
    data::stopPoolThreads (pool, 60000);
    EXPECT_EQ (pool.getNumJobs(), 0);
}

TEST (ThreadShutdown, TheGarbageCollectorWaitsForADeletionLongerThanItsPatience)
{
    std::atomic<bool> started { false }, deleted { false };
    {
        data::GarbageCollector collector;
        collector.add (new SlowToDelete (started, deleted));
        // The collector's own pass deletes the object; the collector goes while that deletion
        // still has longer to run than the second the collector gives its thread.
        waitUntil (started);
    }
    EXPECT_TRUE (deleted.load());
}
