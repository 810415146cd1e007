#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace analysis
{
/** A fixed set of named threads that run the chunks of one loop at a time, with the calling
    thread taking chunks too. Which thread runs which chunk varies, so a loop body must write
    only to the elements of its own range; reductions are left to the caller, in a fixed order. */
class WorkerPool
{
public:
    /** numThreads counts the calling thread; 0 means one per logical processor. */
    explicit WorkerPool (int numThreads);
    ~WorkerPool();

    int getNumThreads() const noexcept { return static_cast<int> (workers.size()) + 1; }

    /** Calls body (begin, end) over consecutive ranges that cover [0, count) and returns when all
        have run. An exception thrown by the body is rethrown here. */
    void forEach (std::size_t count, const std::function<void (std::size_t, std::size_t)>& body);

private:
    struct Job;
    class Worker;

    std::vector<std::unique_ptr<Worker>> workers;
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::shared_ptr<Job> currentJob;
    std::uint64_t generation = 0;
    bool exiting = false;

    void runChunks (Job&);
    void workerLoop (Worker&);
};
} // namespace analysis
