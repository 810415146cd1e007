#include "analysis/WorkerPool.h"

#include <algorithm>
#include <atomic>

namespace analysis
{
struct WorkerPool::Job
{
    const std::function<void (std::size_t, std::size_t)>* body = nullptr;
    std::size_t count = 0, chunkSize = 1, numChunks = 0;
    std::atomic<std::size_t> nextChunk { 0 };
    std::atomic<std::size_t> completedChunks { 0 };
    std::exception_ptr error;
};

class WorkerPool::Worker : public juce::Thread
{
public:
    explicit Worker (WorkerPool& p) : juce::Thread ("t-SNE worker"), pool (p) {}
    void run() override { pool.workerLoop (*this); }

    std::uint64_t seenGeneration = 0;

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
    {
        const std::lock_guard lock (mutex);
        exiting = true;
    }
    wake.notify_all();
    for (auto& worker : workers)
        worker->stopThread (-1);
}

void WorkerPool::forEach (std::size_t count, const std::function<void (std::size_t, std::size_t)>& body)
{
    if (count == 0)
        return;

    if (workers.empty())
    {
        body (0, count);
        return;
    }

    // Several chunks per thread even out the uneven cost of points.
    auto job = std::make_shared<Job>();
    job->body = &body;
    job->count = count;
    job->chunkSize = std::max<std::size_t> (1, count / ((std::size_t) getNumThreads() * 8));
    job->numChunks = (count + job->chunkSize - 1) / job->chunkSize;

    {
        const std::lock_guard lock (mutex);
        currentJob = job;
        ++generation;
    }
    wake.notify_all();

    runChunks (*job);

    std::unique_lock lock (mutex);
    finished.wait (lock, [&] { return job->completedChunks.load() == job->numChunks; });
    currentJob.reset();

    if (job->error)
        std::rethrow_exception (job->error);
}

void WorkerPool::runChunks (Job& job)
{
    for (;;)
    {
        const auto chunk = job.nextChunk.fetch_add (1);
        if (chunk >= job.numChunks)
            return;

        const auto begin = chunk * job.chunkSize;
        try
        {
            (*job.body) (begin, std::min (job.count, begin + job.chunkSize));
        }
        catch (...)
        {
            const std::lock_guard lock (mutex);
            if (! job.error)
                job.error = std::current_exception();
        }

        if (job.completedChunks.fetch_add (1) + 1 == job.numChunks)
        {
            const std::lock_guard lock (mutex);
            finished.notify_all();
        }
    }
}

void WorkerPool::workerLoop (Worker& worker)
{
    for (;;)
    {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock (mutex);
            wake.wait (lock, [&] { return exiting || (generation != worker.seenGeneration && currentJob != nullptr); });
            if (exiting)
                return;
            worker.seenGeneration = generation;
            job = currentJob;
        }
        runChunks (*job);
    }
}
} // namespace analysis
