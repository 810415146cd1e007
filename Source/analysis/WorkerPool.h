#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace analysis
{
/** A fixed set of named threads that run the chunks of one loop at a time, with the calling
    thread taking chunks too. Each thread starts on a share of its own, the same part of every
    loop of the same length (the caller the first, worker i the (i + 2)th), so that what one loop
    wrote over a range of items is still in that thread's cache when the next loop reads it; it
    takes half of what is left of its share at a time, and a thread whose share is done takes the
    back half of the largest share left: a loop is handed out in a few dozen steps, not hundreds,
    and a thread that loses its processor holds up at most a small late chunk. A loop limited to
    small chunks is handed out from one counter, in order. Between loops the threads spin
    for a short while before they sleep, so the many short loops of one run start without a
    wake-up each; a loop wakes only as many sleeping threads as it has work for. Which thread runs
    which chunk varies, so a loop body must write only to the elements of its own range;
    reductions are left to the caller, in a fixed order. */
class WorkerPool
{
public:
    /** numThreads counts the calling thread; 0 means one per core the process may run on. */
    explicit WorkerPool (int numThreads);
    ~WorkerPool();

    int getNumThreads() const noexcept { return static_cast<int> (workers.size()) + 1; }

    /** Calls body (begin, end) over consecutive ranges that cover [0, count) and returns when all
        have run. An exception thrown by the body is rethrown here. Allocates nothing. Only one
        thread may call it at a time. A loop of a few items of very different cost, taken
        costliest first, passes a largestChunk of 1: each thread then takes one item at a time,
        so no thread is handed a run of costly ones. A pool of one thread runs a loop in one call. */
    template <typename Body>
    void forEach (std::size_t count, Body&& body, std::size_t largestChunk = ~std::size_t (0))
    {
        using Callable = std::remove_reference_t<Body>;
        run (count, [] (void* context, std::size_t begin, std::size_t end) { (*static_cast<Callable*> (context)) (begin, end); },
             const_cast<void*> (static_cast<const void*> (std::addressof (body))), largestChunk);
    }

private:
    using Trampoline = void (*) (void*, std::size_t, std::size_t);
    class Worker;

    std::vector<std::unique_ptr<Worker>> workers;

    /** A thread's share of the current loop, [begin, end) packed as begin << 32 | end: its thread
        takes from the front, the others from the back, each by one compare-and-swap. */
    struct alignas (64) Share
    {
        std::atomic<std::uint64_t> range { 0 };
    };
    /** One per thread, the caller's first; made with the threads, so a loop allocates nothing. */
    std::unique_ptr<Share[]> shares;
    /** The loop is handed out by shares (false: from one counter, in chunks of at most largestChunk). */
    bool byShares = false;

    // The current loop. Written only while no worker is inside a loop.
    Trampoline trampoline = nullptr;
    void* context = nullptr;
    std::size_t count = 0, smallestChunk = 1, largestChunk = 1, participants = 1;
    std::exception_ptr error;
    std::mutex errorLock;

    // Each on a cache line of its own: idle workers spin on the generation and the caller on the
    // completed count while the others take chunks, and shared lines would pass back and forth.
    static constexpr std::size_t cacheLine = 64;

    /** Odd while a loop runs; each loop moves it on by two. */
    alignas (cacheLine) std::atomic<std::uint32_t> generation { 0 };
    std::atomic<bool> exiting { false };
    alignas (cacheLine) std::atomic<std::size_t> nextItem { 0 };
    alignas (cacheLine) std::atomic<std::size_t> completedItems { 0 };
    /** Set by the thread that completes the loop's last item, for a caller asleep on it. */
    std::atomic<std::uint32_t> loopDone { 0 };
    /** Workers that may be reading the current loop. */
    alignas (cacheLine) std::atomic<int> active { 0 };
    /** Workers that have given up spinning and wait to be woken. */
    std::atomic<int> sleeping { 0 };

    void run (std::size_t count, Trampoline, void* context, std::size_t largestChunk);
    bool takeChunk (std::size_t& begin, std::size_t& end) noexcept;
    bool takeFromShares (std::size_t thread, std::size_t& begin, std::size_t& end) noexcept;
    void runChunks (std::size_t thread) noexcept;
    void workerLoop (std::size_t thread);
};
} // namespace analysis
