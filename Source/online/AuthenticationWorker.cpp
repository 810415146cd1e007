#include "AuthenticationWorker.h"

#include "data/ThreadShutdown.h"

namespace online
{
/** One job's run: everything it uses is its own, so it may outlive the worker. */
class AuthenticationWorker::JobThread final : public juce::Thread
{
public:
    JobThread (Job jobToRun, ProgressCallback progressToReport, CompletionCallback completionToCall,
               std::weak_ptr<data::LifetimeGuardRAII::LifetimeGuardInternal> workerGuard)
        : juce::Thread ("worker"), job (std::move (jobToRun)), progress (std::move (progressToReport)),
          completion (std::move (completionToCall)), guard (std::move (workerGuard))
    {
    }

    void run() override
    {
        const ProgressCallback reportProgress = [guard = guard, progress = progress] (const juce::String& text)
        {
            juce::MessageManager::callAsync ([guard, progress, text]
                                             {
                                                 if (guard.lock() != nullptr && progress != nullptr)
                                                     progress (text);
                                             });
        };

        auto result = job (reportProgress);
        // The job holds what it was started with (a password, say): nothing of it stays once it has run.
        job = nullptr;

        juce::MessageManager::callAsync ([guard = guard, completion = std::move (completion), result = std::move (result)]
                                         {
                                             if (guard.lock() != nullptr && completion != nullptr)
                                                 completion (result);
                                         });
        progress = nullptr;
    }

private:
    Job job;
    ProgressCallback progress;
    CompletionCallback completion;
    const std::weak_ptr<data::LifetimeGuardRAII::LifetimeGuardInternal> guard;
};

AuthenticationWorker::AuthenticationWorker() = default;

AuthenticationWorker::~AuthenticationWorker()
{
    data::stopThreadOrLeaveIt (std::move (thread), stopTimeoutMilliseconds);
}

bool AuthenticationWorker::startJob (Job job, ProgressCallback progress, CompletionCallback completion)
{
    if (job == nullptr || isRunning())
        return false;

    // A finished run's thread has returned from its job; it goes before the next one starts.
    data::stopThreadOrLeaveIt (std::move (thread), stopTimeoutMilliseconds);

    thread = std::make_unique<JobThread> (std::move (job), std::move (progress), std::move (completion), lifetimeGuard.getWeakPtr());
    return thread->startThread();
}

bool AuthenticationWorker::isRunning() const
{
    return thread != nullptr && thread->isThreadRunning();
}

void AuthenticationWorker::cancel()
{
    if (thread != nullptr)
    {
        thread->signalThreadShouldExit();
        thread->notify();
    }
}
} // namespace online
