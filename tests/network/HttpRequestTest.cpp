/*
 * Checks the HTTP request layer against local servers that cut, delay, redirect or inflate their
 * answers. Requests go through sendRequest, which fills a stream, or through getJson and postJson,
 * which fill a string and add headers. Results are judged by the response's status and message,
 * the bytes kept and, where repeats matter, how many calls the server counted. Limits on time,
 * rate and attempts are shared state, so cases that shorten them do so through a scoped object
 * that puts the old ones back.
 */
#include "network/HttpRequest.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using quarn_test::TestHttpServer;
using Reply = TestHttpServer::Reply;

// The alphabet repeats so that a body joined at the wrong place differs from the expected one.
// Offset 50000, for example, holds 'c' because 50000 % 26 is 2, while a body wrongly started
// afresh there would show 'a'.
juce::String bodyOf (int numBytes)
{
    juce::String text;
    for (int i = 0; i < numBytes; ++i)
        text << juce::String::charToString ((juce::juce_wchar) ('a' + i % 26));
    return text;
}

// Status 2 marks a request refused before it is sent. Verbs must be given in upper case, as they
// are not converted, and an address with a user name is refused even over https.
TEST (HttpRequest, InvalidInputIsRefusedBeforeConnecting)
{
    juce::MemoryOutputStream out;
    const auto lowerCaseVerb = network::sendRequest (juce::URL ("http://127.0.0.1:1/"), "get", {}, {}, {}, out);
    EXPECT_EQ (2, lowerCaseVerb.getStatusCode());
    EXPECT_EQ ("Invalid request command: get", lowerCaseVerb.getMessage());

    const auto empty = network::sendRequest (juce::URL(), "GET", {}, {}, {}, out);
    EXPECT_EQ (2, empty.getStatusCode());
    EXPECT_EQ ("Invalid URL", empty.getMessage());

    // Plain http leaves the machine only as https.
    EXPECT_EQ (2, network::sendRequest (juce::URL ("http://example.com/"), "GET", {}, {}, {}, out).getStatusCode());
    EXPECT_TRUE (network::isAllowedAddress (juce::URL ("https://example.com/x")));
    EXPECT_FALSE (network::isAllowedAddress (juce::URL ("https://user@example.com/x")));
}

// A failed answer with a JSON message passes that message on and still hands the raw body to the
// caller. A body that is not JSON leaves the message empty, so callers need a text of their own
// for that case.
TEST (HttpRequest, JsonErrorsCarryTheServersMessage)
{
    TestHttpServer server ([] (const TestHttpServer::Request& request)
    {
        Reply reply;
        if (request.path == "/denied")
        {
            reply.status = 401;
            reply.body = R"({"message":"Token expired"})";
        }
        else if (request.path == "/broken")
        {
            reply.status = 500;
            reply.body = "<html>oops</html>";
        }
        else if (request.path == "/empty")
            reply.body = {};
        else if (request.path == "/pending")
            reply.status = 406;
        else
            reply.body = R"({"ok":true,"auth":")" + request.headers.getValue ("Authorization", {}) + "\"}";
        return reply;
    });

    juce::String text;
    const auto denied = network::getJson (server.url ("denied"), "abc", {}, text);
    EXPECT_TRUE (denied.isUnauthorized());
    EXPECT_EQ ("Token expired", denied.getMessage());
    EXPECT_EQ (R"({"message":"Token expired"})", text);

    const auto broken = network::getJson (server.url ("broken"), {}, {}, text);
    EXPECT_EQ (500, broken.getStatusCode());
    EXPECT_TRUE (broken.getMessage().isEmpty());

    // An empty body still carries its status.
    EXPECT_EQ (200, network::getJson (server.url ("empty"), {}, {}, text).getStatusCode());
    EXPECT_TRUE (text.isEmpty());
    EXPECT_EQ (406, network::postJson (server.url ("pending"), {}, "{}", {}, text).getStatusCode());

    // The server repeats the Authorization header in its answer, so the text shows what was really
    // sent.
    const auto fine = network::postJson (server.url ("fine"), "tok", "{}", {}, text);
    EXPECT_EQ (200, fine.getStatusCode());
    EXPECT_TRUE (text.contains ("Bearer tok"));
    EXPECT_EQ ("application/json", server.getRequests().back().headers["Content-Type"]);
    EXPECT_EQ ("{}", server.getRequests().back().body);
}

