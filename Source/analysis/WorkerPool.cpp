#include "analysis/WorkerPool.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
#endif

namespace analysis
{
namespace
{
    // About a few tens of microseconds of spinning: longer than the serial steps between the
    // loops of a layout, far shorter than a sleep and wake-up.
    constexpr int spinsBeforeYield = 2000;
    constexpr int yieldsBeforeSleep = 50;

    void pause() noexcept
    {
       #if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
       #endif
    }

    /** Spins, then yields, until ready() holds; false if it still does not after that. */
    template <typename Ready>
    bool spinUntil (Ready&& ready) noexcept
    {
        for (int i = 0; i < spinsBeforeYield; ++i)
        {
            if (ready())
                return true;
            pause();
        }
        for (int i = 0; i < yieldsBeforeSleep; ++i)
        {
            if (ready())
                return true;
            std::this_thread::yield();
        }
        return ready();
    }
}

class WorkerPool::Worker : public juce::Thread
{
public:
    explicit Worker (WorkerPool& p) : juce::Thread ("t-SNE worker"), pool (p) {}
    void run() override { pool.workerLoop(); }

private:
    WorkerPool& pool;
};

WorkerPool::WorkerPool (int numThreads)
{
    if (numThreads <= 0)
        numThreads = juce::SystemStats::getNumCpus();

    for (int i = 1; i < numThreads; ++i)
    {
        workers.push_back (std::make_unique<Worker> (*this));
        workers.back()->startThread();
    }
}

WorkerPool::~WorkerPool()
{
    exiting = true;
    generation.fetch_add (2);
    generation.notify_all();
    for (auto& worker : workers)
        worker->stopThread (-1);
}

void WorkerPool::run (std::size_t numItems, Trampoline call, void* bodyContext)
{
    if (numItems == 0)
        return;

    if (workers.empty())
    {
        call (bodyContext, 0, numItems);
        return;
    }

    // Many small chunks even out the uneven cost of points and the threads that lose their processor.
    trampoline = call;
    context = bodyContext;
    count = numItems;
    chunkSize = std::max<std::size_t> (1, numItems / ((std::size_t) getNumThreads() * 32));
    numChunks = (numItems + chunkSize - 1) / chunkSize;
    error = nullptr;
    nextChunk = 0;
    completedChunks = 0;

    generation.fetch_add (1); // odd: running
    generation.notify_all();

    runChunks();

    while (! spinUntil ([this] { return completedChunks.load (std::memory_order_acquire) == numChunks; }))
        std::this_thread::sleep_for (std::chrono::microseconds (50));

    // Closed to late arrivals first, then wait for any worker still looking at this loop.
    generation.fetch_add (1);
    while (! spinUntil ([this] { return active.load() == 0; }))
        std::this_thread::sleep_for (std::chrono::microseconds (50));

    if (error)
        std::rethrow_exception (std::exchange (error, nullptr));
}

void WorkerPool::runChunks() noexcept
{
    for (;;)
    {
        const auto chunk = nextChunk.fetch_add (1, std::memory_order_relaxed);
        if (chunk >= numChunks)
            return;

        const auto begin = chunk * chunkSize;
        try
        {
            trampoline (context, begin, std::min (count, begin + chunkSize));
        }
        catch (...)
        {
            const std::lock_guard lock (errorLock);
            if (! error)
                error = std::current_exception();
        }

        completedChunks.fetch_add (1, std::memory_order_release);
    }
}

void WorkerPool::workerLoop()
{
    // From the first value, so that a thread that starts late still sees a loop or the exit it missed.
    std::uint32_t seen = 0;
    for (;;)
    {
        auto current = generation.load();
        const auto isNew = [&] { return (current = generation.load (std::memory_order_acquire)) != seen; };
        if (! spinUntil (isNew))
        {
            generation.wait (seen);
            current = generation.load();
        }

        if (exiting)
            return;

        seen = current;
        if ((current & 1) == 0)
            continue;

        active.fetch_add (1);
        if (generation.load() == current)
            runChunks();
        active.fetch_sub (1);
    }
}
} // namespace analysis
