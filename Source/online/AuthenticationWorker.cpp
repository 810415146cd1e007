#include "AuthenticationWorker.h"

#include "data/ThreadShutdown.h"

namespace online
{
AuthenticationWorker::AuthenticationWorker() : juce::Thread ("worker")
{
}

AuthenticationWorker::~AuthenticationWorker()
{
    data::stopThreadAndJoin (*this, stopTimeoutMilliseconds);
}

bool AuthenticationWorker::startJob (Job job, ProgressCallback progress, CompletionCallback completion)
{
    if (job == nullptr || isThreadRunning())
        return false;

    // A finished run leaves the thread object joinable; this reclaims it before reuse.
    data::stopThreadAndJoin (*this, stopTimeoutMilliseconds);

    currentJob = std::move (job);
    currentProgress = std::move (progress);
    currentCompletion = std::move (completion);
    return startThread();
}

void AuthenticationWorker::cancel()
{
    signalThreadShouldExit();
    notify();
}

void AuthenticationWorker::run()
{
    // Copies, so that a result still on its way is delivered to the job that produced it
    // even when the next job has started meanwhile.
    const auto guard = lifetimeGuard.getWeakPtr();
    const auto progress = currentProgress;
    const auto completion = currentCompletion;

    const ProgressCallback reportProgress = [guard, progress] (const juce::String& text)
    {
        juce::MessageManager::callAsync ([guard, progress, text]
                                         {
                                             if (guard.lock() != nullptr && progress != nullptr)
                                                 progress (text);
                                         });
    };

    auto result = currentJob (reportProgress);
    // The job holds what it was started with (a password, say): nothing of it stays once it has run.
    currentJob = nullptr;

    juce::MessageManager::callAsync ([guard, completion, result = std::move (result)]
                                     {
                                         if (guard.lock() != nullptr && completion != nullptr)
                                             completion (result);
                                     });
}
} // namespace online