TEST (HttpRequest, UnreachableServerAndCancellation)
{
    // A server is started and closed again to find a port on which nothing listens any more.
    int freePort = 0;
    {
        TestHttpServer closed ([] (const TestHttpServer::Request&) { return Reply(); });
        freePort = closed.getPort();
    }
    // The old content must be gone after a failure, so that a caller cannot take it for an answer.
    juce::String text = "stale";
    const auto unreachable = network::getJson (juce::URL ("http://127.0.0.1:" + juce::String (freePort) + "/"), {}, {}, text);
    EXPECT_TRUE (unreachable.isConnectionError());
    EXPECT_TRUE (text.isEmpty());

    TestHttpServer server ([] (const TestHttpServer::Request&) { Reply r; r.body = "x"; return r; });
    juce::MemoryOutputStream out;
    // The callback asks to stop from its very first call, so the request ends as cancelled, not as
    // a connection error.
    EXPECT_TRUE (network::sendRequest (server.url ("a"), "GET", {}, {}, [] { return true; }, out).isCancelled());
}

// Without ranges a small body has to be fetched again whole. The 600 bytes of the first try must
// be discarded, or the stream would end up with 1600 bytes instead of 1000.
TEST (HttpRequest, SmallInterruptedBodyIsFetchedAgainFromItsStart)
{
    const auto body = bodyOf (1000);
    std::atomic<int> calls { 0 };
    TestHttpServer server ([&] (const TestHttpServer::Request& request)
    {
        auto reply = TestHttpServer::serveBytes (request, body, false);
        if (calls++ == 0)
            reply.truncateAfter = 600;
        return reply;
    });

    juce::MemoryOutputStream out;
    const auto response = network::sendRequest (server.url ("file"), "GET", {}, {}, {}, out);
    EXPECT_EQ (200, response.getStatusCode());
    EXPECT_EQ (body, out.toString());
    EXPECT_EQ (2, calls.load());
}

// The server offers ranges, so the 50000 bytes already received are kept and the second request
// asks for the rest, from offset 50000 on.
TEST (HttpRequest, ResumableBodyContinuesWithARange)
{
    const auto body = bodyOf (120000);
    std::atomic<int> calls { 0 };
    TestHttpServer server ([&] (const TestHttpServer::Request& request)
    {
        auto reply = TestHttpServer::serveBytes (request, body, true);
        if (calls++ == 0)
            reply.truncateAfter = 50000;
        return reply;
    });

    juce::MemoryOutputStream out;
    const auto response = network::sendRequest (server.url ("big"), "GET", {}, {}, {}, out);
    EXPECT_TRUE (response.isSuccess());
    EXPECT_EQ (body, out.toString());
    const auto requests = server.getRequests();
    // Stops the case here if there was no second request, since the next line indexes it.
    ASSERT_EQ (2u, requests.size());
    EXPECT_EQ ("bytes=50000-", requests[1].headers["Range"]);
}

// Only the first answer is cut, so a second full one would be available in both rows. The result
// must still be a failure: a body this large is not started over, and a full answer to a range
// request must not be appended to the part already held.
TEST (HttpRequest, TransfersThatNeverCompleteAreFailures)
{
    const auto body = bodyOf (120000);
    struct Case { const char* name; bool acceptRanges; bool rangeIgnored; };
    for (const auto& c : { Case { "large without ranges", false, false }, Case { "range ignored", true, true } })
    {
        std::atomic<int> calls { 0 };
        TestHttpServer server ([&] (const TestHttpServer::Request& request)
        {
            auto reply = TestHttpServer::serveBytes (request, body, c.acceptRanges);
            // An empty request carries no Range header, so serveBytes returns the whole body as a
            // server that ignores ranges would. The counter is tested before it is raised, so this
            // applies from the second call on.
            if (c.rangeIgnored && calls > 0)
                reply = TestHttpServer::serveBytes ({}, body, true);
            if (calls++ == 0)
                reply.truncateAfter = 50000;
            return reply;
        });
        juce::MemoryOutputStream out;
        EXPECT_TRUE (network::sendRequest (server.url ("big"), "GET", {}, {}, {}, out).isConnectionError()) << c.name;
    }
}

