/*
 * Runs the login requests against a local HTTP server whose replies depend on the path, the
 * password and the bearer token. A password login yields a login token, which is exchanged for an
 * access token, which in turn fetches the user details. Other tokens pick a particular refusal or
 * a damaged reply. The last test needs no server and checks the parsing and mapping functions
 * directly.
 */
#include "online/LoginRequests.h"
#include "online/ServiceSettings.h"

#include "support/TestHelpers.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

namespace
{
using quarn_test::TestHttpServer;
using Reply = TestHttpServer::Reply;
using online::LoginResultType;

Reply json (int status, const juce::String& body)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

/** A service that accepts one account and exchanges one login token. */
Reply serviceReply (const TestHttpServer::Request& request)
{
    const auto body = juce::JSON::parse (request.body);
    if (request.path == "/auth/login")
    {
        // Only the password decides; the email is not looked at, so tests may log in with any
        // address.
        if (body["password"].toString() == "right")
            return json (200, R"({"success":true,"token":"login-token"})");
        return json (401, R"({"message":"Wrong password"})");
    }
    if (request.path == "/auth/token")
    {
        if (request.headers["Authorization"] == "Bearer login-token")
            return json (200, R"({"access_token":"access-token"})");
        // A refusal can also come with status 200: the reply then has a message but no
        // access_token.
        if (request.headers["Authorization"] == "Bearer refused")
            return json (200, R"({"message":"Authentication error."})");
        // Status 200 with neither a token nor a usable message, so the client has to supply its
        // own text.
        if (request.headers["Authorization"] == "Bearer blank")
            return json (200, R"({"message":""})");
        if (request.headers["Authorization"] == "Bearer forbidden")
            return json (403, {});
        return json (401, R"({"message":"no"})");
    }
    if (request.path == "/user/me" && request.headers["Authorization"] == "Bearer forbidden")
        return json (403, {});
    // Any other token gets status 200 with a body that is not JSON, which tests the parsing rather
    // than the status check.
    if (request.path == "/user/me")
        return request.headers["Authorization"] == "Bearer access-token"
                   ? json (200, R"({"display_name":"Ada","email":"ada@example.com"})")
                   : json (200, "not json at all");
    return json (404, {});
}

// Points the API base address at its own server for each test. The address is set through a free
// function and outlives the fixture, so TearDown must clear it, also after tests that redirect it.
class LoginRequests : public ::testing::Test
{
protected:
    void SetUp() override { network::setApiBaseAddress (server.getBaseAddress()); }
    void TearDown() override { network::setApiBaseAddress ({}); }

