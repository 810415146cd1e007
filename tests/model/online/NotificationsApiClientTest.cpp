/*
 * Checks how the notifications client turns server replies into a ValueTree or an error text,
 * running it against local HTTP servers. Service settings are shared state outside the client: a
 * test points them at its own server before the request and clears them at the end. Some tests
 * call fetchNotifications directly and read its returned error, while others go through
 * NotificationsApiClient and pump messages until a callback has run. The last one destroys the
 * client in mid-request and checks that neither callback fires.
 */
#include "model/online/NotificationsApiClient.h"

#include "support/TestHelpers.h"
#include "support/SilentServer.h"
#include "support/StuckWork.h"
#include "support/TestHttpServer.h"
#include "data/BackgroundJob.h"
#include "data/ThreadShutdown.h"

#include <gtest/gtest.h>

namespace
{
using quarn_test::TestHttpServer;

// Points the shared settings at a local server for its lifetime. The handler reads answer and
// status through this, so both are declared before server: they are constructed earlier and
// destroyed later. A test can change them between requests without restarting the server.
struct NotificationsService
{
    NotificationsService()
    {
        model::setNotificationsServiceSettings ({ server.getBaseAddress() + "dev/", "KEY123" });
    }
    ~NotificationsService() { model::setNotificationsServiceSettings ({}); }

    juce::String answer;
    int status = 200;
    TestHttpServer server { [this] (const TestHttpServer::Request&)
                            {
                                TestHttpServer::Reply reply;
                                reply.status = status;
                                reply.body = answer;
                                return reply;
                            } };
};

TEST (NotificationsRequest, AnswersBecomeTreesOrErrors)
{
    NotificationsService service;
    // An empty error means success. The children count is compared only when a valid tree comes
    // back.
    struct Case { const char* answer; int status; const char* error; int children; };
    const Case cases[] = {
        { "[]", 200, "", 0 },
        { R"([{"timestamp_id":"2024-01-01T00:00:00Z","title":"Hi"}, 3, "text", [1], {"title":"Two"}])", 200, "", 2 },
        { R"({"success": false})", 200, "Server response: Unknown error", 0 },
        { R"({"success": false, "msg": ""})", 200, "Server response: Unknown error", 0 },
        { R"({"success": false, "msg": "Down for maintenance"})", 200, "Down for maintenance", 0 },
        { R"({"success": true})", 200, "Bad response from server. [E3]", 0 },
        { "<html>oops</html>", 500, "Bad response from server. [E2]", 0 },
    };
    for (const auto& c : cases)
    {
        service.answer = c.answer;
        service.status = c.status;
        juce::ValueTree result;
        EXPECT_EQ (c.error, model::fetchNotifications ("KEY123", "QRZ_2620", "1970-01-01T00:00:00Z", result, [] { return false; }))
            << c.answer;
        // Validity must go with the absence of an error, so "[]" has to give a valid tree with no
        // children, not an invalid one.
        EXPECT_EQ (juce::String (c.error).isEmpty(), result.isValid());
        EXPECT_EQ (result.isValid() ? c.children : 0, result.getNumChildren()) << c.answer;
    }

    // All cases share one server, so this is the request of the last case. The prefix stops before
    // the timestamp, leaving its encoding in the query unchecked.
    const auto sent = service.server.getRequests().back();
    EXPECT_EQ ("/dev/get_notifications", sent.path);
    EXPECT_TRUE (sent.query.startsWith ("api_key=KEY123&app_id=QRZ_2620&last_received_id="));
}

TEST (NotificationsRequest, AnswersThatAreNotTextAreBadResponses)
{
    juce::MemoryBlock bytes;
    bytes.loadFromHexString ("5b7b227469746c65223a22f0");
    TestHttpServer server ([&] (const TestHttpServer::Request&)
    {
        TestHttpServer::Reply reply;
        reply.bytes = bytes;
        return reply;
    });
    // Set by hand because the handler in NotificationsService fills only body, and this reply
    // needs bytes.
    model::setNotificationsServiceSettings ({ server.getBaseAddress() + "dev/", "KEY123" });
    juce::ValueTree result;
    EXPECT_EQ ("Bad response from server. [E1]", model::fetchNotifications ("KEY123", "QRZ_2620", "0", result, [] { return false; }));
    EXPECT_FALSE (result.isValid());
    model::setNotificationsServiceSettings ({});
}

TEST (NotificationsRequest, ClientDeliversOnTheMessageThreadAndFailsWithoutNetwork)
{
    NotificationsService service;
    service.answer = R"([{"title":"Hello"}])";
    model::NotificationsApiClient client;
    juce::ValueTree received;
    // The callback writes to a local by reference, so the test has to pump until it has run before
    // going on.
    client.request ("QRZ_2620", "", [&] (juce::ValueTree tree) { received = tree; }, [] (juce::String) {});
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return received.isValid(); }));
    EXPECT_EQ ("Hello", received.getChild (0)["title"].toString());

    // Replaces the address of the running server with a loopback port where no listener is
    // expected, so the connection itself fails.
    model::setNotificationsServiceSettings ({ "http://127.0.0.1:1/dev/", "KEY" });
    juce::String error;
    client.request ("QRZ_2620", "", [] (juce::ValueTree) {}, [&] (juce::String text) { error = text; });
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return error.isNotEmpty(); }));
    EXPECT_EQ ("Bad response from server. [E1]", error);

    model::setNotificationsServiceSettings ({ "ftp://example.com/dev/", "KEY" });
    juce::ValueTree unused;
    EXPECT_EQ ("Invalid request address.", model::fetchNotifications ("k", "a", "b", unused, [] { return false; }));
}

TEST (NotificationsRequest, AClientThatGoesWhileItsServerIsSilentReturnsAtOnceAndHearsNothing)
{
    // Shared and captured by value, because the request can outlive both the client and the block
    // below.
    auto heard = std::make_shared<std::atomic<bool>> (false);
    {
        quarn_test::SilentServer server;
        model::setNotificationsServiceSettings ({ server.getAddress() + "dev/", "KEY" });
        auto client = std::make_unique<model::NotificationsApiClient>();
        client->request ("QRZ_2620", "", [heard] (juce::ValueTree) { *heard = true; }, [heard] (juce::String) { *heard = true; });
        // Without this wait the client could be destroyed before its request had reached the
        // server, and the silent case would go untested.
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return server.getNumConnections() > 0; }, 20000));

        const auto started = juce::Time::getMillisecondCounter();
        quarn_test::finishesInTime ("the notifications client", [&] { client.reset(); });
        // Unsigned subtraction keeps the elapsed time right even if the counter wraps between the
        // two readings.
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) data::StopDeadline::instanceMilliseconds);
    }
    // The server's end closes the connection: the request left running ends, and its answer reaches no one.
    EXPECT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, 30000));
    // A callback already queued when the last job ended would run here; checking the flag without
    // pumping could miss it.
    quarn_test::pumpMessages (100);
    EXPECT_FALSE (heard->load());
    model::setNotificationsServiceSettings ({});
}
} // namespace