/** A destination that takes only so many bytes, as a full disk does. */
class FullDiskStream : public juce::MemoryOutputStream
{
public:
    explicit FullDiskStream (size_t room) : room (room) {}

    // A block that does not fit is refused whole. With room for 60000 and 59000 held, a block of
    // 4096 is turned down and the size stays 59000.
    bool write (const void* data, size_t numBytes) override
    {
        return getDataSize() + numBytes <= room && juce::MemoryOutputStream::write (data, numBytes);
    }

private:
    size_t room;
};

// The limit itself is still allowed: 10 bytes fit and the 11th is refused. The flag lets a caller
// tell an answer that was too long from other write failures.
TEST (HttpRequest, AnswersThatCannotBeKeptWholeAreFailures)
{
    network::LimitedMemoryOutputStream text (10);
    EXPECT_TRUE (text.write ("0123456789", 10));
    EXPECT_FALSE (text.write ("x", 1));
    EXPECT_TRUE (text.exceededLimit());
    EXPECT_EQ (text.getDataSize(), size_t (10)) << "nothing past the limit is kept";

    const auto body = bodyOf (120000);
    // One destination is full almost at once and the other halfway through the 120000 bytes, so a
    // failed write must count early and late.
    for (const size_t room : { size_t (10), size_t (60000) })
    {
        TestHttpServer server ([&] (const TestHttpServer::Request& request) { return TestHttpServer::serveBytes (request, body, false); });
        FullDiskStream out (room);
        EXPECT_FALSE (network::sendRequest (server.url ("file"), "GET", {}, {}, {}, out).isSuccess()) << room;
    }
}

// An answer that is not UTF-8 never becomes a string: the framework would write past it.
TEST (HttpRequest, AnswersThatAreNotTextAreRefused)
{
    for (const auto* hex : { "7b2261223a22f0", "c041", "eda080", "7b7d80" })
    {
        SCOPED_TRACE (hex);
        juce::MemoryBlock bytes;
        bytes.loadFromHexString (hex);
        TestHttpServer server ([&] (const TestHttpServer::Request&)
        {
            Reply reply;
            // Sent as raw bytes, because a string could not carry these sequences unchanged.
            reply.bytes = bytes;
            return reply;
        });
        // Starts with a value to show that a refused answer clears the text and does not leave the
        // old one in place.
        juce::String text = "unchanged";
        const auto response = network::getJson (server.url ("answer"), {}, {}, text);
        EXPECT_TRUE (response.isInvalidResponse());
        EXPECT_TRUE (text.isEmpty());
    }
}

// A chunked answer announces no length, so its end has to be recognised from the chunks. The GET
// must succeed at the first try.
TEST (HttpRequest, ChunkedBodiesAndPosts)
{
    std::atomic<int> calls { 0 };
    TestHttpServer server ([&] (const TestHttpServer::Request& request)
    {
        ++calls;
        Reply reply;
        reply.chunked = true;
        reply.body = R"({"done":true})";
        // The cut after 5 bytes would invite another attempt. The server may already have acted on
        // a POST, so it must not be repeated.
        if (request.method == "POST")
            reply.truncateAfter = 5;
        return reply;
    });

    juce::String text;
    EXPECT_TRUE (network::getJson (server.url ("chunked"), {}, {}, text).isSuccess());
    EXPECT_EQ (R"({"done":true})", text);
    EXPECT_EQ (1, calls.load());

    calls = 0;
    network::postJson (server.url ("login"), {}, R"({"a":1})", {}, text);
    EXPECT_EQ (1, calls.load()) << "a POST is never sent twice";
}

