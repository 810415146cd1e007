#include "BackgroundJob.h"

#include "ThreadShutdown.h"

namespace data
{
namespace
{
/** At shutdown, how long the cancelled jobs get before they are left to end on their own. */
constexpr int backgroundJobShutdownPatienceMs = 2000;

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
    : pool (std::make_unique<juce::ThreadPool> (numThreads))
{
}

JobThreads::~JobThreads()
{
    // A job stuck in a read must not hold up the quit: it goes on with its pool on its own.
    stopPoolOrLeaveIt (std::move (pool), backgroundJobShutdownPatienceMs);
    clearSingletonInstance();
}

void JobThreads::run (const juce::String& name, std::function<void()> work)
{
    ++*running;
    pool->addJob (new BackgroundPoolJob (name, [count = running, work = std::move (work)]
                                {
                                    work();
                                    --*count;
                                }),
                  true);
}

BackgroundJob::BackgroundJob (juce::String jobName) : name (std::move (jobName))
{
}

BackgroundJob::~BackgroundJob()
{
    cancel();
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
    });
}
} // namespace data
