/*
 * Tests the login through a browser: the account opens a login page with a fresh id, polls the
 * service with that id until a login token comes, and exchanges it for an access token that a
 * timer later renews. The fixture plays both partners, with answer() as the service and a launcher
 * override as a browser that only notes addresses. Tests steer the service through the fixture's
 * counters and flags, then pump messages until the account reaches a state and its worker is idle.
 * Service settings and the API address are shared by the process, so the fixture sets them before
 * each test and resets them afterwards.
 */
#include "online/AccountFile.h"
#include "online/LoginRequests.h"
#include "online/ServiceSettings.h"
#include "online/UserAccount.h"
#include "platform/ForegroundApplication.h"
#include "platform/Launcher.h"

#include "support/TestHelpers.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using quarn_test::TestHttpServer;

// Pending leads to another poll, while a failure ends the login, so the line between the two
// decides how long a user is waited for.
TEST (WebsiteLoginPoll, AnswersAreReadAsTokenFailureOrPending)
{
    using Poll = online::WebsiteLoginPoll;
    struct Case { int status; const char* text; Poll::State state; const char* token; };
    // With status 200 the text must be a JSON object: empty text, HTML and arrays fail. An object
    // with success false still means waiting, but success true with the number 5 as token fails,
    // because a token has to be a string.
    const Case cases[] = {
        { 406, "", Poll::pending, "" },
        { 406, R"({"error":"not yet"})", Poll::pending, "" },
        { 200, "", Poll::failed, "" },
        { 404, "{}", Poll::pending, "" },
        { 200, "<html>", Poll::failed, "" },
        { 200, "[1,2]", Poll::failed, "" },
        { 200, R"({"error":"Login denied"})", Poll::failed, "" },
        { 200, R"({"success":true,"token":"t-1"})", Poll::tokenReceived, "t-1" },
        { 200, R"({"success":true,"token":5})", Poll::failed, "" },
        { 200, R"({"success":false})", Poll::pending, "" },
        { 200, "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
          Poll::failed, "" },
    };
    for (const auto& c : cases)
    {
        const auto poll = online::parseWebsiteLoginPoll (c.status, c.text);
        EXPECT_EQ (c.state, poll.state) << c.status << " " << c.text;
        EXPECT_EQ (juce::String (c.token), poll.token) << c.text;
        // An error text is present exactly when the poll failed, so a pending answer never shows
        // the user a message.
        EXPECT_EQ (poll.state == Poll::failed, poll.error.isNotEmpty()) << c.text;
    }
}

TEST (WebsiteLoginPoll, LoginIdsAreRandomVersionFourUuids)
{
    juce::StringArray seen;
    for (int i = 0; i < 50; ++i)
    {
        const auto id = online::makeWebsiteLoginId();
        ASSERT_EQ (32, id.length());
        EXPECT_TRUE (id.containsOnly ("0123456789abcdef")) << id;
        // Without dashes, the groups of 8 and 4 digits put the version digit at index 12. The next
        // group of 4 puts the variant digit at index 16, where only 8, 9, a or b may stand.
        EXPECT_EQ ('4', id[12]);
        EXPECT_TRUE (juce::String ("89ab").containsChar (id[16])) << id;
        EXPECT_FALSE (seen.contains (id));
        seen.add (id);
    }
}

/** A service whose browser login stays pending for a number of polls, and a browser that
    records what it was asked to open. */
class WebsiteLogin : public ::testing::Test
{
protected:
    WebsiteLogin()
    {
        network::setApiBaseAddress (server.getBaseAddress());
        // Starts from the current settings and changes only the page and the waits, which are cut
        // to 10 ms so that many polls fit into a short test.
        auto settings = online::getServiceSettings();
        settings.loginPageAddress = server.getBaseAddress() + "login";
        settings.websiteLoginFirstWaitMilliseconds = 10;
        settings.websiteLoginPollIntervalMilliseconds = 10;
        settings.foregroundCheckMilliseconds = 10;
        online::setServiceSettings (settings);
    }

