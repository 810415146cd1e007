/*
 * Tests two ways of ending work that overruns its patience. Joining stops wait for slow work to
 * finish, however long it takes; the leaving stops return while the work is still stuck and hand
 * it to data::AbandonedThreads, whose keeper deletes it once it has ended. Slow helpers notice the
 * exit request but finish late, while stuck ones block on a StuckRead until the test releases it.
 * Flags set by runs and destructors show how far each one got.
 */
#include <gtest/gtest.h>

#include "data/BackgroundJob.h"
#include "data/GarbageCollector.h"
#include "data/TaskQueue.h"
#include "data/ThreadShutdown.h"
#include "support/FileFaults.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <utility>

// Work that overruns its owner's patience must be waited for, never killed: a killed thread
// never finishes what it was doing, which is what these tests look for.
namespace
{
// The overrun is six times the patience, so a stop given 50 ms runs out of time while the helper
// is in its 300 ms step.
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
        // A plain sleep cannot be cut short by notify(), as the wait() above could, so the step
        // lasts its full length after the exit request.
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

// Reports through references because the object itself is gone by the time the test reads the
// flags. The flags must therefore outlive the collector.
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

struct StuckRead;

/** Collected garbage whose destructor is stuck. */
struct StuckToDelete : data::GarbageCollector::CollectedObject
{
    explicit StuckToDelete (std::shared_ptr<StuckRead> readToUse) : CollectedObject ("stuck"), read (std::move (readToUse)) {}
    // Defined further down, once StuckRead is a complete type.
    ~StuckToDelete() override;

    const std::shared_ptr<StuckRead> read;
};

void waitUntil (const std::atomic<bool>& flag)
{
    // Has no time limit: it returns when the work has really begun, so that the stop which follows
    // meets running work and not a thread still starting up.
    while (! flag.load())
        juce::Thread::sleep (1);
}

/** True once the condition holds; false after a minute. */
bool holdsWithinAMinute (const std::function<bool()>& condition)
{
    // Tests the condition before each 1 ms sleep and once more after the loop, so a condition that
    // becomes true during the last sleep still counts.
    for (int i = 0; i < 60000 && ! condition(); ++i)
        juce::Thread::sleep (1);
    return condition();
}

/** A reader stuck where no exit request reaches it (a read that never returns), until the
    test lets it go. */
struct StuckRead
{
    std::promise<void> release;
    // Initialised from release, so it has to stay declared after it. The future is shared so that
    // wait() can be called on it without using it up. The promise can be fulfilled once, which
    // makes each StuckRead good for a single release.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started { false }, returned { false }, deleted { false };

    void wait()
    {
        // Set before blocking, so a test that sees started knows the work is about to block or
        // already has. Returned is set after the release, which lets a test show that a stop came
        // back while the work was still stuck.
        started = true;
        released.wait();
        returned = true;
    }
};

// Here the deletion itself is what gets stuck, on the collector's thread. The flag is set last, so
// it means that the destructor has got through.
StuckToDelete::~StuckToDelete()
{
    read->wait();
    read->deleted = true;
}

class StuckThread final : public juce::Thread
{
public:
    explicit StuckThread (std::shared_ptr<StuckRead> readToUse) : juce::Thread ("StuckThread"), read (std::move (readToUse)) {}
    // Tells the test that the thread object was deleted. The shared pointer keeps the StuckRead
    // alive for as long as either the test or the thread needs it.
    ~StuckThread() override { read->deleted = true; }

    void run() override { read->wait(); }

private:
    const std::shared_ptr<StuckRead> read;
};

class StuckJob final : public juce::ThreadPoolJob
{
public:
    explicit StuckJob (std::shared_ptr<StuckRead> readToUse) : juce::ThreadPoolJob ("StuckJob"), read (std::move (readToUse)) {}
    ~StuckJob() override { read->deleted = true; }

    JobStatus runJob() override
    {
        read->wait();
        return jobHasFinished;
    }

private:
    const std::shared_ptr<StuckRead> read;
};
} // namespace

TEST (ThreadShutdown, AThreadSlowerThanThePatienceIsJoinedNotKilled)
{
    SlowToLeave thread;
    thread.startThread();
    waitUntil (thread.started);

    // False reports that the 50 ms ran out, yet finished is already true when the call returns:
    // the thread was waited for past its patience and completed its last step.
    EXPECT_FALSE (data::stopThreadAndJoin (thread, patienceMilliseconds));
    EXPECT_TRUE (thread.finished.load());
    EXPECT_FALSE (thread.isThreadRunning());
}

