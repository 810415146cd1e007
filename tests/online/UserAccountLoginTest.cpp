/*
 * Drives whole logins of online::UserAccount against a test server whose answers are written here,
 * and checks what the account, its task manager and the stored account file hold afterwards. A
 * password login posts to /auth/login for a login token, trades that at /auth/token for an access
 * token, and then reads the user's details from /user/me. Results reach the account only while
 * messages are pumped, so a test starts an action, pumps until a state is reached, and then looks.
 * The API base address is shared by the whole process, so it is set before an account is used and
 * cleared again afterwards.
 */
#include "online/AccountFile.h"
#include "online/UserAccount.h"

#include "support/TestHelpers.h"
#include "support/SilentServer.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

namespace
{
using quarn_test::TestHttpServer;

// Builds a token of three parts joined by dots, of which only the middle one carries data: a JSON
// object with an issue time of now and an expiry one hour later. With a clock at 1000 seconds it
// holds exp 4600 and iat 1000.
juce::String validLoginToken()
{
    // The clock gives milliseconds, while exp and iat in such tokens are counted in seconds.
    const auto now = juce::Time::currentTimeMillis() / 1000;
    // Tokens use the URL form of Base64, so '+' and '/' are swapped for '-' and '_' and the '='
    // padding is cut off.
    const auto payload = juce::Base64::toBase64 ("{\"exp\":" + juce::String (now + 3600) + ",\"iat\":" + juce::String (now) + "}")
                             .replaceCharacter ('+', '-').replaceCharacter ('/', '_').trimCharactersAtEnd ("=");
    return "h." + payload + ".s";
}

class AccountLogin : public ::testing::Test
{
protected:
    AccountLogin()
        : server ([this] (const TestHttpServer::Request& request)
                  {
                      // The access token is given only to a request that carries the login token,
                      // so a signed-in state proves that the first answer was passed on to the
                      // second request. Other paths, /user/me among them, get 404.
                      TestHttpServer::Reply reply;
                      if (request.path == "/auth/login")
                          reply.body = R"({"success":true,"token":")" + loginToken + "\"}";
                      else if (request.path == "/auth/token")
                          reply.body = request.headers["Authorization"] == "Bearer " + loginToken
                                           ? R"({"access_token":"access-1"})" : R"({"message":"Authentication error."})";
                      else
                          reply.status = 404;
                      return reply;
                  })
    {
        network::setApiBaseAddress (server.getBaseAddress());
    }
    // Runs before the members are destroyed, so the address is cleared while the server behind it
    // still exists.
    ~AccountLogin() override { network::setApiBaseAddress ({}); }

    // Pumps messages for up to ten seconds until the state matches and the worker is idle. The
    // second condition matters because the worker refuses a new job while one is running.
    bool waitForState (online::UserAccount& account, int state)
    {
        return quarn_test::pumpUntil ([&] { return (int) account.loginState.getValue() == state
                                                   && ! account.getAuthenticationWorker().isRunning(); }, 10000);
    }

    // Declared before the server, whose handler reads it: members are built in this order and
    // destroyed in reverse.
    const juce::String loginToken = validLoginToken();
    quarn_test::TemporaryFolder folder;
    TestHttpServer server;
};

TEST_F (AccountLogin, LoginLogoutAndRelogin)
{
    online::UserAccount account;
    ASSERT_TRUE (account.startPasswordLogin ("ada@example.com", "pw", folder.get()));
    ASSERT_TRUE (waitForState (account, online::UserAccount::signedIn));
    EXPECT_EQ ("access-1", account.getTokens().accessToken);
    EXPECT_EQ ("access-1", account.getTaskManager().getAccessToken());
    EXPECT_TRUE (online::getAccountFile (folder.get()).existsAsFile());

    account.logout (folder.get());
    EXPECT_EQ (online::UserAccount::signedOut, (int) account.loginState.getValue());
    EXPECT_FALSE (online::getAccountFile (folder.get()).existsAsFile());
    EXPECT_TRUE (account.getTaskManager().getAccessToken().isEmpty());

    // The state is signedOut already, so what this wait adds is an idle worker before the next
    // login is started.
    ASSERT_TRUE (waitForState (account, online::UserAccount::signedOut));
    ASSERT_TRUE (account.startPasswordLogin ("ada@example.com", "pw", folder.get()));
    ASSERT_TRUE (waitForState (account, online::UserAccount::signedIn));

    // A second account on the same folder is given no password, so it can sign in only from the
    // file that the second login stored.
    online::UserAccount restored;
    ASSERT_TRUE (restored.startSignInFromStoredAccount (folder.get()));
    ASSERT_TRUE (waitForState (restored, online::UserAccount::signedIn));
    EXPECT_EQ ("access-1", restored.getTokens().accessToken);
}

