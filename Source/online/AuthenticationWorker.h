#pragma once

#include "data/LifetimeGuard.h"
#include "data/ThreadShutdown.h"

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

/** Runs one authentication job at a time on its own thread ("worker"); the job's progress
    and its result reach the message thread. The thread owns the job and its callbacks, so a job
    stuck in a request is left to end on its own when the worker goes. */
class AuthenticationWorker
{
public:
    using ProgressCallback = std::function<void (const juce::String&)>;
    using Job = std::function<AuthenticationResult (const ProgressCallback&)>;
    using CompletionCallback = std::function<void (const AuthenticationResult&)>;

    /** How long the worker's end waits for a job before leaving it to end on its own. */
    static inline int stopTimeoutMilliseconds = data::StopDeadline::instanceMilliseconds;

    AuthenticationWorker();
    ~AuthenticationWorker();

    /** Message thread. Starts the job when no job runs; returns false (and drops the job)
        otherwise. Progress texts and the result arrive on the message thread, and only
        while this worker exists. */
    bool startJob (Job job, ProgressCallback progress, CompletionCallback completion);

    bool isRunning() const;

    /** Asks the running job to stop and wakes its waits. */
    void cancel();

    juce::String getThreadName() const { return "worker"; }

private:
    class JobThread;

    std::unique_ptr<JobThread> thread;
    data::LifetimeGuardRAII lifetimeGuard;

    JUCE_DECLARE_NON_COPYABLE (AuthenticationWorker)
};
} // namespace online
