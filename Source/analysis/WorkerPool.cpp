#include "analysis/WorkerPool.h"

#include "platform/UsableCores.h"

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

    /** The last chunks are this fraction of a thread's share: small enough to even out the
        uneven cost of points, large enough that a loop takes few steps. */
    constexpr std::size_t tailChunksPerShare = 64;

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
        numThreads = platform::getNumUsableCores();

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
    // Ends at once: forEach returns only once no worker is inside its loop, and a worker
    // outside one spins or sleeps on the generation, which the exit has just moved on.
    for (auto& worker : workers)
        worker->stopThread (-1);
}

void WorkerPool::run (std::size_t numItems, Trampoline call, void* bodyContext, std::size_t chunkLimit)
{
    if (numItems == 0)
        return;

    // No thread is woken for a loop that cannot give it an item.
    const auto helpers = std::min (workers.size(), numItems - 1);

    if (helpers == 0)
    {
        call (bodyContext, 0, numItems);
        return;
    }

    trampoline = call;
    context = bodyContext;
    count = numItems;
    participants = helpers + 1;
    largestChunk = std::max<std::size_t> (1, chunkLimit);
    smallestChunk = std::min (largestChunk, std::max<std::size_t> (1, numItems / (participants * tailChunksPerShare)));
    error = nullptr;
    nextItem = 0;
    completedItems = 0;
    loopDone = 0;

    generation.fetch_add (1); // odd: running

    // Spinning workers see the new loop by themselves; only sleepers need a wake-up, and only as
    // many as the loop has work for.
    for (auto toWake = std::min<std::size_t> (helpers, (std::size_t) std::max (0, sleeping.load())); toWake > 0; --toWake)
        generation.notify_one();

    runChunks();

    // Woken by the thread that finishes the last chunk: a timed sleep here would overshoot by
    // more than a whole loop takes, and the helpers, left without work, would fall asleep too.
    if (! spinUntil ([this] { return completedItems.load (std::memory_order_acquire) == count; }))
        while (loopDone.load (std::memory_order_acquire) == 0)
            loopDone.wait (0, std::memory_order_acquire);

    // Closed to late arrivals first, then wait for any worker still looking at this loop.
    generation.fetch_add (1);
    while (! spinUntil ([this] { return active.load() == 0; }))
        std::this_thread::sleep_for (std::chrono::microseconds (50));

    if (error)
        std::rethrow_exception (std::exchange (error, nullptr));
}

bool WorkerPool::takeChunk (std::size_t& begin, std::size_t& end) noexcept
{
    begin = nextItem.load (std::memory_order_relaxed);

    for (;;)
    {
        if (begin >= count)
            return false;

        const auto remaining = count - begin;
        const auto size = std::min ({ remaining, largestChunk, std::max (smallestChunk, remaining / participants) });

        if (nextItem.compare_exchange_weak (begin, begin + size, std::memory_order_relaxed))
        {
            end = begin + size;
            return true;
        }
    }
}

void WorkerPool::runChunks() noexcept
{
    std::size_t begin = 0, end = 0;

    while (takeChunk (begin, end))
    {
        try
        {
            trampoline (context, begin, end);
        }
        catch (...)
        {
            const std::lock_guard lock (errorLock);
            if (! error)
                error = std::current_exception();
        }

        if (completedItems.fetch_add (end - begin, std::memory_order_acq_rel) + (end - begin) == count)
        {
            loopDone.store (1, std::memory_order_release);
            loopDone.notify_one();
        }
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
            sleeping.fetch_add (1);
            generation.wait (seen);
            sleeping.fetch_sub (1);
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