    TestHttpServer server { serviceReply };
    std::function<bool()> never = [] { return false; };
    std::function<void (const juce::String&)> ignore = [] (const juce::String&) {};
};

TEST_F (LoginRequests, PasswordLoginAndTokenExchange)
{
    const auto login = online::passwordLoginJob ("ada@example.com", "right", never, ignore);
    ASSERT_EQ (LoginResultType::Success, login.state) << login.message;
    EXPECT_EQ ("login-token", login.payload);

    // Only the login has been sent so far, so the front request is the one to inspect.
    const auto sent = server.getRequests().front();
    EXPECT_EQ ("POST", sent.method);
    EXPECT_EQ (online::getServiceSettings().serviceKey, sent.headers[online::getServiceSettings().serviceKeyHeaderName]);
    EXPECT_EQ ("Quarn", sent.headers["X-Client"]);
    EXPECT_EQ ("ada@example.com", juce::JSON::parse (sent.body)["email"].toString());

    // Each step feeds the next: the payload of the login is the token here, and the payload of
    // this call is the token for the user details.
    const auto access = online::requestAccessToken (login.payload, never);
    EXPECT_EQ (LoginResultType::Success, access.state);
    EXPECT_EQ ("access-token", access.payload);

    const auto details = online::userDetailsJob (access.payload, never, ignore);
    EXPECT_EQ (online::OnlineTaskManager::TaskBase::Success, details.state);
    EXPECT_EQ ("Ada", juce::JSON::parse (details.payload)["display_name"].toString());
}

TEST_F (LoginRequests, RefusalsAndFailures)
{
    const auto wrong = online::passwordLoginJob ("ada@example.com", "wrong", never, ignore);
    EXPECT_EQ (LoginResultType::LoginRefused, wrong.state);
    EXPECT_FALSE (wrong.message.isEmpty());

    // The text shows that the client refuses an empty email itself: the server would have answered
    // "Wrong password" to this password.
    const auto empty = online::passwordLoginJob ("", "x", never, ignore);
    EXPECT_EQ (LoginResultType::LoginRefused, empty.state);
    EXPECT_EQ ("Email is empty", empty.message);

    const auto refused = online::requestAccessToken ("refused", never);
    EXPECT_EQ (LoginResultType::AccessRefused, refused.state);
    EXPECT_EQ ("Authentication error.", refused.message);
    // The server answers this token with 401, while "refused" got status 200 with a message; both
    // end as AccessRefused, and so does an empty token.
    EXPECT_EQ (LoginResultType::AccessRefused, online::requestAccessToken ("unknown", never).state);
    EXPECT_EQ (LoginResultType::AccessRefused, online::requestAccessToken ({}, never).state);

    // The server does not know this token and sends text that is not JSON with status 200, so
    // success by status alone is not enough.
    const auto corrupt = online::userDetailsJob ("stale", never, ignore);
    EXPECT_EQ (online::OnlineTaskManager::TaskBase::OtherError, corrupt.state);
    EXPECT_EQ ("Corrupt response from server", corrupt.message);

    // Nothing is expected to listen on port 1, so the connection fails. This comes last because
    // later requests in the test would go there too.
    network::setApiBaseAddress ("http://127.0.0.1:1/");
    const auto offline = online::passwordLoginJob ("a@b.c", "right", never, ignore);
    EXPECT_EQ (LoginResultType::NetworkError, offline.state);
    EXPECT_EQ ("Could not connect to Tessarin server.", offline.message);
}

// A refusal must not reach the user without words, even when the server sends an empty message or
// an empty body.
TEST_F (LoginRequests, TokenAndUserDetailsRefusalsCarryAMessage)
{
    for (const auto* token : { "blank", "forbidden" })
    {
        const auto access = online::requestAccessToken (token, never);
        EXPECT_NE (LoginResultType::Success, access.state) << token;
        EXPECT_TRUE (access.message.isNotEmpty()) << token;
    }

    // The 403 reply has no body, so the status code in the message must come from the client.
    const auto details = online::userDetailsJob ("forbidden", never, ignore);
    EXPECT_EQ (online::OnlineTaskManager::TaskBase::OtherError, details.state);
    EXPECT_TRUE (details.message.contains ("403")) << details.message;

    network::setApiBaseAddress ("http://127.0.0.1:1/");
    const auto offline = online::userDetailsJob ("access-token", never, ignore);
    EXPECT_EQ (online::OnlineTaskManager::TaskBase::NetworkError, offline.state);
    EXPECT_TRUE (offline.message.isNotEmpty());
}

// A login reply gives either a token or an error text, never both. An error or message from the
// server is passed on; success without a token, an array and broken JSON become "Invalid
// response", and a refusal without a reason becomes "Unknown Error.".
TEST (LoginResponses, ParsingAndOutcomes)
{
    struct Case { const char* text; const char* token; const char* error; };
    for (const auto& c : { Case { R"({"success":true,"token":"t"})", "t", "" },
                           Case { R"({"error":"Locked"})", "", "Locked" },
                           Case { R"({"success":true})", "", "Invalid response" },
                           Case { R"({"success":false,"message":"No"})", "", "No" },
                           Case { R"({"success":false})", "", "Unknown Error." },
                           Case { "[1]", "", "Invalid response" },
                           Case { "{{{", "", "Invalid response" } })
    {
        juce::String token, error;
        online::parseLoginResponse (token, error, c.text);
        EXPECT_EQ (c.token, token) << c.text;
        EXPECT_EQ (c.error, error) << c.text;
    }

    // A 404 without a body stays without a message here, unlike an invalid request, which gets a
    // fixed text.
    EXPECT_EQ (LoginResultType::OtherError, online::outcomeFromHttpResponse ({ 404, {} }).state);
    EXPECT_TRUE (online::outcomeFromHttpResponse ({ 404, {} }).message.isEmpty());
    EXPECT_EQ (LoginResultType::Cancelled, online::outcomeFromHttpResponse (network::HttpResponse::cancelled()).state);
    EXPECT_EQ ("Invalid API call.", online::outcomeFromHttpResponse (network::HttpResponse::invalidRequest ("x")).message);

    // The folder is new, so the account file does not exist. A missing saved login is a refusal
    // with no text, not an error to show.
    quarn_test::TemporaryFolder folder;
    const auto noFile = online::savedLoginJob (folder.getChildFile ("account.dat"));
    EXPECT_EQ (LoginResultType::LoginRefused, noFile.state);
    EXPECT_TRUE (noFile.message.isEmpty());
}
} // namespace

