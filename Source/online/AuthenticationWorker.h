#pragma once

#include "data/LifetimeGuard.h"

#include <juce_events/juce_events.h>

#include <functional>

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
    and its result reach the message thread. */
class AuthenticationWorker : private juce::Thread
{
public:
    using ProgressCallback = std::function<void (const juce::String&)>;
    using Job = std::function<AuthenticationResult (const ProgressCallback&)>;
    using CompletionCallback = std::function<void (const AuthenticationResult&)>;

    static constexpr int stopTimeoutMilliseconds = 10000;

    AuthenticationWorker();
    ~AuthenticationWorker() override;

    /** Message thread. Starts the job when no job runs; returns false (and drops the job)
        otherwise. Progress texts and the result arrive on the message thread, and only
        while this worker exists. */
    bool startJob (Job job, ProgressCallback progress, CompletionCallback completion);

    bool isRunning() const { return isThreadRunning(); }

    /** Asks the running job to stop and wakes its waits. */
    void cancel();

    using juce::Thread::getThreadName;

private:
    void run() override;

    Job currentJob;
    ProgressCallback currentProgress;
    CompletionCallback currentCompletion;
    data::LifetimeGuardRAII lifetimeGuard;
};
} // namespace online
