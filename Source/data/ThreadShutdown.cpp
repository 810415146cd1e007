#include "ThreadShutdown.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace data
{
namespace
{
void noteSlowExit (const juce::String& what, int patienceMilliseconds)
{
    juce::Logger::writeToLog (what + " did not end within " + juce::String (patienceMilliseconds)
                              + " ms of being asked to; waiting for it to end");
}

void noteLeftRunning (const juce::String& what, int patienceMilliseconds)
{
    juce::Logger::writeToLog (what + " did not end within " + juce::String (patienceMilliseconds)
                              + " ms of being asked to; it is left to end on its own");
}

/** How often the keeper asks whether what it keeps has ended. */
constexpr int keeperCheckIntervalMs = 50;

class Keeper
{
public:
    static Keeper& get()
    {
        // Never destroyed: the process may end while a kept thread still runs.
        static auto* keeper = new Keeper();
        return *keeper;
    }

    void keep (std::shared_ptr<void> object, std::function<bool()> hasEnded)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            kept.push_back ({ std::move (object), std::move (hasEnded) });
            if (! started)
            {
                started = true;
                std::thread ([this] { run(); }).detach();
            }
        }
        changed.notify_one();
    }

    int getNumKept()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return static_cast<int> (kept.size());
    }

private:
    struct Kept
    {
        std::shared_ptr<void> object;
        std::function<bool()> hasEnded;
    };

    Keeper() = default;

    void run()
    {
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            changed.wait (lock, [this] { return ! kept.empty(); });
            changed.wait_for (lock, std::chrono::milliseconds (keeperCheckIntervalMs));

            std::vector<Kept> ended;
            for (auto item = kept.begin(); item != kept.end();)
            {
                if (item->hasEnded())
                {
                    ended.push_back (std::move (*item));
                    item = kept.erase (item);
                }
                else
                {
                    ++item;
                }
            }

            // Deleted outside the lock: a destructor may take time, and keep() must not wait.
            // Nothing is logged here: the framework's logger may be replaced meanwhile, unlocked.
            lock.unlock();
            ended.clear();
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Kept> kept;
    bool started = false;
};

/** Run by one pool thread each: that thread leaves the pool's loop once the job returns. */
class LeavePoolJob final : public juce::ThreadPoolJob
{
public:
    struct Departures
    {
        juce::CriticalSection lock;
        std::vector<juce::Thread*> threads;
        juce::WaitableEvent arrived;
    };

    explicit LeavePoolJob (std::shared_ptr<Departures> record) : juce::ThreadPoolJob ("Leave pool"), departures (std::move (record)) {}

    JobStatus runJob() override
    {
        auto* thread = juce::Thread::getCurrentThread();
        thread->signalThreadShouldExit();
        {
            const juce::ScopedLock sl (departures->lock);
            departures->threads.push_back (thread);
        }
        departures->arrived.signal();
        return jobHasFinished;
    }

private:
    const std::shared_ptr<Departures> departures;
};

/** Queues one leaving job per thread of the pool: a thread that has run one takes no other, so
    it leaves as soon as it returns. */
std::shared_ptr<LeavePoolJob::Departures> sendThreadsAway (juce::ThreadPool& pool, size_t numThreads)
{
    auto departures = std::make_shared<LeavePoolJob::Departures>();
    for (size_t i = 0; i < numThreads; ++i)
        pool.addJob (new LeavePoolJob (departures), true);
    return departures;
}

/** Waits until every thread has taken its leaving job; false once stillPatient says no. */
bool awaitDepartures (LeavePoolJob::Departures& departures, size_t numThreads, const std::function<bool()>& stillPatient)
{
    for (;;)
    {
        {
            const juce::ScopedLock sl (departures.lock);
            if (departures.threads.size() >= numThreads)
                return true;
        }
        if (! stillPatient())
            return false;
        departures.arrived.wait (10);
    }
}

