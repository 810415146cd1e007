/*
 * Checks how the task manager runs jobs for an account: it refuses them unless the account is
 * signed in, hands them the access token, limits registered groups, and reports results to a
 * callback and some failures to the account. Jobs run away from the test's thread, and the tests
 * pump messages until the expected results have arrived. Handles cancel tasks, and destroying the
 * manager cancels running ones without waiting for them.
 */
#include "online/UserAccount.h"

#include "support/StuckWork.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using Manager = online::OnlineTaskManager;
using StringTask = Manager::Task<juce::String>;
using Result = StringTask::Result;

// Sets the token before the state, so that whoever sees the signed-in state also finds a token.
// Nothing is sent to a server.
void signIn (online::UserAccount& account, const juce::String& token = "access")
{
    account.getTokens().accessToken = token;
    account.loginState.setValue ((int) online::UserAccount::signedIn, nullptr);
}

// The callback keeps a reference to results, so the vector must outlive the task. It has no lock
// either: the callbacks have to arrive on the thread that pumps messages and reads it.
std::unique_ptr<StringTask> makeTask (StringTask::JobFunction job, std::vector<Result>& results)
{
    return std::make_unique<StringTask> (std::move (job), nullptr, [&results] (const Result& r) { results.push_back (r); });
}

// Has no time limit, so a job that uses it ends only if the manager really passes the cancel on.
Result waitForCancel (const network::ShouldCancelFunction& shouldCancel)
{
    while (! shouldCancel())
        juce::Thread::sleep (1);
    return { Manager::TaskBase::Cancelled, {}, {} };
}

// A refusal at the gate still reaches the task's callback, with a type and text that depend on the
// login state, but the job never runs. The login state and the error title stay as they were,
// unlike after a failure inside a job.
TEST (OnlineTaskManager, LoginGateRefusesWithoutTouchingTheAccount)
{
    struct Case { int state; Manager::TaskBase::TaskResultType type; const char* message; };
    for (const auto& c : { Case { 0, Manager::TaskBase::AuthenticationError, "Not logged in." },
                           Case { 3, Manager::TaskBase::NetworkError, "Network error." } })
    {
        // Each case gets a new account, so no state or error text carries over from the one
        // before.
        online::UserAccount account;
        account.loginState.setValue (c.state, nullptr);
        std::vector<Result> results;
        std::atomic<bool> ran { false };
        std::unique_ptr<Manager::TaskHandle> handle;
        account.getTaskManager().addTask (makeTask ([&] (auto&&...) { ran = true; return Result(); }, results), {}, handle);
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return results.size() == 1; }));
        EXPECT_EQ (c.type, results[0].state);
        EXPECT_EQ (c.message, results[0].message);
        EXPECT_FALSE (ran.load());
        EXPECT_EQ (c.state, (int) account.loginState.getValue());
        EXPECT_TRUE (account.errorTitle.getValue().toString().isEmpty());
    }
}

TEST (OnlineTaskManager, RunsWithTheBearerTokenAndReportsFailuresToTheAccount)
{
    online::UserAccount account;
    signIn (account, "secret-token");
    std::vector<Result> results;
    std::unique_ptr<Manager::TaskHandle> handle;
    // The job returns the token it was given as its payload, which makes the token visible to the
    // test.
    account.getTaskManager().addTask (makeTask ([] (const juce::String& token, auto&&...)
                                                { return Result { Manager::TaskBase::Success, {}, token }; }, results), {}, handle);
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return results.size() == 1; }));
    EXPECT_EQ ("secret-token", results[0].payload);

    // The connection error comes from the job itself this time, so it moves the account to state
    // 3, the state that the gate above refuses with "Network error.".
    account.getTaskManager().addTask (makeTask ([] (auto&&...)
                                                { return Result { Manager::TaskBase::NetworkError, "Connection error", {} }; }, results), {}, handle);
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return (int) account.loginState.getValue() == 3; }));
    EXPECT_EQ ("Network Error", account.errorTitle.getValue().toString());
    EXPECT_EQ ("Connection error", account.errorMessage.getValue().toString());
    EXPECT_TRUE (account.getTaskManager().getAccessToken().isEmpty()) << "the token goes with the login state";
}

