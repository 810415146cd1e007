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

thread_local StopDeadline::Scope* innermostScope = nullptr;

class Keeper
{
public:
    static Keeper& get()
    {
        // Never destroyed: a thread stuck in what it keeps may outlast every static of ours.
        static auto* keeper = new Keeper();
        return *keeper;
    }

    void keep (std::shared_ptr<void> object, std::function<bool()> hasEnded)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            kept.push_back ({ std::move (object), std::move (hasEnded) });
            if (! running)
            {
                running = true;
                ending = false;
                thread = std::thread ([this] { run(); });
            }
        }
        changed.notify_all();
    }

    int getNumKept()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return static_cast<int> (kept.size());
    }

    bool isRunning()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return running;
    }

    bool end (int patienceMilliseconds)
    {
        std::unique_lock<std::mutex> lock (mutex);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, patienceMilliseconds));
        // The keeper's loop leaves by itself once it holds nothing.
        idle.wait_until (lock, deadline, [this] { return ! running; });

        const auto nothingLeft = kept.empty();
        if (running)
        {
            ending = true;
            changed.notify_all();
            // It sees the request at its next look, a check interval at most, unless a deletion
            // it makes meanwhile takes longer: that too is bounded by the patience.
            idle.wait_until (lock, deadline + std::chrono::milliseconds (2 * keeperCheckIntervalMs), [this] { return ! running; });
        }

        // What is still stuck is forgotten, not deleted: its thread may still use it.
        for (auto& item : kept)
            forgotten.push_back (std::move (item.object));
        kept.clear();
        return nothingLeft;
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
        while (! kept.empty() && ! ending)
        {
            changed.wait_for (lock, std::chrono::milliseconds (keeperCheckIntervalMs));
            if (ending)
                break;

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

        // Nothing of ours runs on here once nothing is kept: the next keep starts a new thread.
        // Let go of by itself, so that no ended thread waits to be joined.
        running = false;
        thread.detach();
        idle.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed, idle;
    std::vector<Kept> kept;
    std::vector<std::shared_ptr<void>> forgotten;
    std::thread thread;
    bool running = false, ending = false;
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

    const auto emptied = pool.removeAllJobs (true, patienceMilliseconds);

    // Sent away even when a job is stuck: its thread leaves once the job returns, so that a
    // pool left to end on its own has no thread waiting in it for ever.
    const auto numThreads = static_cast<size_t> (pool.getNumThreads());
    const auto departures = sendThreadsAway (pool, numThreads);
    if (! emptied)
        return false;

    if (! awaitDepartures (*departures, numThreads, [&remaining] { return remaining() > 0; }))
        return false;

    const juce::ScopedLock sl (departures->lock);
    for (auto* thread : departures->threads)
        if (! thread->waitForThreadToExit (remaining()))
            return false;

    return true;
}
} // namespace

StopDeadline::Scope::Scope (int milliseconds)
    : end (juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, milliseconds))),
      outer (innermostScope)
{
    innermostScope = this;
}

StopDeadline::Scope::~Scope()
{
    innermostScope = outer;
}

int StopDeadline::Scope::remaining() const noexcept
{
    const auto now = juce::Time::getMillisecondCounter();
    const auto own = now >= end ? 0 : static_cast<int> (end - now);
    return outer != nullptr ? juce::jmin (own, outer->remaining()) : own;
}

int StopDeadline::limit (int requestedMilliseconds) noexcept
{
    const auto requested = requestedMilliseconds < 0 ? processMilliseconds : requestedMilliseconds;
    return juce::jmin (requested, innermostScope != nullptr ? innermostScope->remaining() : instanceMilliseconds);
}

bool StopDeadline::isTearingDown() noexcept
{
    return innermostScope != nullptr;
}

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

bool AbandonedThreads::endKeeper (int patienceMilliseconds)
{
    return Keeper::get().end (patienceMilliseconds);
}

bool AbandonedThreads::isKeeperRunning()
{
    return Keeper::get().isRunning();
}

bool stopThreadOrLeaveIt (std::unique_ptr<juce::Thread> thread, int patienceMilliseconds)
{
    if (thread == nullptr)
        return true;

    patienceMilliseconds = StopDeadline::limit (patienceMilliseconds);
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
    patienceMilliseconds = StopDeadline::limit (patienceMilliseconds);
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