TEST_F (AccountLogin, AJobFinishingJustBeforeLogoutNeverLogsBackIn)
{
    server.setHandler ([this] (const TestHttpServer::Request& request)
    {
        TestHttpServer::Reply reply;
        reply.body = request.path == "/auth/login" ? R"({"success":true,"token":")" + loginToken + "\"}"
                                                   : juce::String (R"({"access_token":"late"})");
        // Holds each answer back, so that the logout below comes while the login is still under
        // way.
        reply.delayMilliseconds = 200;
        return reply;
    });
    online::UserAccount account;
    ASSERT_TRUE (account.startPasswordLogin ("ada@example.com", "pw", folder.get()));
    // Sleeping does not pump messages, so no result can be delivered to the account before the
    // logout.
    juce::Thread::sleep (50);
    account.logout (folder.get());
    // Longer than the two delayed answers together (2 x 200 ms), so a late result would have
    // arrived by the time of the checks.
    quarn_test::pumpMessages (800);
    EXPECT_EQ (online::UserAccount::signedOut, (int) account.loginState.getValue());
    EXPECT_TRUE (account.getTokens().accessToken.isEmpty());
}

TEST_F (AccountLogin, UnreachableServiceIsANetworkError)
{
    // Replaces the fixture's address with a port where no server is expected to listen, so the
    // connection itself fails.
    network::setApiBaseAddress ("http://127.0.0.1:1/");
    online::UserAccount account;
    ASSERT_TRUE (account.startPasswordLogin ("ada@example.com", "pw", folder.get()));
    ASSERT_TRUE (waitForState (account, online::UserAccount::networkError));
    EXPECT_EQ ("Could not connect to Tessarin server.", account.statusMessage.getValue().toString());
}
} // namespace

namespace
{
TEST_F (AccountLogin, UserDetailsFollowALoginAndShowNoneForWhatIsMissing)
{
    const struct
    {
        int status;
        const char* body;
        const char* name;
        const char* email;
    } cases[] = {
        { 200, R"({"display_name":"Ada Lovelace","email":"ada@example.com"})", "Ada Lovelace", "ada@example.com" },
        { 200, R"({"email":"ada@example.com"})", "[NONE]", "ada@example.com" },
        { 200, R"({"display_name":"","email":""})", "[NONE]", "[NONE]" },
        { 200, "not json", "[NONE]", "[NONE]" },
        { 500, R"({"message":"down"})", "[NONE]", "[NONE]" },
    };

    for (const auto& c : cases)
    {
        // Each case installs its own handler, and /user/me answers only to the access token handed
        // out by /auth/token.
        server.setHandler ([this, &c] (const TestHttpServer::Request& request)
        {
            TestHttpServer::Reply reply;
            if (request.path == "/auth/login")
                reply.body = R"({"success":true,"token":")" + loginToken + "\"}";
            else if (request.path == "/auth/token")
                reply.body = R"({"access_token":"access-1"})";
            else if (request.path == "/user/me" && request.headers["Authorization"] == "Bearer access-1")
            {
                reply.status = c.status;
                reply.body = c.body;
            }
            else
                reply.status = 404;
            return reply;
        });

        online::UserAccount account;
        ASSERT_TRUE (account.startPasswordLogin ("ada@example.com", "pw", folder.get()));
        ASSERT_TRUE (waitForState (account, online::UserAccount::signedIn));
        // The details arrive after the signed-in state. The email ends up non-empty in each case,
        // as [NONE] when the answer has none, so it shows that they have arrived.
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return account.email.getValue().toString().isNotEmpty(); }, 10000)) << c.body;
        EXPECT_EQ (c.name, account.displayName.getValue().toString()) << c.body;
        EXPECT_EQ (c.email, account.email.getValue().toString()) << c.body;

        account.logout (folder.get());
        // Logging out clears the name but keeps the email.
        EXPECT_EQ ("", account.displayName.getValue().toString());
        EXPECT_EQ (c.email, account.email.getValue().toString());
    }
}

TEST_F (AccountLogin, NoUserDetailsAreAskedForWhileLoggedOut)
{
    online::UserAccount account;
    // A value set by hand shows whether the fetch overwrites it; the server's request list then
    // shows that nothing was even asked.
    account.email.setValue ("kept@example.com", nullptr);
    account.fetchUserDetails();
    quarn_test::pumpMessages (100);
    EXPECT_EQ ("kept@example.com", account.email.getValue().toString());
    const auto requests = server.getRequests();
    EXPECT_TRUE (std::none_of (requests.begin(), requests.end(), [] (const auto& r) { return r.path == "/user/me"; }));
}
} // namespace

namespace
{
// The request's watcher runs on a thread of its own: a cancel it could not see left a login
// waiting on a server that never answers until the request's own time-out.
TEST (AccountLoginCancel, ALoginWaitingOnASilentServerEndsSoonAfterItIsCancelled)
{
    quarn_test::SilentServer server;
    network::setApiBaseAddress (server.getAddress());
    // This test has no fixture to reset the address. Declared after the server, the guard runs
    // before the server is destroyed.
    const juce::ScopeGuard restoreAddress { [] { network::setApiBaseAddress ({}); } };
    quarn_test::TemporaryFolder folder;
    online::UserAccount account;

    ASSERT_TRUE (account.startPasswordLogin ("ada@example.com", "pw", folder.get()));
    // Cancelling only after a connection exists makes sure that the login is already talking to
    // the server.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return server.getNumConnections() > 0; }, 20000));
    account.getAuthenticationWorker().cancel();
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return ! account.getAuthenticationWorker().isRunning(); }, 3000))
        << "the login still waits on the server";
}
} // namespace