TEST (ThreadShutdown, AThreadThatEndsWithinThePatienceIsReportedSo)
{
    SlowToLeave thread;
    thread.startThread();
    waitUntil (thread.started);

    // Ten times the overrun, 3000 ms against a 300 ms step, so the thread leaves in time and the
    // result is true.
    EXPECT_TRUE (data::stopThreadAndJoin (thread, overrunMilliseconds * 10));
    EXPECT_TRUE (thread.finished.load());
}

TEST (ThreadShutdown, APoolIsEmptiedAndItsThreadsEndBeforeItGoes)
{
    SlowJob job;
    {
        juce::ThreadPool pool (3);
        // The pool does not own the job, so its flags can still be read after the pool has gone.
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

TEST (ThreadShutdown, TheGarbageCollectorWaitsForASlowDeletionWithinItsPatience)
{
    std::atomic<bool> started { false }, deleted { false };
    {
        data::GarbageCollector collector;
        collector.add (new SlowToDelete (started, deleted));
        // The collector's own pass deletes the object; the collector goes while that deletion
        // still has longer to run than a pass, though not than the collector's patience.
        waitUntil (started);
    }
    EXPECT_TRUE (deleted.load());
}

TEST (ThreadShutdown, AStuckThreadPoolOrJobIsLeftToEndOnItsOwnAndDeletedOnceItHas)
{
    struct Case
    {
        const char* what;
        std::function<void (std::shared_ptr<StuckRead>)> startAndStop;
    };
    const Case cases[] {
        { "a thread",
          [] (std::shared_ptr<StuckRead> read)
          {
              auto thread = std::make_unique<StuckThread> (read);
              thread->startThread();
              waitUntil (read->started);
              EXPECT_FALSE (data::stopThreadOrLeaveIt (std::move (thread), patienceMilliseconds));
          } },
        { "a pool",
          [] (std::shared_ptr<StuckRead> read)
          {
              auto pool = std::make_unique<juce::ThreadPool> (2);
              pool->addJob (new StuckJob (read), true);
              waitUntil (read->started);
              EXPECT_FALSE (data::stopPoolOrLeaveIt (std::move (pool), patienceMilliseconds));
          } },
        { "the background jobs' threads at shutdown",
          [] (std::shared_ptr<StuckRead> read)
          {
              // No object with a destructor is involved here, so the work sets the deleted flag
              // itself once its wait is over. The task queue case does the same.
              data::JobThreads::getInstance()->run ("stuck", [read] { read->wait(); read->deleted = true; });
              waitUntil (read->started);
              data::JobThreads::deleteInstance();
          } },
        { "a task queue",
          [] (std::shared_ptr<StuckRead> read)
          {
              auto queue = std::make_unique<data::TaskQueue>();
              queue->addTask ("stuck", [read] (const std::atomic<bool>&) { read->wait(); read->deleted = true; });
              // Destroying the queue must drop this task for good. It would run after the release
              // if it were still queued, and then fail the test.
              queue->addTask ("never run", [] (const std::atomic<bool>&) { ADD_FAILURE() << "a task queued behind the stuck one ran"; });
              waitUntil (read->started);
              queue.reset();
          } },
        { "the garbage collector",
          [] (std::shared_ptr<StuckRead> read)
          {
              auto collector = std::make_unique<data::GarbageCollector>();
              collector->add (new StuckToDelete (read));
              waitUntil (read->started);
              collector.reset();
          } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        // The count is compared with its value before the case rather than with zero, so work kept
        // from elsewhere does not disturb the result.
        const auto keptBefore = data::AbandonedThreads::getNumKept();
        auto read = std::make_shared<StuckRead>();

        quarn_test::returnsInTime (testCase.what, [&] { testCase.startAndStop (read); return true; });
        // Checked before the release, so it proves that the stop returned while the work was still
        // blocked.
        EXPECT_FALSE (read->returned.load());

        read->release.set_value();
        // Waits for both the deletion and the count, so nothing from this case is still being kept
        // when the next one starts.
        EXPECT_TRUE (holdsWithinAMinute ([&] { return read->deleted.load() && data::AbandonedThreads::getNumKept() == keptBefore; }));
    }
}

TEST (ThreadShutdown, TheStopsOfOneTeardownShareItsDeadline)
{
    EXPECT_EQ (data::StopDeadline::limit (60000), data::StopDeadline::instanceMilliseconds) << "no stop waits past an instance's deadline";
    EXPECT_EQ (data::StopDeadline::limit (30), 30);
    EXPECT_FALSE (data::StopDeadline::isTearingDown());

    std::vector<std::shared_ptr<StuckRead>> reads;
    const auto started = juce::Time::getMillisecondCounter();
    {
        // Opens a shared deadline of 400 ms. While it is open, limit() cuts a requested wait down
        // to the time that remains.
        const data::StopDeadline::Scope teardown (400);
        EXPECT_TRUE (data::StopDeadline::isTearingDown());
        {
            const data::StopDeadline::Scope inner (5000);
            // A request of -1 would otherwise mean waiting without end. Even that is cut to the
            // outer 400 ms, although the inner scope asked for 5000.
            EXPECT_LE (data::StopDeadline::limit (-1), 400) << "an inner deadline never reaches past its outer one";
        }

        // Five stops, each stuck and each asking for the whole deadline: together they still end in time.
        for (int i = 0; i < 5; ++i)
        {
            reads.push_back (std::make_shared<StuckRead>());
            auto thread = std::make_unique<StuckThread> (reads.back());
            thread->startThread();
            waitUntil (reads.back()->started);
            // The first stop uses up what is left of the 400 ms and the later ones find nothing
            // remaining, so they give up at once instead of adding their own patience.
            EXPECT_FALSE (data::stopThreadOrLeaveIt (std::move (thread), data::StopDeadline::instanceMilliseconds));
        }
        EXPECT_EQ (data::StopDeadline::limit (1000), 0);
    }
    const auto took = juce::Time::getMillisecondCounter() - started;
    // The bound is the deadline; the margin is for a loaded machine, far below five full patiences.
    EXPECT_LT (took, 400u + 1500u);
    EXPECT_FALSE (data::StopDeadline::isTearingDown());

    // The threads were left running, so each must be released before its keeper can delete it.
    for (auto& read : reads)
        read->release.set_value();
    EXPECT_TRUE (holdsWithinAMinute ([&] { return std::all_of (reads.begin(), reads.end(), [] (auto& r) { return r->deleted.load(); }); }));
}

TEST (ThreadShutdown, TheKeeperRunsOnlyWhileItKeepsSomethingAndEndsWithTheProcess)
{
    // Work left by an earlier test may still be in the keeper's hands, so its departure is awaited
    // rather than assumed.
    EXPECT_TRUE (holdsWithinAMinute ([] { return ! data::AbandonedThreads::isKeeperRunning(); })) << "nothing kept, nothing running";

    // A thread left to end on its own that does end: the keeper deletes it and goes.
    auto ending = std::make_shared<StuckRead>();
    {
        auto thread = std::make_unique<StuckThread> (ending);
        thread->startThread();
        waitUntil (ending->started);
        EXPECT_FALSE (data::stopThreadOrLeaveIt (std::move (thread), 10));
    }
    EXPECT_TRUE (data::AbandonedThreads::isKeeperRunning());
    ending->release.set_value();
    // The deletion and the keeper's exit are separate steps, so both are awaited together.
    EXPECT_TRUE (holdsWithinAMinute ([&] { return ending->deleted.load() && ! data::AbandonedThreads::isKeeperRunning(); }));

    // One still stuck when the process ends: the keeper ends within its patience all the same,
    // and the stuck thread, left alone, is never deleted under itself.
    auto stuck = std::make_shared<StuckRead>();
    {
        auto thread = std::make_unique<StuckThread> (stuck);
        thread->startThread();
        waitUntil (stuck->started);
        EXPECT_FALSE (data::stopThreadOrLeaveIt (std::move (thread), 10));
    }
    const auto started = juce::Time::getMillisecondCounter();
    // False reports that something was still stuck when the 300 ms ran out. The keeper is gone all
    // the same and the kept count is 0, because the stuck thread has been given up, not deleted.
    EXPECT_FALSE (quarn_test::returnsInTime ("the keeper's end", [] { return data::AbandonedThreads::endKeeper (300); }));
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 300u + 1500u);
    EXPECT_FALSE (data::AbandonedThreads::isKeeperRunning());
    EXPECT_EQ (data::AbandonedThreads::getNumKept(), 0);

    // The thread now ends by itself. Its object is never destroyed, so it goes on holding its
    // share of the StuckRead and the flags stay valid to the end.
    stuck->release.set_value();
    EXPECT_TRUE (holdsWithinAMinute ([&] { return stuck->returned.load(); }));
    // Leaves time for a mistaken deletion to show before the flag is checked.
    juce::Thread::sleep (100);
    EXPECT_FALSE (stuck->deleted.load()) << "forgotten at the end, never deleted";
    EXPECT_FALSE (data::AbandonedThreads::isKeeperRunning());
}
