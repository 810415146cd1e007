#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace quarn_test
{
/** A small HTTP/1.1 server on 127.0.0.1 with a free port, one request per connection, that
    tests tell how to answer, including how to misbehave. Stops with its owner. */
class TestHttpServer : private juce::Thread
{
public:
    struct Request
    {
        juce::String method, path, query, body;
        juce::StringPairArray headers;
    };

    struct Reply
    {
        int status = 200;
        juce::String body;
        /** Sent in place of the text body when not empty (packages, images). */
        juce::MemoryBlock bytes;
        juce::StringPairArray headers;
        /** Close the connection after this many body bytes (-1: the whole body). */
        int truncateAfter = -1;
        /** Send the body chunked, so that its length is not announced. */
        bool chunked = false;
        int delayMilliseconds = 0;
        /** Hostile modes. Announce this length in place of the body's own (-1: the body's). */
        juce::int64 announcedLength = -1;
        /** Send the body again and again without end (bounded only by the client and a safety
            limit), chunked unless a length is announced. */
        bool endless = false;
        /** Send the body this many bytes at a time, one piece each interval. */
        int dripBytes = 0;
        int dripIntervalMilliseconds = 0;
    };

    using Handler = std::function<Reply (const Request&)>;

    explicit TestHttpServer (Handler handler);
    ~TestHttpServer() override;

    int getPort() const noexcept { return port; }
    juce::String getBaseAddress() const { return "http://127.0.0.1:" + juce::String (port) + "/"; }
    /** Body bytes written to clients so far, over all replies. */
    juce::int64 getBytesSent() const { return bytesSent.load(); }
    juce::URL url (const juce::String& path) const { return juce::URL (getBaseAddress() + path.trimCharactersAtStart ("/")); }

    void setHandler (Handler newHandler);
    std::vector<Request> getRequests() const;

    /** A reply that serves the bytes honouring "Range: bytes=N-" (206) unless told to ignore ranges. */
    static Reply serveBytes (const Request& request, const juce::String& bytes, bool acceptRanges);

private:
    void run() override;
    void serve (juce::StreamingSocket& connection);
    void serveSlowly (juce::StreamingSocket& connection, const Reply& reply, const char* bodyData, int bodyBytes, bool chunked);

    juce::StreamingSocket listener;
    int port = 0;
    mutable std::mutex lock;
    Handler handler;
    std::vector<Request> requests;
    std::atomic<juce::int64> bytesSent { 0 };
};
} // namespace quarn_test
