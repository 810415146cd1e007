/*
 * Answers HTTP requests on a loopback port from one background thread. The thread accepts a
 * connection, reads a single request, records it, asks the handler for a reply and sends that
 * reply before it accepts the next client, so a slow or endless reply holds up the clients behind
 * it. The handler and the recorded requests are shared with the tests' threads under one mutex,
 * and the count of sent bytes is atomic. Waiting on sockets is cut into short slices so that a
 * stop is noticed soon.
 */
#include "TestHttpServer.h"

#include <csignal>

namespace quarn_test
{
namespace
{
constexpr int socketWaitMilliseconds = 50;
constexpr int requestTimeoutMilliseconds = 5000;
// One mebibyte, checked before each read, so the last chunk may carry the total slightly past it.
constexpr size_t maximumRequestBytes = 1 << 20;

// Collects bytes until the head and the announced body are in. A stop, a closed connection or a
// head that does not arrive in time gives false; once the head is parsed, running out of time or
// space still gives true with the body received so far.
bool readRequest (juce::StreamingSocket& connection, TestHttpServer::Request& request)
{
    juce::MemoryBlock received;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) requestTimeoutMilliseconds;
    juce::String head;
    size_t bodyStart = 0, bodyLength = 0;
    char chunk[4096];

    const auto* thread = juce::Thread::getCurrentThread();
    while (juce::Time::getMillisecondCounter() < deadline && received.getSize() < maximumRequestBytes)
    {
        if (thread != nullptr && thread->threadShouldExit())
            return false;
        // With a 60-byte head, bodyStart is 64, so a Content-Length of 10 ends the loop at 74
        // bytes. Without that header the length is 0 and the head alone is enough.
        if (head.isNotEmpty() && received.getSize() >= bodyStart + bodyLength)
            break;
        if (connection.waitUntilReady (true, socketWaitMilliseconds) != 1)
            continue;
        const auto numRead = connection.read (chunk, (int) sizeof (chunk), false);
        if (numRead <= 0)
            return false;
        received.append (chunk, (size_t) numRead);

        const auto text = received.toString();
        if (head.isEmpty() && text.contains ("\r\n\r\n"))
        {
            head = text.upToFirstOccurrenceOf ("\r\n\r\n", false, false);
            // Counted in UTF-8 bytes because it indexes the raw buffer; the 4 skips the blank
            // line's "\r\n\r\n".
            bodyStart = (size_t) head.getNumBytesAsUTF8() + 4;
            auto lines = juce::StringArray::fromLines (head);
            const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", {});
            request.method = requestLine[0];
            // "/a?x=1" gives the path "/a" and the query "x=1"; without a question mark the path
            // is the whole target and the query is empty.
            request.path = requestLine[1].upToFirstOccurrenceOf ("?", false, false);
            request.query = requestLine[1].fromFirstOccurrenceOf ("?", false, false);
            for (int i = 1; i < lines.size(); ++i)
                request.headers.set (lines[i].upToFirstOccurrenceOf (":", false, false).trim(),
                                     lines[i].fromFirstOccurrenceOf (":", false, false).trim());
            bodyLength = (size_t) request.headers.getValue ("Content-Length", "0").getLargeIntValue();
        }
    }
    if (head.isEmpty())
        return false;
    request.body = juce::String::fromUTF8 (static_cast<const char*> (received.getData()) + bodyStart,
                                           (int) (received.getSize() - bodyStart));
    return true;
}

/** Writes all of it, however the socket takes it; false when the client has gone, has stopped
    reading for too long, or the server is stopping. */
bool writeAll (juce::StreamingSocket& connection, const char* data, int numBytes)
{
    for (int written = 0; written < numBytes;)
    {
        // Starts again for each write, so the limit applies to one stall of 100 slices of 50 ms
        // and not to the whole transfer.
        auto waited = 0;
        for (;; waited += socketWaitMilliseconds)
        {
            const auto* thread = juce::Thread::getCurrentThread();
            if (waited >= requestTimeoutMilliseconds || (thread != nullptr && thread->threadShouldExit()))
                return false;
            const auto ready = connection.waitUntilReady (false, socketWaitMilliseconds);
            if (ready < 0)
                return false;
            if (ready == 1)
                break;
        }
        // The socket may take only part of the data; the loop then goes on from the first unsent
        // byte.
        const auto count = connection.write (data + written, numBytes - written);
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

bool writeText (juce::StreamingSocket& connection, const juce::String& text)
{
    return writeAll (connection, text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}
} // namespace

TestHttpServer::TestHttpServer (Handler handlerToUse)
    : juce::Thread ("Test HTTP server"), handler (std::move (handlerToUse))
{
    // A client that hangs up mid-answer (a cancelled download) must not end the test program.
    std::signal (SIGPIPE, SIG_IGN);
    // Port 0 lets the system pick a free port. It is read back before the thread starts, so
    // getPort() is settled from construction on.
    listener.createListener (0, "127.0.0.1");
    port = listener.getBoundPort();
    startThread();
}

TestHttpServer::~TestHttpServer()
{
    // The stop is signalled before the listener closes, so that run() leaves its loop when its
    // wait on the socket ends.
    signalThreadShouldExit();
    listener.close();
    // Every wait of the server's thread hears the stop, so this returns at once unless the
    // machine is starved; killing the thread instead would leave its requests half written.
    constexpr int stopPatienceMilliseconds = 120000;
    stopThread (stopPatienceMilliseconds);
}

void TestHttpServer::setHandler (Handler newHandler)
{
    // Applies to requests recorded from now on; a reply already being made keeps the copy of the
    // handler that serve() took.
    const std::scoped_lock guard (lock);
    handler = std::move (newHandler);
}

std::vector<TestHttpServer::Request> TestHttpServer::getRequests() const
{
    const std::scoped_lock guard (lock);
    return requests;
}

TestHttpServer::Reply TestHttpServer::serveBytes (const Request& request, const juce::String& bytes, bool acceptRanges)
{
    Reply reply;
    reply.body = bytes;
    if (! acceptRanges)
        return reply;

    reply.headers.set ("Accept-Ranges", "bytes");
    const auto range = request.headers.getValue ("Range", {});
    if (range.startsWith ("bytes="))
    {
        // Only the start of the range is read. For "bytes=100-" on 200 characters the body is the
        // last 100 and the header says "bytes 100-199/200". Positions count characters, which
        // equal bytes for ASCII text.
        const auto from = range.fromFirstOccurrenceOf ("=", false, false).upToFirstOccurrenceOf ("-", false, false).getIntValue();
        reply.status = 206;
        reply.body = bytes.substring (from);
        reply.headers.set ("Content-Range", "bytes " + juce::String (from) + "-" + juce::String (bytes.length() - 1)
                                                + "/" + juce::String (bytes.length()));
    }
    return reply;
}

void TestHttpServer::run()
{
    while (! threadShouldExit())
    {
        if (listener.waitUntilReady (true, socketWaitMilliseconds) != 1)
            continue;
        if (std::unique_ptr<juce::StreamingSocket> connection { listener.waitForNextConnection() })
            serve (*connection);
    }
}

void TestHttpServer::serve (juce::StreamingSocket& connection)
{
    Request request;
    if (! readRequest (connection, request))
        return;

    Handler currentHandler;
    {
        // The request is recorded before the handler runs, so a handler that calls getRequests()
        // finds its own request there. The handler is copied out and called after the lock is
        // released, since the mutex is not recursive and a handler may call back into this object.
        const std::scoped_lock guard (lock);
        requests.push_back (request);
        currentHandler = handler;
    }
    const auto reply = currentHandler (request);
    // A thread wait rather than a sleep, so stopThread() can wake it early.
    if (reply.delayMilliseconds > 0)
        wait (reply.delayMilliseconds);

    const auto binary = ! reply.bytes.isEmpty();
    // Points into reply, which must therefore outlive the sending below.
    const auto* bodyData = binary ? static_cast<const char*> (reply.bytes.getData()) : reply.body.toRawUTF8();
    const auto bodyBytes = binary ? (int) reply.bytes.getSize() : (int) reply.body.getNumBytesAsUTF8();
    // An endless body without an announced length has no length to state, so it has to be chunked.
    // When chunked is set, no Content-Length is sent, even if a length was announced.
    const auto chunked = reply.chunked || (reply.endless && reply.announcedLength < 0);
    juce::String head;
    head << "HTTP/1.1 " << reply.status << " Status\r\nConnection: close\r\n";
    head << (chunked ? juce::String ("Transfer-Encoding: chunked\r\n")
                     : "Content-Length: " + juce::String (reply.announcedLength >= 0 ? reply.announcedLength : (juce::int64) bodyBytes) + "\r\n");
    for (const auto& key : reply.headers.getAllKeys())
        head << key << ": " << reply.headers[key] << "\r\n";
    writeText (connection, head + "\r\n");

    if (reply.endless || reply.dripBytes > 0)
    {
        serveSlowly (connection, reply, bodyData, bodyBytes, chunked);
        connection.close();
        return;
    }

    // Truncation leaves the head as it was: with truncateAfter 10 and a 100-byte body the client
    // is told 100 and sees the connection close after 10.
    const auto sent = reply.truncateAfter >= 0 ? juce::jmin (reply.truncateAfter, bodyBytes) : bodyBytes;
    // A chunk of size zero would mark the end of the body, so an empty body opens no chunk here.
    if (chunked && sent > 0)
        writeText (connection, juce::String::toHexString (sent) + "\r\n");
    writeAll (connection, bodyData, sent);
    bytesSent += sent;
    // The closing zero chunk is left out of a truncated reply, so that the client can tell that
    // the body is incomplete.
    if (chunked && reply.truncateAfter < 0)
        writeText (connection, juce::String (sent > 0 ? "\r\n" : "") + "0\r\n\r\n");
    connection.close();
}

void TestHttpServer::serveSlowly (juce::StreamingSocket& connection, const Reply& reply, const char* bodyData, int bodyBytes,
                                  bool chunked)
{
    // However the client behaves, the server stops on its own.
    constexpr juce::int64 safetyLimitBytes = juce::int64 (256) << 20;
    const auto piece = reply.dripBytes > 0 ? juce::jmin (reply.dripBytes, bodyBytes) : bodyBytes;
    // An empty body would make the modulo below divide by zero.
    if (piece <= 0)
        return;

    juce::int64 sentHere = 0;
    for (int offset = 0; ! threadShouldExit() && sentHere < safetyLimitBytes;)
    {
        if (! reply.endless && offset >= bodyBytes)
            break;
        const auto count = juce::jmin (piece, bodyBytes - offset);
        if (chunked)
            writeText (connection, juce::String::toHexString (count) + "\r\n");
        if (! writeAll (connection, bodyData + offset, count))
            return;
        if (chunked)
            writeText (connection, "\r\n");
        sentHere += count;
        bytesSent += count;
        // With a 10-byte body and pieces of 4, the offsets run 0, 4, 8 and the last piece has 2
        // bytes. An endless reply then wraps to 0; otherwise the offset reaches 10 and the loop
        // ends.
        offset = reply.endless ? (offset + count) % bodyBytes : offset + count;
        if (reply.dripIntervalMilliseconds > 0)
            wait (reply.dripIntervalMilliseconds);
    }
    // An endless reply gets no closing chunk; it ends when the caller closes the connection.
    if (chunked && ! reply.endless)
        writeText (connection, "0\r\n\r\n");
}
} // namespace quarn_test
