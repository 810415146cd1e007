/*
 * Checks the account and its worker without any server: the state an account starts in, a sign-in
 * when nothing usable is stored, and the rules of AuthenticationWorker. A job runs on the worker's
 * thread, reports progress through the callback it is given and returns an AuthenticationResult.
 * Progress and result are then delivered on the message thread, so the tests pump messages until
 * they arrive. A job is dropped after it has run, and a worker may be destroyed while its job is
 * still stuck.
 */
#include "online/AccountFile.h"
#include "online/UserAccount.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "support/StuckWork.h"
#include "support/TestHelpers.h"

namespace
{
TEST (UserAccount, StartsSignedOutWithItsWorker)
{
    online::UserAccount account;
    EXPECT_EQ (account.getTypeName(), "User");
    EXPECT_EQ (static_cast<int> (account.loginState.getValue()), 0);
    EXPECT_TRUE (account.statusMessage.getValue().toString().isEmpty());
    EXPECT_EQ (account.getAuthenticationWorker().getThreadName(), "worker");
    EXPECT_FALSE (account.getAuthenticationWorker().isRunning());
}

TEST (UserAccount, SignInWithoutAStoredAccountReportsNotSignedIn)
{
    quarn_test::TemporaryFolder folder;
    online::UserAccount account;
    // Left-over tokens show that starting a sign-in clears the old ones: the access token is
    // checked right after the start, before any message is pumped.
    account.getTokens() = { "old access", "old refresh" };

    std::vector<int> states;
    data::CallbackHandles handles;
    account.loginState.addCallback (handles, [&states] (juce::var& v) { states.push_back (static_cast<int> (v)); }, &states);

    ASSERT_TRUE (account.startSignInFromStoredAccount (folder.get()));
    EXPECT_TRUE (account.getTokens().accessToken.isEmpty());

    ASSERT_TRUE (quarn_test::pumpUntil ([&states] { return states.size() >= 3; }, 30000));
    // 0 is the state of a new account, so the sign-in moves to 1 while it works and falls back to
    // 0 instead of ending in an error state.
    EXPECT_EQ (states, (std::vector<int> { 0, 1, 0 }));
    EXPECT_TRUE (account.statusMessage.getValue().toString().isEmpty()) << "no stored account is no error";
    EXPECT_TRUE (account.getTokens().refreshToken.isEmpty());
}

TEST (UserAccount, AStoredAccountIsNeverReadIntoTheResult)
{
    quarn_test::TemporaryFolder folder;
    const auto file = online::getAccountFile (folder.get());
    // The text is no valid stored account. It must fail without its content turning up in the
    // error, which could be shown or logged.
    ASSERT_TRUE (file.replaceWithText ("secret-token"));

    const auto result = online::signInFromStoredAccount (folder.get(), {});
    EXPECT_FALSE (result.signedIn());
    EXPECT_FALSE (result.error.contains ("secret"));
    EXPECT_TRUE (result.tokens.accessToken.isEmpty());

    // An empty folder gives an empty file, and signing in from it counts as having no stored
    // account, so there is no error text.
    EXPECT_EQ (online::getAccountFile (juce::File()), juce::File());
    EXPECT_TRUE (online::signInFromStoredAccount (juce::File(), {}).error.isEmpty());
}

TEST (AuthenticationWorker, RunsOneJobAtATimeAndDeliversOnTheMessageThread)
{
    online::AuthenticationWorker worker;
    // Holds the job until the second startJob has been tried, so the refusal does not depend on
    // timing. The job's own limit of 30 seconds keeps it from waiting forever.
    juce::WaitableEvent release;
    std::vector<juce::String> progress;
    bool completed = false;
    bool onMessageThread = false;

    const auto job = [&release] (const online::AuthenticationWorker::ProgressCallback& report)
    {
        report ("working");
        release.wait (30000);
        online::AuthenticationResult result;
        result.type = online::LoginResultType::Success;
        return result;
    };

    ASSERT_TRUE (worker.startJob (job, [&progress] (const juce::String& text) { progress.push_back (text); },
                                  [&] (const online::AuthenticationResult& r)
                                  {
                                      completed = r.signedIn();
                                      onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                                  }));
    EXPECT_FALSE (worker.startJob (job, {}, {})) << "a second job waits for the first";

    release.signal();
    // Progress is not waited for separately: it has to be delivered before the result.
    ASSERT_TRUE (quarn_test::pumpUntil ([&completed] { return completed; }, 30000));
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (progress, (std::vector<juce::String> { "working" }));
}
TEST (AuthenticationWorker, AFinishedJobKeepsNothingItWasStartedWith)
{
    online::AuthenticationWorker worker;
    // Stands for the password a login job captures.
    auto secret = std::make_shared<juce::String> ("hunter2");
    // Watches the string without keeping it alive. The move below leaves the job as its only
    // owner, so the pointer expires once the last copy of the job is gone.
    const std::weak_ptr<juce::String> watched = secret;
    bool completed = false;

    ASSERT_TRUE (worker.startJob ([secret = std::move (secret)] (const online::AuthenticationWorker::ProgressCallback&)
                                  { return online::AuthenticationResult { online::LoginResultType::Success, {}, {} }; },
                                  {}, [&completed] (const online::AuthenticationResult&) { completed = true; }));
    ASSERT_TRUE (quarn_test::pumpUntil ([&completed] { return completed; }, 30000));
    // The result may be delivered before the worker lets go of the job, so this waits for the
    // release instead of checking once.
    EXPECT_TRUE (quarn_test::pumpUntil ([&watched] { return watched.expired(); }, 5000))
        << "the job and what it captured are dropped once it has run";
}

TEST (AuthenticationWorker, AJobStuckInARequestIsLeftRunningWhenTheWorkerGoes)
{
    quarn_test::expectOwnerLeavesStuckWork ("the login worker", [] (std::shared_ptr<quarn_test::StuckWork> work)
    {
        // The shared pointer lets the returned function be copied, while the unique pointer inside
        // lets it destroy the worker at a chosen moment.
        auto worker = std::make_shared<std::unique_ptr<online::AuthenticationWorker>> (std::make_unique<online::AuthenticationWorker>());
        // The job holds its own share of the work object, which therefore stays alive for the job
        // after the worker has gone.
        EXPECT_TRUE ((*worker)->startJob ([work] (const online::AuthenticationWorker::ProgressCallback& report)
                                          {
                                              work->wait();
                                              // What a job reports once its owner has gone reaches nobody.
                                              report ("late");
                                              return online::AuthenticationResult { online::LoginResultType::Success, {}, {} };
                                          },
                                          [] (const juce::String&) { ADD_FAILURE() << "progress after the worker went"; },
                                          [] (const online::AuthenticationResult&) { ADD_FAILURE() << "a result after the worker went"; }));
        // Destroys the worker while its job still waits; neither callback may run after that.
        return [worker] { worker->reset(); };
    });
}
} // namespace