TEST (OnlineTaskManager, ReusingAHandleCancelsTheEarlierTask)
{
    online::UserAccount account;
    signIn (account);
    std::vector<Result> results;
    std::unique_ptr<Manager::TaskHandle> handle;
    // This job ends only when cancelled, so without the cancel the second result would never come
    // and the wait below would fail.
    account.getTaskManager().addTask (makeTask ([] (const juce::String&, const network::ShouldCancelFunction& cancel, auto&&)
                                                { return waitForCancel (cancel); }, results), {}, handle);
    account.getTaskManager().addTask (makeTask ([] (auto&&...) { return Result { Manager::TaskBase::Success, {}, "second" }; }, results), {}, handle);
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return results.size() == 2; }));
    // Counts instead of checking the order: the first job polls once per millisecond, so the
    // second may finish before it.
    const auto cancelled = std::count_if (results.begin(), results.end(), [] (const Result& r) { return r.state == Manager::TaskBase::Cancelled; });
    EXPECT_EQ (1, cancelled);
}

// A registered group with a limit of 1 runs its tasks one at a time in the order they were added.
// A task cancelled while queued reports Cancelled without running, and a task of a group that was
// never registered runs beside them.
TEST (OnlineTaskManager, GroupsRunInOrderAndQueuedCancelsNeverRun)
{
    online::UserAccount account;
    signIn (account);
    auto& manager = account.getTaskManager();
    manager.addTaskGroup ("DownloadAndInstallExpansion", 1);

    std::vector<Result> results;
    std::atomic<int> concurrent { 0 }, maximum { 0 };
    std::atomic<bool> freeRan { false }, firstSawFree { false };
    // One handle per task, since reusing a handle would cancel the task it held before.
    std::unique_ptr<Manager::TaskHandle> handles[4];
    for (int i = 0; i < 3; ++i)
        manager.addTask (makeTask ([&, i] (auto&&...)
                                   {
                                       // Only jobs of the limited group count themselves here, so
                                       // maximum goes above 1 only if two of them overlap.
                                       maximum = std::max (maximum.load(), ++concurrent);
                                       // The first of the group holds its only slot until the task
                                       // of the unregistered group has run beside it.
                                       if (i == 0)
                                       {
                                           // The deadline turns a wrongly limited free task into a
                                           // failed check after 5 seconds instead of a hang.
                                           const auto deadline = juce::Time::getMillisecondCounter() + 5000;
                                           while (! freeRan && juce::Time::getMillisecondCounter() < deadline)
                                               juce::Thread::sleep (1);
                                           firstSawFree = freeRan.load();
                                       }
                                       // Stays inside the counted section a little longer, so that
                                       // an overlap with another job of the group would show.
                                       juce::Thread::sleep (20);
                                       --concurrent;
                                       return Result { Manager::TaskBase::Success, {}, juce::String (i) };
                                   }, results), "DownloadAndInstallExpansion", handles[i]);
    // Job 0 holds the slot until freeRan is set, and the task that sets it is added only after
    // this, so job 1 is still queued when it is cancelled.
    handles[1]->cancel();
    manager.addTask (makeTask ([&] (auto&&...)
                               {
                                   freeRan = true;
                                   return Result { Manager::TaskBase::Success, {}, "free" };
                               }, results), "unregistered", handles[3]);

    // Four tasks give four results, because the cancelled one reports too.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return results.size() == 4; }));
    EXPECT_TRUE (firstSawFree.load()) << "an unregistered group imposes no limit";

    std::vector<Result> group;
    // The free task may report at any point among the others, so it is taken out before the order
    // of the group is checked.
    std::copy_if (results.begin(), results.end(), std::back_inserter (group), [] (const Result& r) { return r.payload != "free"; });
    ASSERT_EQ (group.size(), 3u);
    // The cancelled task keeps its place: its result comes after that of job 0 and before that of
    // job 2, not at the moment of the cancel.
    EXPECT_EQ ("0", group[0].payload);
    EXPECT_EQ (Manager::TaskBase::Cancelled, group[1].state);
    EXPECT_EQ ("2", group[2].payload);
    EXPECT_EQ (1, maximum.load());
}

