#include "AuthenticationWorker.h"

namespace online
{
namespace
{
/** The stop request of the job running on this thread: its wake for the job's own waits, the
    request itself shared, for checks the job hands to other threads. */
thread_local juce::WaitableEvent* currentWake = nullptr;
thread_local std::shared_ptr<const std::atomic<bool>> currentSharedStopRequest;
} // namespace

AuthenticationWorker::AuthenticationWorker() = default;

AuthenticationWorker::~AuthenticationWorker()
{
    // The job is not waited for: it ends at its next check, or on its own when stuck.
    if (stop != nullptr)
    {
        stop->requested = true;
        stop->wake.signal();
    }
}

bool AuthenticationWorker::startJob (Job jobToRun, ProgressCallback progress, CompletionCallback completion)
{
    data::assertMessageThread();
    if (jobToRun == nullptr || isRunning())
        return false;

    stop = std::make_shared<Stop>();
    const ProgressCallback reportProgress = [guard = lifetimeGuard.getWeakPtr(), progress = std::move (progress)] (const juce::String& text)
    {
        juce::MessageManager::callAsync ([guard, progress, text]
                                         {
                                             if (guard.lock() != nullptr && progress != nullptr)
                                                 progress (text);
                                         });
    };

    // The job holds what it was started with (a password, say): nothing of it stays once it has run.
    auto held = std::make_shared<Job> (std::move (jobToRun));
    job.start<AuthenticationResult> ([held, reportProgress, stopRequest = stop] (data::BackgroundJob::Control&)
                                     {
                                         auto toRun = std::move (*held);
                                         currentWake = &stopRequest->wake;
                                         currentSharedStopRequest = std::shared_ptr<const std::atomic<bool>> (stopRequest, &stopRequest->requested);
                                         auto result = toRun (reportProgress);
                                         currentWake = nullptr;
                                         currentSharedStopRequest = nullptr;
                                         return result;
                                     },
                                     [completion = std::move (completion)] (AuthenticationResult result)
                                     {
                                         if (completion != nullptr)
                                             completion (result);
                                     });
    return true;
}

bool AuthenticationWorker::isRunning() const
{
    return job.isRunning();
}

void AuthenticationWorker::cancel()
{
    data::assertMessageThread();
    if (stop != nullptr)
    {
        stop->requested = true;
        stop->wake.signal();
    }
}

std::function<bool()> AuthenticationWorker::currentJobCancelCheck()
{
    // The thread-local request is this thread's alone: a request's watcher, on a thread of its
    // own, would see none there and never stop the wait.
    return [request = currentSharedStopRequest] { return request != nullptr && request->load(); };
}

void AuthenticationWorker::waitInCurrentJob (int milliseconds)
{
    if (currentWake != nullptr)
        currentWake->wait (milliseconds);
    else if (auto* thread = juce::Thread::getCurrentThread())
        thread->wait (milliseconds);
    else
        juce::Thread::sleep (milliseconds);
}
} // namespace online