/** Ends the pool's threads within the patience; false, with the pool still holding the
    jobs that did not return, when that was not enough. */
bool stopPoolThreadsWithin (juce::ThreadPool& pool, int patienceMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, patienceMilliseconds));
    const auto remaining = [deadline]
    {
        const auto now = juce::Time::getMillisecondCounter();
        return now >= deadline ? 0 : static_cast<int> (deadline - now);
    };

    if (! pool.removeAllJobs (true, patienceMilliseconds))
        return false;

    const auto numThreads = static_cast<size_t> (pool.getNumThreads());
    const auto departures = sendThreadsAway (pool, numThreads);
    if (! awaitDepartures (*departures, numThreads, [&remaining] { return remaining() > 0; }))
        return false;

    const juce::ScopedLock sl (departures->lock);
    for (auto* thread : departures->threads)
        if (! thread->waitForThreadToExit (remaining()))
            return false;

    return true;
}
} // namespace

bool stopThreadAndJoin (juce::Thread& thread, int patienceMilliseconds)
{
    thread.signalThreadShouldExit();
    thread.notify();

    if (thread.waitForThreadToExit (patienceMilliseconds))
        return true;

    noteSlowExit ("The thread \"" + thread.getThreadName() + "\"", patienceMilliseconds);
    thread.waitForThreadToExit (-1);
    return false;
}

void AbandonedThreads::keep (std::shared_ptr<void> object, std::function<bool()> hasEnded)
{
    Keeper::get().keep (std::move (object), std::move (hasEnded));
}

int AbandonedThreads::getNumKept()
{
    return Keeper::get().getNumKept();
}

bool stopThreadOrLeaveIt (std::unique_ptr<juce::Thread> thread, int patienceMilliseconds)
{
    if (thread == nullptr)
        return true;

    thread->signalThreadShouldExit();
    thread->notify();
    if (thread->waitForThreadToExit (patienceMilliseconds))
        return true;

    const auto what = "The thread \"" + thread->getThreadName() + "\"";
    noteLeftRunning (what, patienceMilliseconds);
    std::shared_ptr<juce::Thread> kept (std::move (thread));
    AbandonedThreads::keep (kept, [raw = kept.get()] { return ! raw->isThreadRunning(); });
    return false;
}

bool stopPoolOrLeaveIt (std::unique_ptr<juce::ThreadPool> pool, int patienceMilliseconds, std::shared_ptr<void> alsoKeep)
{
    if (pool == nullptr || stopPoolThreadsWithin (*pool, patienceMilliseconds))
        return true;

    noteLeftRunning ("A job of a thread pool", patienceMilliseconds);
    // The pool's own destructor, once its jobs have returned, ends its idle threads at once.
    std::shared_ptr<juce::ThreadPool> kept (std::move (pool));
    auto both = std::make_shared<std::pair<std::shared_ptr<juce::ThreadPool>, std::shared_ptr<void>>> (kept, std::move (alsoKeep));
    AbandonedThreads::keep (both, [raw = kept.get()] { return raw->getNumJobs() == 0; });
    return false;
}

void stopPoolThreads (juce::ThreadPool& pool, int patienceMilliseconds)
{
    if (! pool.removeAllJobs (true, patienceMilliseconds))
    {
        noteSlowExit ("A job of a thread pool", patienceMilliseconds);
        pool.removeAllJobs (true, -1);
    }

    const auto numThreads = static_cast<size_t> (pool.getNumThreads());
    const auto departures = sendThreadsAway (pool, numThreads);
    awaitDepartures (*departures, numThreads, [] { return true; });

    const juce::ScopedLock sl (departures->lock);
    for (auto* thread : departures->threads)
        if (! thread->waitForThreadToExit (patienceMilliseconds))
        {
            noteSlowExit ("A thread of a thread pool", patienceMilliseconds);
            thread->waitForThreadToExit (-1);
        }
}
} // namespace data
