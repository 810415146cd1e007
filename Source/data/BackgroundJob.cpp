#include "BackgroundJob.h"

#include "ThreadShutdown.h"

namespace data
{
namespace
{
class BackgroundPoolJob final : public juce::ThreadPoolJob
{
public:
    BackgroundPoolJob (const juce::String& name, std::function<void()> workToRun) : juce::ThreadPoolJob (name), work (std::move (workToRun)) {}

    JobStatus runJob() override
    {
        work();
        return jobHasFinished;
    }

private:
    std::function<void()> work;
};
} // namespace

JUCE_IMPLEMENT_SINGLETON (JobThreads)

JobThreads::JobThreads()
    : readPool (std::make_unique<juce::ThreadPool> (numReadThreads)),
      computePool (std::make_unique<juce::ThreadPool> (numComputeThreads)),
      networkPool (std::make_unique<juce::ThreadPool> (numNetworkThreads)),
      downloadPool (std::make_unique<juce::ThreadPool> (numDownloadThreads, 0, juce::Thread::Priority::low))
{
}

JobThreads::~JobThreads()
{
    // A job stuck in a read must not hold up the end: it goes on with its pool on its own, and
    // the keeper of what is left ends with the process's deadline.
    const StopDeadline::Scope deadline (StopDeadline::processMilliseconds);
    // The lanes share what the instance's deadline allows.
    for (auto* pool : { &computePool, &networkPool, &downloadPool, &readPool })
        stopPoolOrLeaveIt (std::move (*pool), StopDeadline::limit (StopDeadline::instanceMilliseconds) / 4);
    AbandonedThreads::endKeeper (deadline.remaining());
    clearSingletonInstance();
}

void JobThreads::run (const juce::String& name, std::function<void()> work, JobLane lane)
{
    ++*running;
    auto& pool = lane == JobLane::compute ? computePool
                 : lane == JobLane::network ? networkPool
                 : lane == JobLane::downloads ? downloadPool
                                              : readPool;
    pool->addJob (new BackgroundPoolJob (name, [count = running, work = std::move (work)]
                                {
                                    work();
                                    --*count;
                                }),
                  true);
}

BackgroundJob::BackgroundJob (juce::String jobName, JobLane laneToUse) : name (std::move (jobName)), lane (laneToUse)
{
}

BackgroundJob::~BackgroundJob()
{
    // A job never started goes on any thread: models that own one are also built, and dropped,
    // away from the message thread while a map is saved.
    if (current != nullptr)
        cancel();
}

double BackgroundJob::getProgress() const noexcept
{
    const juce::SpinLock::ScopedLockType guard (controlLock);
    return currentControl != nullptr ? currentControl->progress.load() : 0.0;
}

void BackgroundJob::cancel()
{
    assertMessageThread();
    if (current == nullptr)
        return;

    current->control->cancelled = true;
    finishRun();
}

void BackgroundJob::finishRun()
{
    stopTimer();
    current.reset();
    const juce::SpinLock::ScopedLockType guard (controlLock);
    currentControl.reset();
}

void BackgroundJob::onProgress (std::function<void (double)> callback)
{
    assertMessageThread();
    progressCallback = std::move (callback);
    if (progressCallback == nullptr)
        stopTimer();
    else if (current != nullptr && ! isTimerRunning())
        startTimer (progressIntervalMs);
}

void BackgroundJob::timerCallback()
{
    const auto progress = getProgress();
    if (current == nullptr || progressCallback == nullptr || progress == reportedProgress)
        return;
    reportedProgress = progress;
    // A copy: the callback may cancel or restart this job, or drop its own callback.
    const auto callback = progressCallback;
    callback (progress);
}

void BackgroundJob::launch (std::function<std::function<void()> (Control&)> work)
{
    assertMessageThread();
    cancel();

    auto control = std::make_shared<Control>();
    current = std::make_shared<Run> (Run { this, control });
    {
        const juce::SpinLock::ScopedLockType guard (controlLock);
        currentControl = control;
    }
    reportedProgress = -1.0;
    if (progressCallback != nullptr)
        startTimer (progressIntervalMs);

    JobThreads::getInstance()->run (name, [work = std::move (work), control, weakRun = std::weak_ptr<Run> (current)]
    {
        auto delivery = work (*control);
        if (control->isCancelled())
            return;

        juce::MessageManager::callAsync ([weakRun, delivery = std::move (delivery)]
        {
            const auto run = weakRun.lock();
            if (run == nullptr || run->control->isCancelled())
                return;

            // Finished before the callback runs, so that the callback may start the next run.
            run->job->finishRun();
            delivery();
        });
    }, lane);
}
} // namespace data