// With a token the 302 itself is returned and the caller has to deal with it. Without one the same
// address is followed to its target.
TEST (HttpRequest, TokenRequestsFollowNoRedirect)
{
    TestHttpServer server ([] (const TestHttpServer::Request& request)
    {
        Reply reply;
        if (request.path == "/moved")
        {
            reply.status = 302;
            reply.headers.set ("Location", "/target");
            reply.body = "moved";
        }
        else
            reply.body = "target";
        return reply;
    });

    juce::String text;
    EXPECT_EQ (302, network::getJson (server.url ("moved"), "secret", {}, text).getStatusCode());
    EXPECT_EQ (200, network::getJson (server.url ("moved"), {}, {}, text).getStatusCode());
    EXPECT_EQ ("target", text);
}

/** Short limits for one test, restored after it. */
class ScopedRequestLimits
{
public:
    // Changes a copy of the current limits, so fields that the callback leaves alone keep their
    // values. Objects of this type may be nested, as each restores what it found.
    explicit ScopedRequestLimits (const std::function<void (network::RequestLimits&)>& change)
        : previous (network::getRequestLimits())
    {
        auto limits = previous;
        change (limits);
        network::setRequestLimits (limits);
    }
    ~ScopedRequestLimits() { network::setRequestLimits (previous); }

private:
    network::RequestLimits previous;
};

// No answer may grow past its cap, whether its length is unknown, announced as huge or endless.
// The options set a cap of 1 MiB, which is 16 times the 65536-byte body, so the endless rows have
// to send it repeatedly to get there.
TEST (HostileServer, BodiesStopAtTheirCapWhileArriving)
{
    // An announced length of -1 belongs to the row without a stated length. The large one is cast
    // to 64 bits before the shift, since 10 << 30 does not fit an int.
    struct Case { const char* name; juce::int64 announced; bool endless; };
    for (const auto& c : { Case { "endless chunked", -1, true }, Case { "endless with a huge length", juce::int64 (10) << 30, true },
                           Case { "huge length announced", juce::int64 (10) << 30, false } })
    {
        TestHttpServer server ([&] (const TestHttpServer::Request&)
        {
            Reply reply;
            // In the row that is not endless this body is far below the cap, so it is the
            // announced length that must lead to the refusal.
            reply.body = bodyOf (65536);
            reply.endless = c.endless;
            reply.announcedLength = c.announced;
            return reply;
        });
        network::RequestOptions options;
        options.maximumBodyBytes = 1 << 20;
        juce::MemoryOutputStream out;
        const auto response = network::sendRequest (server.url ("x"), "GET", {}, {}, {}, out, options);
        EXPECT_EQ ("The server's answer is too large", response.getMessage()) << c.name;
        EXPECT_LE (out.getDataSize(), size_t (1) << 20) << c.name;
    }

    // Text answers have their cap without being told.
    TestHttpServer server ([] (const TestHttpServer::Request&)
    {
        Reply reply;
        reply.body = bodyOf (65536);
        reply.endless = true;
        return reply;
    });
    juce::String text;
    EXPECT_EQ ("The server's answer is too large", network::getJson (server.url ("x"), {}, {}, text).getMessage());
    EXPECT_TRUE (text.isEmpty());
    // 64 MiB is a loose bound: the server may have sent more than the client read, but an endless
    // answer read without a stop would pass it.
    EXPECT_LT (server.getBytesSent(), juce::int64 (64) << 20) << "the client stopped reading near its cap";
}

