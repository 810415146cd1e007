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
    Worker (WorkerPool& p, std::size_t index) : juce::Thread ("t-SNE worker"), pool (p), thread (index) {}
    void run() override { pool.workerLoop (thread); }

private:
    WorkerPool& pool;
    const std::size_t thread;
};

WorkerPool::WorkerPool (int numThreads)
{
    if (numThreads <= 0)
        numThreads = platform::getNumUsableCores();

    shares = std::make_unique<Share[]> ((std::size_t) std::max (numThreads, 1));
    for (int i = 1; i < numThreads; ++i)
    {
        workers.push_back (std::make_unique<Worker> (*this, (std::size_t) i));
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
    // Shares pack their bounds in 32 bits each; a loop limited to small chunks hands out its
    // items in order (costliest first) and so from one counter.
    byShares = chunkLimit == ~std::size_t (0) && numItems < (std::size_t (1) << 32);
    if (byShares)
        for (std::size_t thread = 0; thread <= workers.size(); ++thread)
        {
            const auto begin = thread < participants ? numItems * thread / participants : 0;
            const auto end = thread < participants ? numItems * (thread + 1) / participants : 0;
            shares[thread].range.store ((std::uint64_t) begin << 32 | end, std::memory_order_relaxed);
        }
    nextItem = 0;
    completedItems = 0;
    loopDone = 0;

    generation.fetch_add (1); // odd: running

    // Spinning workers see the new loop by themselves; only sleepers need a wake-up, and only as
    // many as the loop has work for.
    for (auto toWake = std::min<std::size_t> (helpers, (std::size_t) std::max (0, sleeping.load())); toWake > 0; --toWake)
        generation.notify_one();

    runChunks (0);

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

bool WorkerPool::takeFromShares (std::size_t thread, std::size_t& begin, std::size_t& end) noexcept
{
    const auto lower = [] (std::uint64_t range) { return (std::size_t) (range >> 32); };
    const auto upper = [] (std::uint64_t range) { return (std::size_t) (range & 0xffffffffu); };
    const auto pack = [] (std::size_t from, std::size_t to) { return (std::uint64_t) from << 32 | to; };
    auto& own = shares[thread].range;

    for (;;)
    {
        auto range = own.load (std::memory_order_relaxed);
        while (lower (range) < upper (range))
        {
            const auto remaining = upper (range) - lower (range);
            const auto size = std::min (remaining, std::max (smallestChunk, remaining / 2));
            if (own.compare_exchange_weak (range, pack (lower (range) + size, upper (range)), std::memory_order_relaxed))
            {
                begin = lower (range);
                end = begin + size;
                return true;
            }
        }

        // Its own share done, the thread takes the back half of the largest one left, which the
        // thread it belongs to would reach last, and makes it its own, for others to share in.
        std::size_t victim = 0, largestLeft = 0;
        std::uint64_t victimRange = 0;
        for (std::size_t other = 0; other <= workers.size(); ++other)
        {
            const auto otherRange = shares[other].range.load (std::memory_order_relaxed);
            if (other != thread && upper (otherRange) > lower (otherRange) && upper (otherRange) - lower (otherRange) > largestLeft)
            {
                victim = other;
                victimRange = otherRange;
                largestLeft = upper (otherRange) - lower (otherRange);
            }
        }
        if (largestLeft == 0)
            return false;

        const auto taken = (largestLeft + 1) / 2;
        const auto from = upper (victimRange) - taken;
        if (shares[victim].range.compare_exchange_strong (victimRange, pack (lower (victimRange), from), std::memory_order_relaxed))
            own.store (pack (from, upper (victimRange)), std::memory_order_relaxed);
    }
}

void WorkerPool::runChunks (std::size_t thread) noexcept
{
    std::size_t begin = 0, end = 0;

    while (byShares ? takeFromShares (thread, begin, end) : takeChunk (begin, end))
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

void WorkerPool::workerLoop (std::size_t thread)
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
            runChunks (thread);
        active.fetch_sub (1);
    }
}
} // namespace analysis