    // Resets the shared values while the server still exists, since members are destroyed after
    // this body.
    ~WebsiteLogin() override
    {
        online::setServiceSettings ({});
        network::setApiBaseAddress ({});
    }

    TestHttpServer::Reply answer (const TestHttpServer::Request& request)
    {
        TestHttpServer::Reply reply;
        if (request.path == "/auth/login/poll")
        {
            // Counted before the comparison: with pendingPolls at 2, polls 1 and 2 get status 406
            // and poll 3 gets the token. With pendingPolls at 0 the first poll is answered.
            ++polls;
            if (polls <= pendingPolls)
                reply.status = 406;
            else
                reply.body = pollAnswer;
        }
        else if (request.path == "/auth/token")
        {
            // A refusal leaves the exchange counter alone, so the next token granted after
            // access-2 is access-3 however many refusals lie between.
            if (refuseExchange)
                reply.body = R"({"message":"Authentication error."})";
            else
                reply.body = R"({"access_token":"access-)" + juce::String (++exchanges) + "\"}";
        }
        else
            reply.status = 404;
        return reply;
    }

    ::testing::AssertionResult waitUntilIdleIn (online::UserAccount& account, int state)
    {
        // An idle worker is part of the condition, because the state can change before the worker
        // is ready for another job.
        if (quarn_test::pumpUntil ([&] { return (int) account.loginState.getValue() == state
                                                && ! account.getAuthenticationWorker().isRunning(); }, 10000))
            return ::testing::AssertionSuccess();
        // Adds the state reached and the account's own error text, so that a time-out tells where
        // the login stopped.
        return ::testing::AssertionFailure() << "state " << (int) account.loginState.getValue() << ": "
                                             << account.errorMessage.getValue().toString();
    }

    // Atomic because tests read and change them while the server may be answering a request.
    std::atomic<int> polls { 0 }, pendingPolls { 2 }, exchanges { 0 };
    std::atomic<bool> refuseExchange { false };
    juce::String pollAnswer { R"({"success":true,"token":"login-token"})" };
    juce::StringArray opened;
    // Takes the last launch argument as the address, and returns true to report that the browser
    // was started.
    platform::Launcher::ScopedOverride browser { [this] (const juce::StringArray& arguments)
                                                 {
                                                     opened.add (arguments[arguments.size() - 1]);
                                                     return true;
                                                 } };
    quarn_test::TemporaryFolder folder;
    // Declared last, so that everything answer() reads exists before the first request and
    // outlives the server.
    TestHttpServer server { [this] (const TestHttpServer::Request& request) { return answer (request); } };
};

TEST_F (WebsiteLogin, PendingPollsEndInALogin)
{
    online::UserAccount account;
    ASSERT_TRUE (account.startWebsiteLogin (folder.get()));
    // The state changes within the start call itself, before any message is pumped.
    EXPECT_EQ (online::UserAccount::authenticating, (int) account.loginState.getValue());
    ASSERT_TRUE (waitUntilIdleIn (account, online::UserAccount::signedIn));

    EXPECT_EQ (3, polls.load()) << "406 means the user is not done yet";
    EXPECT_EQ ("access-1", account.getTokens().accessToken);
    EXPECT_TRUE (online::getAccountFile (folder.get()).existsAsFile());

    ASSERT_EQ (1, opened.size());
    const juce::URL page (opened[0]);
    EXPECT_TRUE (opened[0].startsWith (server.getBaseAddress() + "login?source=plugin&login_id="));
    const auto requests = server.getRequests();
    const auto& poll = requests.front();
    EXPECT_EQ ("/auth/login/poll", poll.path);
    // The id is the second parameter of the page address, after source. The same id in the poll's
    // body ties the poll to the page that the user sees.
    EXPECT_TRUE (poll.body.contains (page.getParameterValues()[1]));
    EXPECT_EQ ("7241-9038-5516-2087", poll.headers["X-Service-Key"]);
    // No token exists yet at the first poll, so it identifies itself by the service key alone.
    EXPECT_TRUE (poll.headers["Authorization"].isEmpty());
}