// Two bytes every 20 ms make about 100 bytes a second, so 100000 bytes would take some 1000
// seconds. Data keeps arriving all the time, so a timeout that watches for silence would not end
// this.
TEST (HostileServer, SlowAnswersEndAtTheirDeadlineOrMinimumRate)
{
    TestHttpServer server ([] (const TestHttpServer::Request& request)
    {
        Reply reply;
        reply.body = bodyOf (100000);
        reply.dripBytes = 2;
        reply.dripIntervalMilliseconds = 20;
        reply.chunked = request.path == "/chunked";
        return reply;
    });

    {
        // Text answers are bound by a total time. The 20 seconds checked below leave a wide margin
        // over 400 ms, yet lie far below the full transfer.
        const ScopedRequestLimits limits ([] (network::RequestLimits& l) { l.textDeadlineMilliseconds = 400; });
        juce::String text;
        const auto started = juce::Time::getMillisecondCounter();
        const auto response = network::getJson (server.url ("chunked"), {}, {}, text);
        EXPECT_TRUE (response.isTimedOut()) << response.getMessage();
        EXPECT_EQ ("The server took too long to answer.", response.getMessage());
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 20000u);
    }
    {
        const ScopedRequestLimits limits ([] (network::RequestLimits& l)
        {
            // A window of 300 ms brings about 30 bytes where 1000 are required, so the transfer
            // fails on its rate without any total deadline being set here.
            l.downloadRateWindowMilliseconds = 300;
            l.downloadMinimumBytesPerWindow = 1000;
        });
        network::RequestOptions options;
        options.requireMinimumRate = true;
        juce::MemoryOutputStream out;
        const auto response = network::sendRequest (server.url ("file"), "GET", {}, {}, {}, out, options);
        EXPECT_TRUE (response.isTimedOut()) << response.getMessage();
    }
}

// A redirect within one origin keeps the request's headers. One to another origin loses the secret
// header, and is refused outright if the request has a body.
TEST (HostileServer, RedirectsStayOnHttpsAndLeaveSecretsBehind)
{
    TestHttpServer other ([] (const TestHttpServer::Request&) { Reply reply; reply.body = "other"; return reply; });
    juce::String location;
    TestHttpServer server ([&] (const TestHttpServer::Request& request)
    {
        Reply reply;
        if (request.path.startsWith ("/hop"))
        {
            // Each hop leads to the next, /hop0 to /hop1 and so on without end, so the client's
            // own limit must stop it.
            const auto n = request.path.fromFirstOccurrenceOf ("/hop", false, false).getIntValue();
            reply.status = 302;
            reply.headers.set ("Location", "/hop" + juce::String (n + 1));
            return reply;
        }
        if (request.path == "/here")
        {
            // Repeats the key it received, so the body shows whether the header survived the
            // redirect.
            reply.body = "here " + request.headers.getValue ("X-Service-Key", "none");
            return reply;
        }
        reply.status = request.path == "/see-other" ? 303 : 302;
        reply.headers.set ("Location", location);
        return reply;
    });

    const juce::StringArray secretHeaders { "Content-Type: application/json", "X-Service-Key: 1234" };
    struct Case { const char* name; juce::String location; juce::String verb; juce::String body; juce::String expected; };
    const Case cases[] {
        { "plain http elsewhere", "http://example.com/pkg", "GET", {}, "refused" },
        { "same origin keeps its headers", "/here", "GET", {}, "here 1234" },
        { "another origin loses them", other.getBaseAddress() + "x", "GET", {}, "other" },
        { "a body never goes to another origin", other.getBaseAddress() + "login", "POST", R"({"password":"p"})", "refused" },
        { "too many hops", "/hop0", "GET", {}, "refused" },
    };
    for (const auto& c : cases)
    {
        // The handler reads location by reference, so it has to be set before the request is sent.
        location = c.location;
        juce::MemoryOutputStream out;
        const auto before = other.getRequests().size();
        const auto response = network::sendRequest (server.url ("start"), c.verb, secretHeaders, c.body, {}, out);
        // Status 5 is the refusal of a redirect. Other outcomes are compared by body, so one
        // expected string serves for both kinds of row.
        const auto outcome = response.getStatusCode() == 5 ? juce::String ("refused") : out.toString();
        EXPECT_EQ (c.expected, outcome) << c.name;
        if (c.expected == "refused")
        {
            EXPECT_EQ ("The server redirected to an address that is not allowed.", response.getMessage()) << c.name;
        }
        // Looks only at requests this row caused, as the other server keeps those of earlier rows.
        for (auto i = before; i < other.getRequests().size(); ++i)
        {
            EXPECT_FALSE (other.getRequests()[i].headers.containsKey ("X-Service-Key")) << c.name;
            EXPECT_TRUE (other.getRequests()[i].body.isEmpty()) << c.name;
        }
    }

    // A relative target replaces the last path segment, a target starting with // takes over the
    // scheme, and a blank one gives an empty URL.
    EXPECT_EQ ("http://h:1/a/c", network::resolveRedirect (juce::URL ("http://h:1/a/b"), "c").toString (false));
    EXPECT_EQ ("https://x.org/y", network::resolveRedirect (juce::URL ("https://h/a"), "//x.org/y").toString (false));
    EXPECT_TRUE (network::resolveRedirect (juce::URL ("https://h/a"), " ").isEmpty());
}

