#include "ThreadShutdown.h"

#include <memory>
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

void stopPoolThreads (juce::ThreadPool& pool, int patienceMilliseconds)
{
    if (! pool.removeAllJobs (true, patienceMilliseconds))
    {
        noteSlowExit ("A job of a thread pool", patienceMilliseconds);
        pool.removeAllJobs (true, -1);
    }

    const auto numThreads = static_cast<size_t> (pool.getNumThreads());
    auto departures = std::make_shared<LeavePoolJob::Departures>();

    // A thread that has run one of these jobs takes no other: it leaves as soon as it returns.
    for (size_t i = 0; i < numThreads; ++i)
        pool.addJob (new LeavePoolJob (departures), true);

    for (;;)
    {
        {
            const juce::ScopedLock sl (departures->lock);
            if (departures->threads.size() >= numThreads)
                break;
        }
        departures->arrived.wait (10);
    }

    const juce::ScopedLock sl (departures->lock);
    for (auto* thread : departures->threads)
        if (! thread->waitForThreadToExit (patienceMilliseconds))
        {
            noteSlowExit ("A thread of a thread pool", patienceMilliseconds);
            thread->waitForThreadToExit (-1);
        }
}
} // namespace data
