/*
 * Runs data::TaskQueue against its real thread and reads back what the tasks did from a locked
 * Journal. Tests hand over with events: a started event shows that a task is running before the
 * test acts on it, and a last task signals done once everything queued ahead of it has been dealt
 * with. Together they cover order, cancelling, waking, empty tasks, and destruction with a task
 * still running or stuck.
 */
#include <gtest/gtest.h>

#include "data/TaskQueue.h"
#include "support/StuckWork.h"
#include "support/TestHelpers.h"

#include <mutex>
#include <vector>

namespace
{
// An upper bound for a loaded machine. Waits end as soon as the event is signalled, so a passing
// test does not spend this time.
constexpr int generousWaitMs = 10000;

/** What the tasks did, written from the queue's thread. */
struct Journal
{
    void add (const juce::String& entry)
    {
        const std::scoped_lock guard (lock);
        entries.add (entry);
    }

    juce::StringArray get() const
    {
        // Returns a copy made under the lock, so the test can compare it while the queue's thread
        // keeps adding. The mutex is mutable so that this const method can take it.
        const std::scoped_lock guard (lock);
        return entries;
    }

    mutable std::mutex lock;
    juce::StringArray entries;
};

data::TaskQueue::Body record (Journal& journal, const juce::String& entry)
{
    // The journal is captured by reference and must outlive the task, while the entry is copied
    // because the caller's string may be a temporary.
    return [&journal, entry] (const std::atomic<bool>&) { journal.add (entry); };
}

data::TaskQueue::Body signal (juce::WaitableEvent& event)
{
    return [&event] (const std::atomic<bool>&) { event.signal(); };
}
} // namespace

TEST (TaskQueue, RunsTasksInOrderOneAtATime)
{
    Journal journal;
    std::atomic<int> running { 0 }, mostAtOnce { 0 };
    juce::WaitableEvent done;
    {
        data::TaskQueue queue;
        for (const auto* name : { "first", "second", "third" })
        {
            queue.addTask (name, [&, entry = juce::String (name)] (const std::atomic<bool>&)
            {
                // Each task counts itself in before its sleep and out after it. If two overlapped,
                // the second would see running at 2 and the maximum would no longer be 1; the 5 ms
                // sleep gives such an overlap time to happen.
                mostAtOnce = std::max (mostAtOnce.load(), ++running);
                juce::Thread::sleep (5);
                journal.add (entry);
                --running;
            });
        }
        queue.addTask ("done", signal (done));
        ASSERT_TRUE (done.wait (generousWaitMs));
    }
    EXPECT_EQ (journal.get(), juce::StringArray ({ "first", "second", "third" }));
    EXPECT_EQ (mostAtOnce.load(), 1);
}

TEST (TaskQueue, CancelAllRaisesTheRunningFlagAndSkipsQueuedTasks)
{
    Journal journal;
    juce::WaitableEvent started, done;
    data::TaskQueue queue;

    queue.addTask ("DNA analyze", [&] (const std::atomic<bool>& cancelled)
    {
        started.signal();
        while (! cancelled)
            juce::Thread::sleep (1);
        journal.add ("first saw cancel");
    });
    queue.addTask ("second", record (journal, "second"));
    queue.addTask ("third", record (journal, "third"));

    // Cancelling before the first task has started would drop it as a queued one, and its journal
    // entry would never appear.
    ASSERT_TRUE (started.wait (generousWaitMs));
    queue.cancelAll();
    // Added after the cancel, so it must run: cancelAll affects what is running or queued at that
    // moment and does not close the queue.
    queue.addTask ("after cancel", record (journal, "after cancel"));
    queue.addTask ("done", signal (done));

    ASSERT_TRUE (done.wait (generousWaitMs));
    EXPECT_EQ (journal.get(), juce::StringArray ({ "first saw cancel", "after cancel" }));
}

TEST (TaskQueue, WakesForTasksAddedWhileIdleOrBusy)
{
    Journal journal;
    // These events reset themselves when a wait succeeds, so done can be used for the idle part
    // and again for the busy part.
    juce::WaitableEvent release, started, done;
    data::TaskQueue queue;

    // Idle: the thread waits without time-out until a task arrives.
    queue.addTask ("idle", signal (done));
    ASSERT_TRUE (done.wait (generousWaitMs));

    // Busy: the task added meanwhile runs after the current one.
    queue.addTask ("busy", [&] (const std::atomic<bool>&)
    {
        started.signal();
        release.wait (generousWaitMs);
        journal.add ("busy");
    });
    ASSERT_TRUE (started.wait (generousWaitMs));
    // The busy task is still held by release, so this one is certain to arrive while the thread is
    // occupied.
    queue.addTask ("next", record (journal, "next"));
    queue.addTask ("done", signal (done));
    release.signal();

    ASSERT_TRUE (done.wait (generousWaitMs));
    EXPECT_EQ (journal.get(), juce::StringArray ({ "busy", "next" }));
}

TEST (TaskQueue, TaskWithoutBodyIsSkipped)
{
    Journal journal;
    juce::WaitableEvent done;
    data::TaskQueue queue;
    // There is nothing to call here. The thread must step over the task and still reach the two
    // behind it.
    queue.addTask ("empty", {});
    queue.addTask ("after", record (journal, "after"));
    queue.addTask ("done", signal (done));
    ASSERT_TRUE (done.wait (generousWaitMs));
    EXPECT_EQ (journal.get(), juce::StringArray ({ "after" }));
}

TEST (TaskQueue, DestructionCancelsTheRunningTaskAndDropsTheRest)
{
    Journal journal;
    juce::WaitableEvent started;
    {
        data::TaskQueue queue;
        queue.addTask ("long", [&] (const std::atomic<bool>& cancelled)
        {
            started.signal();
            while (! cancelled)
                juce::Thread::sleep (1);
            journal.add ("long saw cancel");
        });
        queue.addTask ("queued", record (journal, "queued"));
        ASSERT_TRUE (started.wait (generousWaitMs));
    }
    // The running task was not waited for: it sees its flag on its own.
    EXPECT_TRUE (quarn_test::holdsWithinAMinute ([&] { return journal.get().contains ("long saw cancel"); }));
    // Gives a wrongly kept task time to write its entry before the journal is compared.
    quarn_test::pumpMessages (50);
    EXPECT_EQ (journal.get(), juce::StringArray ({ "long saw cancel" }));
}

TEST (TaskQueue, AQueueWhoseTaskIsStuckReturnsAtOnceAndRunsNothingMore)
{
    // Shared rather than local, because a stuck task may outlive the function that queued it.
    auto ranAfter = std::make_shared<std::atomic<bool>> (false);
    quarn_test::expectOwnerLeavesStuckWork ("a task queue", [ranAfter] (std::shared_ptr<quarn_test::StuckWork> work)
    {
        // The lambda returned below has to be copyable to be stored in a std::function, so the
        // unique_ptr is held through a shared_ptr. Calling that lambda destroys the queue while
        // its task is stuck.
        auto queue = std::make_shared<std::unique_ptr<data::TaskQueue>> (std::make_unique<data::TaskQueue>());
        (*queue)->addTask ("stuck", [work] (const std::atomic<bool>&) { work->wait(); });
        (*queue)->addTask ("after", [ranAfter] (const std::atomic<bool>&) { *ranAfter = true; });
        return [queue] { queue->reset(); };
    });
    // Waits until no job thread is running before looking at the flag, so the queued task has had
    // its chance to run by mistake.
    EXPECT_TRUE (quarn_test::holdsWithinAMinute ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }));
    EXPECT_FALSE (ranAfter->load());
}