// Repeating makes sense for 503 and 429, which may pass, and only for a GET. Other answers are
// final after one call, including a 302 that names no target.
TEST (HostileServer, OnlyWhatARetryCanMendIsRetried)
{
    // A pause of 5 ms keeps the rows with several attempts short.
    const ScopedRequestLimits limits ([] (network::RequestLimits& l) { l.retryBackoffMilliseconds = 5; });
    std::atomic<int> calls { 0 };
    int status = 0;
    TestHttpServer server ([&] (const TestHttpServer::Request&)
    {
        ++calls;
        Reply reply;
        reply.status = status;
        return reply;
    });

    struct Case { int status; const char* verb; int expectedCalls; };
    // Read from the limits, so that the expected counts follow when the number of attempts
    // changes.
    const auto attempts = network::getRequestLimits().maximumAttempts;
    for (const auto& c : { Case { 401, "GET", 1 }, Case { 204, "GET", 1 }, Case { 302, "GET", 1 }, Case { 404, "GET", 1 },
                           Case { 503, "GET", attempts }, Case { 429, "GET", attempts }, Case { 503, "POST", 1 } })
    {
        calls = 0;
        status = c.status;
        juce::MemoryOutputStream out;
        // Comparing with a juce::String compares the text; two plain char pointers would be
        // compared by address.
        const auto response = network::sendRequest (server.url ("x"), c.verb, {}, c.verb == juce::String ("POST") ? "{}" : "", {}, out);
        EXPECT_EQ (c.status, response.getStatusCode()) << c.status << c.verb;
        EXPECT_EQ (c.expectedCalls, calls.load()) << c.status << c.verb;
    }
}

TEST (HttpRequest, HelpersAndDescriptions)
{
    network::setApiBaseAddress ("https://api.example.com/v1/");
    // Leading slashes are dropped, however many there are, so the path always joins the base
    // address with a single one.
    EXPECT_EQ (network::makeApiUrl ("//user/login").toString (true), network::makeApiUrl ("user/login").toString (true));
    EXPECT_EQ ("https://api.example.com/v1/user/login", network::makeApiUrl ("/user/login").toString (true));
    EXPECT_EQ ("Authorization: Bearer t", network::addBearerHeader ("t"));
    // Without a token there is no Authorization line at all, not one with an empty value.
    EXPECT_EQ (juce::StringArray { "Content-Type: application/json" }, network::makeJsonHeaderLines ({}));

    struct Case { int code; const char* text; };
    // 418 has no text of its own and falls back to the name of its class. 99 and 600 lie just
    // outside the range 100 to 599.
    for (const auto& c : { Case { 201, "Success - Ok with no response content" }, Case { 404, "Client Error - Not Found" },
                           Case { 418, "Client Error" }, Case { 99, "Invalid Status Code" }, Case { 600, "Invalid Status Code" } })
        EXPECT_EQ (c.text, network::getStatusDescription (c.code)) << c.code;

    juce::String message;
    // An array is valid JSON but cannot hold a message. The 500 open brackets must come back as a
    // failure too, and not exhaust the stack.
    EXPECT_TRUE (network::getMessageFromJson ("[1,2]", message).failed());
    EXPECT_TRUE (network::getMessageFromJson (juce::String::repeatedString ("[", 500), message).failed());
    EXPECT_TRUE (network::getMessageFromJson (R"({"message":"hi"})", message).wasOk());
    EXPECT_EQ ("hi", message);
}
} // namespace
