#pragma once

#include "data/BackgroundJob.h"
#include "data/LifetimeGuard.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace online
{
/** The two authorisation texts of a signed-in account. Secrets: never logged or shown. */
struct AuthorisationTokens
{
    juce::String accessToken;
    juce::String refreshToken;
};

/** The outcome of a login job and of a whole login. */
enum class LoginResultType : int
{
    Success = 0,
    Cancelled = 1,
    NetworkError = 2,
    LoginRefused = 3,
    AccessRefused = 4,
    OtherError = 5
};

/** What an authentication job hands back. */
struct AuthenticationResult
{
    LoginResultType type = LoginResultType::OtherError;

    bool signedIn() const noexcept { return type == LoginResultType::Success; }

    /** Why signing in failed; empty on success. */
    juce::String error;
    AuthorisationTokens tokens;
};

/** Runs one authentication job at a time as a background job in the network lane ("worker");
    the job's progress texts and its result reach the message thread. The job holds what it uses:
    one stuck in a request is left to end on its own when the worker goes, which returns at once
    and hears nothing more of it. Message thread only, but for the current job's calls below. */
class AuthenticationWorker
{
public:
    using ProgressCallback = std::function<void (const juce::String&)>;
    using Job = std::function<AuthenticationResult (const ProgressCallback&)>;
    using CompletionCallback = std::function<void (const AuthenticationResult&)>;

    AuthenticationWorker();
    ~AuthenticationWorker();

    /** Starts the job when no job runs; returns false (and drops the job) otherwise. Progress
        texts and the result arrive on the message thread, and only while this worker exists. */
    bool startJob (Job job, ProgressCallback progress, CompletionCallback completion);

    /** From the start until the result is delivered. */
    bool isRunning() const;

    /** Asks the running job to stop and wakes its waits; its result (cancelled, as a rule) is
        still delivered. */
    void cancel();

    juce::String getThreadName() const { return "worker"; }

    /** In a job: a check of its stop request that any thread may make, such as the watcher
        thread of a request the job waits on. */
    static std::function<bool()> currentJobCancelCheck();

    /** In a job: waits the time given, or less when the job is asked to stop. */
    static void waitInCurrentJob (int milliseconds);

private:
    /** One job's stop request, shared with the job, which may outlive the worker. */
    struct Stop
    {
        std::atomic<bool> requested { false };
        juce::WaitableEvent wake;
    };

    std::shared_ptr<Stop> stop;
    data::LifetimeGuardRAII lifetimeGuard;
    data::BackgroundJob job { "worker", data::JobLane::network };

    JUCE_DECLARE_NON_COPYABLE (AuthenticationWorker)
};
} // namespace online