TEST_F (WebsiteLogin, FailuresEndTheLoginWithTheirReason)
{
    struct Case { int pending; const char* pollAnswer; int expectedPolls; };
    const Case cases[] = {
        { 1000, "", 15 },                                 // still pending after every poll
        { 0, R"({"error":"Denied by the user"})", 1 },    // the service says no: stop at once
        { 0, "", 1 },                                     // an empty answer
    };
    for (const auto& c : cases)
    {
        // The fixture lives through all the cases, so the count has to start again for each one.
        polls = 0;
        pendingPolls = c.pending;
        pollAnswer = c.pollAnswer;
        online::UserAccount account;
        ASSERT_TRUE (account.startWebsiteLogin (folder.get()));
        ASSERT_TRUE (waitUntilIdleIn (account, online::UserAccount::authenticationError)) << c.pollAnswer;
        EXPECT_EQ (c.expectedPolls, polls.load());
        EXPECT_EQ (juce::String (online::UserAccount::refusalTitle), account.errorTitle.getValue().toString());
        EXPECT_TRUE (account.getTokens().accessToken.isEmpty());
        // A login that failed must leave no stored account that a later start would try to use.
        EXPECT_FALSE (online::getAccountFile (folder.get()).exists());
    }
}

TEST_F (WebsiteLogin, ARefusedExchangeEndsTheLoginInsteadOfRetrying)
{
    refuseExchange = true;
    online::UserAccount account;
    ASSERT_TRUE (account.startWebsiteLogin (folder.get()));
    ASSERT_TRUE (waitUntilIdleIn (account, online::UserAccount::authenticationError));
    EXPECT_EQ ("Authentication error.", account.errorMessage.getValue().toString());
    // A first login that is refused ends there. Only an account that was signed in gets retries,
    // as the refresh test below shows.
    EXPECT_FALSE (account.getRefreshTimer().isTimerRunning());
    EXPECT_TRUE (account.getTokens().accessToken.isEmpty());
}

TEST_F (WebsiteLogin, NoPollWhileAnotherApplicationIsInFront)
{
    std::atomic<bool> browserInFront { true };
    // While this returns true the account holds its polls back. The flag is declared first,
    // because the function reads it by reference.
    platform::ForegroundApplication::ScopedOverride foreground ([&] { return browserInFront.load(); });
    pendingPolls = 0;

    online::UserAccount account;
    ASSERT_TRUE (account.startWebsiteLogin (folder.get()));
    // With waits of 10 ms, 300 ms would be enough for many polls if they were not held back.
    quarn_test::pumpMessages (300);
    EXPECT_EQ (0, polls.load());
    EXPECT_EQ (online::UserAccount::authenticating, (int) account.loginState.getValue());

    browserInFront = false;
    ASSERT_TRUE (waitUntilIdleIn (account, online::UserAccount::signedIn));
    EXPECT_EQ (1, polls.load());
}

TEST_F (WebsiteLogin, CancellingEndsTheWaitAtOnce)
{
    auto settings = online::getServiceSettings();
    // A cancel that did not interrupt this wait of 60 seconds would run past both the helper's 10
    // seconds and the 5 seconds allowed below.
    settings.websiteLoginFirstWaitMilliseconds = 60000;
    online::setServiceSettings (settings);

    online::UserAccount account;
    ASSERT_TRUE (account.startWebsiteLogin (folder.get()));
    // Gives the worker time to get into its first wait, so that the cancel has something to
    // interrupt.
    juce::Thread::sleep (50);
    const auto started = juce::Time::getMillisecondCounter();
    account.cancelAuthentication();
    ASSERT_TRUE (waitUntilIdleIn (account, online::UserAccount::signedOut));
    // Unsigned subtraction stays right even if the millisecond counter wraps round between the two
    // readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
    EXPECT_EQ (0, polls.load());
}

