#include <gtest/gtest.h>

#include "analysis/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using analysis::WorkerPool;

TEST (WorkerPool, EveryItemOfManyLoopsRunsExactlyOnce)
{
    // Loops of every size, one after another as a layout runs them, with the threads spinning,
    // arriving late or asleep between them.
    for (const int threads : { 1, 3, 8 })
    {
        WorkerPool pool (threads);
        EXPECT_EQ (pool.getNumThreads(), threads);

        for (std::size_t count : { 0u, 1u, 2u, 7u, 64u, 1000u, 5001u })
        {
            for (int repeat = 0; repeat < 200; ++repeat)
            {
                std::vector<int> visits (count, 0);
                pool.forEach (count, [&] (std::size_t begin, std::size_t end) {
                    ASSERT_LT (begin, end);
                    ASSERT_LE (end, count);
                    for (auto i = begin; i < end; ++i)
                        ++visits[i];
                });
                for (std::size_t i = 0; i < count; ++i)
                    ASSERT_EQ (visits[i], 1) << threads << " threads, item " << i << " of " << count;
            }
        }
    }
}

TEST (WorkerPool, ALoopWithALargestChunkNeverHandsOutMore)
{
    // Costly items, sorted costliest first, must not be handed out in runs.
    for (const int threads : { 1, 3, 8 })
    {
        WorkerPool pool (threads);
        for (const auto& [count, largest] : { std::pair<std::size_t, std::size_t> { 85, 1 }, { 5001, 1 }, { 1000, 7 }, { 3, 0 } })
        {
            for (int repeat = 0; repeat < 50; ++repeat)
            {
                std::vector<std::atomic<int>> visits (count);
                std::atomic<std::size_t> widest { 0 };
                pool.forEach (
                    count,
                    [&] (std::size_t begin, std::size_t end) {
                        for (auto seen = widest.load(); end - begin > seen && ! widest.compare_exchange_weak (seen, end - begin);)
                            ;
                        for (auto i = begin; i < end; ++i)
                            ++visits[i];
                    },
                    largest);
                // A pool without helpers has no one to share with and runs the loop in one call.
                EXPECT_LE (widest.load(), threads == 1 ? count : std::max<std::size_t> (largest, 1))
                    << threads << " threads, " << count << " items";
                for (std::size_t i = 0; i < count; ++i)
                    ASSERT_EQ (visits[i].load(), 1) << threads << " threads, item " << i << " of " << count;
            }
        }
    }
}

TEST (WorkerPool, TheCallerWaitsOutItsHelpersPastItsSpinning)
{
    // The helpers' chunks outlast the caller's spinning, so it sleeps until the last one ends.
    const auto caller = std::this_thread::get_id();
    WorkerPool pool (3);

    for (int repeat = 0; repeat < 20; ++repeat)
    {
        std::vector<std::atomic<int>> visits (6);
        pool.forEach (visits.size(), [&] (std::size_t begin, std::size_t end) {
            if (std::this_thread::get_id() != caller)
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
            for (auto i = begin; i < end; ++i)
                ++visits[i];
        });
        for (std::size_t i = 0; i < visits.size(); ++i)
            ASSERT_EQ (visits[i].load(), 1) << "item " << i << ", loop " << repeat;
    }
}

TEST (WorkerPool, TheShareOfAHeldUpThreadIsTakenByTheOthers)
{
    // Each thread starts on a share of its own; one that is held up must not keep the rest of
    // its share to itself while the others stand idle.
    const auto caller = std::this_thread::get_id();
    constexpr int threads = 4;
    constexpr std::size_t count = 400;
    WorkerPool pool (threads);

    for (int repeat = 0; repeat < 3; ++repeat)
    {
        std::vector<std::atomic<int>> visits (count);
        std::atomic<std::size_t> byCaller { 0 };
        pool.forEach (count, [&] (std::size_t begin, std::size_t end) {
            for (auto i = begin; i < end; ++i)
            {
                if (std::this_thread::get_id() == caller)
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    ++byCaller;
                }
                ++visits[i];
            }
        });
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ (visits[i].load(), 1) << "item " << i << ", loop " << repeat;
        EXPECT_LT (byCaller.load(), count / threads) << "loop " << repeat;
    }
}

TEST (WorkerPool, AnExceptionReachesTheCallerAndThePoolCarriesOn)
{
    WorkerPool pool (4);
    EXPECT_THROW (pool.forEach (1000, [] (std::size_t begin, std::size_t end) {
        if (begin <= 500 && 500 < end)
            throw std::runtime_error ("item 500");
    }),
                  std::runtime_error);

    std::atomic<std::size_t> total { 0 };
    pool.forEach (1000, [&] (std::size_t begin, std::size_t end) { total += end - begin; });
    EXPECT_EQ (total.load(), 1000u);
}

TEST (WorkerPool, StopsWhenItsThreadsStartAfterItIsGone)
{
    // Threads may start running only after the pool has closed, having missed the exit.
    for (int i = 0; i < 10; ++i)
    {
        WorkerPool idle (8);
        WorkerPool busy (8);
        busy.forEach (3, [] (std::size_t, std::size_t) {});
    }
}