// Here the account goes away together with its manager while a job still runs. The late
// authentication error must reach the callback once and must not be reported to the destroyed
// account.
TEST (OnlineTaskManager, DestroyingTheManagerCancelsAndIgnoresLateErrors)
{
    // Declared outside the block because the callback writes to it after the account is gone.
    std::vector<Result> results;
    {
        online::UserAccount account;
        signIn (account);
        std::unique_ptr<Manager::TaskHandle> handle;
        account.getTaskManager().addTask (makeTask ([] (const juce::String&, const network::ShouldCancelFunction& cancel, auto&&)
                                                    {
                                                        waitForCancel (cancel);
                                                        return Result { Manager::TaskBase::AuthenticationError, "late", {} };
                                                    }, results), {}, handle);
        // Gives the job time to start, so that it is running and not merely queued when the
        // account is destroyed.
        juce::Thread::sleep (10);
    }
    // The manager did not wait for its task: the task sees the cancel on its own.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! results.empty(); }));
    // Pumps a little longer, so that a second result or a late report to the account would have
    // time to show up.
    quarn_test::pumpMessages (50);
    ASSERT_EQ (1u, results.size());
    EXPECT_EQ ("late", results[0].message);
}

// Only 401 counts as an authentication error and only a failed connection as a network error.
// Other failures, such as status 500 or an invalid request, become OtherError, which keeps server
// faults apart from login problems.
TEST (OnlineTaskManager, HttpResponsesMapToResultTypes)
{
    struct Case { network::HttpResponse response; Manager::TaskBase::TaskResultType type; };
    for (const auto& c : { Case { network::HttpResponse::ok(), Manager::TaskBase::Success },
                           Case { network::HttpResponse::cancelled(), Manager::TaskBase::Cancelled },
                           Case { network::HttpResponse::connectionError(), Manager::TaskBase::NetworkError },
                           Case { { 401, "no" }, Manager::TaskBase::AuthenticationError },
                           Case { network::HttpResponse::invalidRequest ("x"), Manager::TaskBase::OtherError },
                           Case { { 500, "x" }, Manager::TaskBase::OtherError } })
        EXPECT_EQ (c.type, online::taskResultFromHttpResponse (c.response).type) << c.response.getStatusCode();
}
} // namespace

// Covers a job that never looks at its cancel function, unlike waitForCancel, so the manager
// cannot make it stop and has to leave it behind.
TEST (OnlineTaskManager, ATaskStuckInARequestIsLeftRunningWhenTheManagerGoes)
{
    online::UserAccount account;
    signIn (account);
    quarn_test::expectOwnerLeavesStuckWork ("the online task manager", [&account] (std::shared_ptr<quarn_test::StuckWork> work)
    {
        // Creates a manager apart from the account's own, so that it can be destroyed alone while
        // the account it refers to lives until the test ends.
        auto manager = std::make_shared<std::unique_ptr<Manager>> (std::make_unique<Manager> (account));
        auto handle = std::make_shared<std::unique_ptr<Manager::TaskHandle>>();
        (*manager)->addTask (std::make_unique<StringTask> ([work] (const juce::String&, const network::ShouldCancelFunction&, auto&&)
                                                           {
                                                               // The job shares ownership of work, so the object it
                                                               // waits on stays valid after the manager has gone.
                                                               work->wait();
                                                               return Result { Manager::TaskBase::NetworkError, "late", {} };
                                                           },
                                                           nullptr, nullptr),
                             {}, *handle);
        // The handle is captured as well, so it is still alive when the reset destroys the
        // manager; otherwise letting go of it could end the task first.
        return [manager, handle] { manager->reset(); };
    });
}