TEST_F (WebsiteLogin, WithoutALoginPageOfItsOwnTheServiceServesIt)
{
    pendingPolls = 0;
    auto settings = online::getServiceSettings();
    // With no page address set, the page is built from the API base address plus "login".
    settings.loginPageAddress = {};
    online::setServiceSettings (settings);

    online::UserAccount account;
    ASSERT_TRUE (account.startWebsiteLogin (folder.get()));
    ASSERT_TRUE (waitUntilIdleIn (account, online::UserAccount::signedIn));
    ASSERT_EQ (1, opened.size());
    EXPECT_TRUE (opened[0].startsWith (server.getBaseAddress() + "login?source=plugin&login_id=")) << opened[0];
}

TEST_F (WebsiteLogin, OnlyASecureLoginPageOfAServiceIsOpened)
{
    struct Case { const char* page; bool withService; };
    // The first case has neither a page nor a service to fall back on. The other two have a
    // working service, so what fails there is the page address itself.
    for (const auto& c : { Case { "", false }, Case { "http://example.com/login", true }, Case { "file:///tmp/login.html", true } })
    {
        auto settings = online::getServiceSettings();
        settings.loginPageAddress = c.page;
        online::setServiceSettings (settings);
        network::setApiBaseAddress (c.withService ? server.getBaseAddress() : juce::String());
        const auto page = c.page;

        online::UserAccount account;
        ASSERT_TRUE (account.startWebsiteLogin (folder.get()));
        ASSERT_TRUE (waitUntilIdleIn (account, online::UserAccount::authenticationError)) << page;
    }
    // Checked after the loop because the list and the count gather over all the cases.
    EXPECT_TRUE (opened.isEmpty());
    EXPECT_EQ (0, polls.load());
}

TEST_F (WebsiteLogin, RefreshRenewsTheAccessTokenAndRetriesRefusalsFiveTimes)
{
    pendingPolls = 0;
    online::UserAccount account;
    ASSERT_TRUE (account.startWebsiteLogin (folder.get()));
    ASSERT_TRUE (waitUntilIdleIn (account, online::UserAccount::signedIn));
    EXPECT_EQ (online::UserAccount::refreshIntervalMinutes * 60000, account.getRefreshTimer().getTimerInterval());

    // The exchange counter tells the tokens apart: the login got access-1, so access-2 can only
    // come from this refresh.
    account.refreshLogin();
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return account.getTokens().accessToken == "access-2"; }, 10000));
    EXPECT_EQ ("access-2", account.getTaskManager().getAccessToken());

    refuseExchange = true;
    // Each of these refusals keeps the account signed in with its old token and only shortens the
    // timer to the retry interval.
    for (int retry = 0; retry < online::UserAccount::retryCount; ++retry)
    {
        account.refreshLogin();
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return account.getRefreshTimer().getTimerInterval()
                                                         == online::UserAccount::retryIntervalMinutes * 60000
                                                         && ! account.getAuthenticationWorker().isRunning(); }, 10000));
        EXPECT_EQ (online::UserAccount::signedIn, (int) account.loginState.getValue());
        EXPECT_EQ ("access-2", account.getTokens().accessToken);
        // Puts the normal interval back, so that the next round's wait cannot be met by the retry
        // interval left from this one.
        account.scheduleRefresh (online::UserAccount::refreshIntervalMinutes);
    }

    // The retries are used up, so one more refusal ends in an error and drops the access token.
    account.refreshLogin();
    ASSERT_TRUE (waitUntilIdleIn (account, online::UserAccount::authenticationError));
    EXPECT_EQ (juce::String (online::UserAccount::refreshFailureTitle), account.errorTitle.getValue().toString());
    EXPECT_TRUE (account.getTokens().accessToken.isEmpty());

    refuseExchange = false;
    // The account can still renew itself after the failure, with no new visit to the browser, once
    // the service accepts the exchange again.
    account.refreshLogin();
    ASSERT_TRUE (waitUntilIdleIn (account, online::UserAccount::signedIn));
    EXPECT_EQ ("access-3", account.getTokens().accessToken);

    account.logout (folder.get());
    EXPECT_FALSE (account.getRefreshTimer().isTimerRunning());
}
} // namespace
