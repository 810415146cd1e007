/*
 * Sends one blocking HTTP request and streams the answer's body into a caller's stream, with
 * retries, checked redirects and resumption of interrupted bodies. The public calls lead to
 * sendRequest(), which checks address and verb and then runs a Transfer on the calling thread: it
 * connects, receives in slices, reconnects where that is allowed, and finally compares the byte
 * count with the announced length. When a deadline, a minimum rate or breakable reads are asked
 * for, a second thread watches the same transfer and cancels its stream, which the two share under
 * a lock. The text variants collect the body in a size-limited memory stream, check that it is
 * text and put the server's own message into a failed response. Base address and limits are
 * process-wide settings that can be replaced between requests.
 */
#include "HttpRequest.h"

#include "platform/WebAddress.h"

#include "data/InputGuard.h"
#include "data/InputText.h"
#include "platform/GuardedSetting.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace network
{
namespace
{
constexpr int connectionTimeoutMilliseconds = 30000;
// A body whose announced length is at most this waits in memory until it has ended, so it can be
// started again without the destination seeing it twice.
constexpr juce::int64 smallBodyBytes = 20480;
constexpr int readSliceBytes = 81920;
// Also roughly the longest time that run() waits in join() after a transfer has ended.
constexpr int watchIntervalMilliseconds = 20;

// The setting is built on first use, so static objects in other source files may call it during
// start-up whatever the order of initialisation.
platform::GuardedSetting<juce::String>& apiBaseAddress()
{
    static platform::GuardedSetting<juce::String> address;
    return address;
}

platform::GuardedSetting<RequestLimits>& requestLimits()
{
    static platform::GuardedSetting<RequestLimits> limits;
    return limits;
}

class DefaultWebstreamListener : public juce::WebInputStream::Listener
{
public:
    using ProgressFunction = std::function<bool (juce::WebInputStream&, int, int)>;

    // An empty function is replaced by one that returns true, so postDataSendProgress() can call
    // it without a check.
    explicit DefaultWebstreamListener (ProgressFunction function)
        : progress (function != nullptr ? std::move (function) : [] (juce::WebInputStream&, int, int) { return true; })
    {
    }

    // Returning false makes the framework abandon the sending of the body, which is how a cancel
    // or a timeout ends a long upload.
    bool postDataSendProgress (juce::WebInputStream& stream, int bytesSent, int totalBytes) override
    {
        return progress (stream, bytesSent, totalBytes);
    }

private:
    ProgressFunction progress;
};

// Matches an Authorization line of whatever scheme, not just Bearer, regardless of case and
// leading blanks. open() then follows no redirects for the request.
bool carriesBearerToken (const juce::StringArray& headerLines)
{
    for (const auto& line : headerLines)
        if (line.trimStart().startsWithIgnoreCase ("Authorization:"))
            return true;
    return false;
}

// Other 3xx codes, such as 304, are not redirects here and come back as the final answer.
bool isRedirectStatus (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// getPort() gives 0 when the address names no port, so an address with an explicit 443 and the
// same one without it count as different origins. That errs on the strict side: headers are
// dropped, and a request with a body is refused.
bool isSameOrigin (const juce::URL& a, const juce::URL& b)
{
    return a.getScheme().equalsIgnoreCase (b.getScheme()) && platform::getAddressHost (a).equalsIgnoreCase (platform::getAddressHost (b))
           && a.getPort() == b.getPort();
}

/** Another origin learns nothing of ours: service keys, tokens and custom lines stay behind. */
juce::StringArray headersForAnotherOrigin (const juce::StringArray& headerLines)
{
    juce::StringArray kept;
    for (const auto& line : headerLines)
        if (line.trimStart().startsWithIgnoreCase ("Content-Type:"))
            kept.add (line);
    return kept;
}

std::unique_ptr<juce::WebInputStream> createWebStream (const juce::URL& url, const juce::String& verb,
                                                       const juce::StringArray& headerLines, const juce::String& body)
{
    const auto hasBody = body.isNotEmpty();
    // An empty body attaches no POST data; the verb set below still decides the command, so a POST
    // without a body stays a POST.
    auto stream = std::make_unique<juce::WebInputStream> (hasBody ? url.withPOSTData (body) : url, hasBody);
    // Redirects are followed here, hop by hop, where each can be checked.
    stream->withCustomRequestCommand (verb)
        .withExtraHeaders (headerLines.joinIntoString ("\n"))
        .withConnectionTimeout (connectionTimeoutMilliseconds)
        .withNumRedirectsToFollow (0);
    return stream;
}

/** One transfer with its retries; the streams live only as long as this object. */
class Transfer
{
public:
    // Address, verb, headers, body, destination and options are kept as references and must
    // outlive this object. The limits are copied once, so changing the setting does not alter a
    // transfer that is already running.
    Transfer (const juce::URL& urlToUse, const juce::String& verbToUse, const juce::StringArray& headers,
              const juce::String& bodyToSend, ShouldCancelFunction cancel, juce::OutputStream& destinationToUse,
              const RequestOptions& optionsToUse)
        : url (urlToUse), verb (verbToUse), headerLines (headers), body (bodyToSend),
          shouldCancel (std::move (cancel)), destination (destinationToUse), options (optionsToUse),
          limits (getRequestLimits()),
          listener ([this] (juce::WebInputStream&, int, int) { return ! shouldCancel() && ! timedOut.load(); })
    {
    }

    HttpResponse run()
    {
        // Without one of these options no second thread is started, and a stop is noticed only
        // between reads, during waits or while a body is being sent.
        const auto watched = options.cancelBlockedReads || options.deadlineMilliseconds > 0 || options.requireMinimumRate;
        if (! watched)
            return transfer();

        // A blocked read only returns when data arrives; cancelling the stream ends it at once.
        auto* const caller = juce::Thread::getCurrentThread();
        // The caller's thread is passed in because getCurrentThread() inside the watcher would not
        // return it, and the watcher must see that thread's exit request.
        std::thread watcher ([this, caller] { watch (caller); });
        const auto response = transfer();
        // Must be set before the join: the watcher's loop ends on this flag alone, even after a
        // timeout or a cancel.
        finished = true;
        watcher.join();
        return response;
    }

private:
    using Clock = std::chrono::steady_clock;

    // Runs on the second thread until the transfer has finished. It never produces a response
    // itself: it sets timedOut or cancels the stream, and the transferring thread then finds the
    // cause through stopReason().
    void watch (juce::Thread* caller)
    {
        const auto started = Clock::now();
        auto windowStart = started;
        juce::int64 receivedAtWindowStart = 0;
        const auto window = std::chrono::milliseconds (limits.downloadRateWindowMilliseconds);

        while (! finished.load())
        {
            const auto now = Clock::now();
            // Measured from the start of the watch, so connecting, retries and the waits between
            // them all use up the same deadline.
            if (options.deadlineMilliseconds > 0 && now - started >= std::chrono::milliseconds (options.deadlineMilliseconds))
                timedOut = true;

            // With the default limits, 10000 bytes within 30 seconds is less than 16384 and ends
            // the transfer, while 20000 bytes opens the next window. Time spent connecting or
            // waiting for a retry counts towards the window too.
            if (options.requireMinimumRate && now - windowStart >= window)
            {
                const auto arrived = receivedSoFar.load();
                if (arrived - receivedAtWindowStart < limits.downloadMinimumBytesPerWindow)
                    timedOut = true;
                windowStart = now;
                receivedAtWindowStart = arrived;
            }

            // Repeated on each round rather than done once, because the transferring thread may
            // just have installed a new stream that has not been cancelled yet.
            if (timedOut.load() || (caller != nullptr && caller->threadShouldExit()) || shouldCancel())
            {
                // replaceStream() takes the same lock, so the stream cannot be destroyed while
                // cancel() runs on it.
                const std::scoped_lock guard (streamLock);
                if (stream != nullptr)
                    stream->cancel();
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (watchIntervalMilliseconds));
        }
    }

    /** Why the request must stop now, if it must. */
    std::optional<HttpResponse> stopReason() const
    {
        // Asked first, so that a passed deadline is reported as a timeout even if the caller
        // cancels at the same moment.
        if (timedOut.load())
            return HttpResponse::timedOut();
        if (auto* thread = juce::Thread::getCurrentThread(); thread != nullptr && thread->threadShouldExit())
            return HttpResponse::cancelled();
        if (shouldCancel())
            return HttpResponse::cancelled();
        return std::nullopt;
    }

    /** Waits before a retry, each time twice as long, but never past a stop. */
    std::optional<HttpResponse> backOff (int retryNumber)
    {
        // With the default of 250 ms, retry number 0 waits 250 ms and number 1 waits 500 ms. The
        // shift is capped at 10, which keeps the factor at 1024 or less, and a negative setting
        // counts as no wait.
        const auto wait = std::chrono::milliseconds (juce::jmax (0, limits.retryBackoffMilliseconds) << juce::jlimit (0, 10, retryNumber));
        const auto until = Clock::now() + wait;
        while (Clock::now() < until)
        {
            if (auto reason = stopReason())
                return reason;
            // Sleeps at most 10 ms at a time, so a stop during a long wait is noticed quickly.
            std::this_thread::sleep_for (std::chrono::milliseconds (juce::jmin (10, limits.retryBackoffMilliseconds + 1)));
        }
        // Covers a stop that came during the last sleep, and a wait of zero, where the loop body
        // may not run at all.
        return stopReason();
    }

    // A POST may have changed something on the server: it is never sent twice.
    bool mayRetry() const { return verb != "POST"; }

    // First gets a final answer, trying again where that can help, then receives its body and
    // judges whether it is complete. Later steps rely on the stream that open() leaves connected.
    HttpResponse transfer()
    {
        for (int attempt = 1;; ++attempt)
        {
            auto failure = open();
            const auto status = failure.has_value() ? 0 : stream->getStatusCode();
            // Only a connection error, a 5xx or a 429 is worth another try; a timeout, a cancel or
            // a refused redirect ends the request at once.
            const auto mendable = failure.has_value() ? failure->isConnectionError() : (status >= 500 || status == 429);
            if (! mendable || ! mayRetry() || attempt >= limits.maximumAttempts)
            {
                // A failure without an answer is returned here. A 503 on the last try is still an
                // answer, so it leaves the loop and its body is received like any other.
                if (failure.has_value())
                    return *failure;
                break;
            }
            // Drops the old connection before the wait, so that it is not held open meanwhile.
            replaceStream (nullptr);
            if (auto reason = backOff (attempt - 1))
                return *reason;
        }

        // Read once, from the first answer. A resumed answer announces only the remainder, so this
        // value must not be refreshed in reopen().
        totalLength = stream->getTotalLength();
        // Refuses an announced size before a byte is read; receive() checks again as bytes arrive,
        // since the length may be unknown.
        if (options.maximumBodyBytes >= 0 && totalLength > options.maximumBodyBytes)
            return HttpResponse::tooLarge();

        resumable = stream->getResponseHeaders().getValue ("Accept-Ranges", "none") == "bytes";
        // Only a body known to be small waits in memory (to start again after a break); any other
        // goes to its destination as it arrives, so memory never grows with what a server sends.
        if (totalLength >= 0 && totalLength <= smallBodyBytes)
            buffer = std::make_unique<juce::MemoryOutputStream> (256);

        // No failure means only that reading has ended, not that the body is whole; the length
        // check further down decides that.
        if (auto failure = receive())
            return *failure;

        if (buffer != nullptr)
        {
            buffer->flush();
            // A small body goes out in one write, even when it broke off short. A destination that
            // takes no more, such as a full LimitedMemoryOutputStream, returns false here.
            if (! destination.write (buffer->getData(), buffer->getDataSize()))
                return storeFailure();
        }
        destination.flush();

        // An empty body is an answer too (a 204, or a 406 "not yet"), unless the stream broke.
        const auto incomplete = totalLength >= 0 && received != totalLength;
        // If 50000 bytes were announced and 30000 came, the transfer failed. A cancelled stream
        // looks just like a broken one, so the stop reason is asked before a connection error is
        // reported.
        if (incomplete || (received == 0 && stream->isError()))
            return stopReason().value_or (HttpResponse::connectionError());
        // Each final status arrives here, so the body of a 404 is in the destination as well;
        // callers must look at isSuccess().
        return { stream->getStatusCode(), {} };
    }

    /** Connects, following the redirects that are allowed; the stream then holds the final answer. */
    std::optional<HttpResponse> open()
    {
        // Works on copies, so each retry starts again from the original address, verb, headers and
        // body.
        auto target = url;
        auto lines = headerLines;
        auto currentVerb = verb;
        auto currentBody = body;
        const auto follows = options.followRedirects && ! carriesBearerToken (headerLines);

        for (int hops = 0;; ++hops)
        {
            // Installed before connecting, so that the watcher can also break off a connection
            // attempt that hangs.
            replaceStream (createWebStream (target, currentVerb, lines, currentBody));
            if (! stream->connect (&listener))
                return stopReason().value_or (HttpResponse::connectionError());

            if (! follows || ! isRedirectStatus (stream->getStatusCode()))
                return std::nullopt;

            // A redirect that names no place is the final answer.
            const auto location = stream->getResponseHeaders().getValue ("Location", {});
            if (location.trim().isEmpty())
                return std::nullopt;

            auto next = resolveRedirect (target, location);
            // With a maximum of 3, hops 0, 1 and 2 may be followed and the fourth redirect is
            // refused. The address is checked on every hop, since a permitted server may still
            // point to plain http elsewhere.
            if (hops >= limits.maximumRedirects || next.isEmpty() || ! platform::isSecureOrLoopbackAddress (next))
                return HttpResponse::redirectRefused();

            if (! isSameOrigin (target, next))
            {
                // A body (a login's password, say) is never handed to another origin.
                if (currentBody.isNotEmpty())
                    return HttpResponse::redirectRefused();
                // The reduced headers stay in use for the rest of the chain, so a later hop back
                // to the first origin does not get the dropped lines back.
                lines = headersForAnotherOrigin (lines);
            }
            // A 303 turns the rest of the chain into a GET without a body; the other codes keep
            // both. This comes after the origin check, so a 303 that leads a request with a body
            // to another origin is refused.
            if (stream->getStatusCode() == 303)
            {
                currentVerb = "GET";
                currentBody = {};
            }
            // Moved and emplaced, never copy-assigned: the framework's copy assignment hands an
            // empty POST block's null pointer to memcpy.
            target = std::move (next);
            // Kept for reopen(), which connects straight to the last address with the headers
            // allowed there instead of walking the chain again.
            redirectedUrl.emplace (target);
            redirectedHeaders = lines;
        }
    }

    // A body that could not be kept whole (a full disk, an answer over its size limit) must
    // never pass for a complete one.
    static HttpResponse storeFailure() { return HttpResponse::invalidResponse ("The answer could not be stored"); }

    // The only place where the stream changes, always on the transferring thread. That thread may
    // therefore read the pointer without the lock, while the watcher must hold it.
    void replaceStream (std::unique_ptr<juce::WebInputStream> next)
    {
        const std::scoped_lock guard (streamLock);
        stream = std::move (next);
    }

    juce::OutputStream& target() { return buffer != nullptr ? *buffer : destination; }

    // A body of 30000 bytes that breaks after 12000 is too large for the buffer, so it goes on
    // only if the server accepts ranges. One of 15000 bytes may start again from the buffer. The
    // count of reopens covers the whole transfer and is not reset by progress.
    bool mayReopen() const
    {
        // Bytes already passed on can only be continued, with a range, never sent again.
        return mayRetry() && (resumable || buffer != nullptr || received == 0) && reopens < limits.maximumReopens;
    }

    // Returns a response only when the transfer must fail at once; otherwise it returns nothing
    // and transfer() compares received with the announced length.
    std::optional<HttpResponse> receive()
    {
        juce::HeapBlock<char> slice (readSliceBytes);
        for (;;)
        {
            if (auto reason = stopReason())
                return reason;
            // Stops at the announced length without another read, which could block on a
            // connection that the server keeps open.
            if (totalLength >= 0 && received >= totalLength)
                return std::nullopt;

            const auto numRead = stream->read (slice.get(), readSliceBytes);
            if (numRead < 0)
                return std::nullopt;

            if (numRead > 0)
            {
                // Checked before the write, so the destination never holds more than the maximum.
                if (options.maximumBodyBytes >= 0 && received + numRead > options.maximumBodyBytes)
                    return HttpResponse::tooLarge();
                if (! target().write (slice.get(), (size_t) numRead))
                    return storeFailure();
                received += numRead;
                // A copy for the watcher's rate check; received itself is not atomic and belongs
                // to the transferring thread.
                receivedSoFar = received;
                // Called on the transferring thread after the bytes were written. When a body is
                // started again the count drops back, so listeners must not expect it only to
                // rise.
                if (options.progress != nullptr)
                    options.progress (received, totalLength);
                continue;
            }

            // A body of unknown length ends when the server closes it cleanly.
            if (totalLength < 0 && ! stream->isError() && stream->isExhausted())
                return std::nullopt;
            // A read that returns nothing may be the result of the watcher's cancel, which must
            // not lead to a reconnection.
            if (auto reason = stopReason())
                return reason;
            if (! mayReopen())
                return std::nullopt;

            // Counted before the attempt. If the reconnection itself fails, the transfer ends,
            // whatever number of reopens is left.
            ++reopens;
            if (auto failure = reopen())
                return failure;
        }
    }

    // Replaces a broken connection in the middle of a body: it asks for the rest if the server
    // takes ranges, and otherwise starts the body again.
    std::optional<HttpResponse> reopen()
    {
        auto lines = redirectedHeaders.value_or (headerLines);
        const auto resuming = resumable && received > 0;
        // Offsets count from zero, so after 30000 received bytes the range begins at 30000, the
        // first one missing.
        if (resuming)
            lines.add ("Range: bytes=" + juce::String (received) + "-");
        else
            restartBody();

        replaceStream (nullptr);
        if (auto reason = backOff (0))
            return reason;

        replaceStream (createWebStream (redirectedUrl.value_or (url), verb, lines, body));
        if (! stream->connect (&listener))
            return stopReason().value_or (HttpResponse::connectionError());

        // A server that ignores the range sends the whole body again.
        if (resuming && stream->getStatusCode() != 206)
        {
            // Bytes already in the destination cannot be taken back, and appending the whole body
            // to them would corrupt it, so this must fail. With a buffer the partial copy is
            // simply discarded.
            if (buffer == nullptr)
                return HttpResponse::connectionError();
            restartBody();
        }
        return std::nullopt;
    }

    // Correct only while nothing has reached the destination: either a buffer holds the bytes or
    // none have arrived. mayReopen() ensures this for servers without ranges.
    void restartBody()
    {
        if (buffer != nullptr)
            buffer->reset();
        received = 0;
    }

    const juce::URL& url;
    const juce::String& verb;
    const juce::StringArray& headerLines;
    const juce::String& body;
    ShouldCancelFunction shouldCancel;
    juce::OutputStream& destination;
    const RequestOptions& options;
    const RequestLimits limits;
    DefaultWebstreamListener listener;

    std::mutex streamLock;
    std::atomic<bool> finished { false };
    // Set only by the watcher and never cleared, so once time is up no later retry or reopen can
    // go ahead.
    std::atomic<bool> timedOut { false };
    std::atomic<juce::int64> receivedSoFar { 0 };
    std::unique_ptr<juce::WebInputStream> stream;
    std::unique_ptr<juce::MemoryOutputStream> buffer;
    std::optional<juce::URL> redirectedUrl;
    std::optional<juce::StringArray> redirectedHeaders;
    juce::int64 totalLength = -1;
    // Counts the whole body across reconnections, not just what the current stream delivered.
    juce::int64 received = 0;
    bool resumable = false;
    int reopens = 0;
};

// Shared path of the JSON calls. The body is decoded for failed statuses too, because the server's
// explanation is usually in it.
HttpResponse sendForText (const juce::URL& url, const juce::String& verb, const juce::StringArray& headerLines,
                          const juce::String& body, ShouldCancelFunction shouldCancel, juce::String& responseText)
{
    responseText = {};
    LimitedMemoryOutputStream received (data::inputLimits::serverReply.maxBytes);
    RequestOptions options;
    options.maximumBodyBytes = (juce::int64) data::inputLimits::serverReply.maxBytes;
    // A deadline above zero makes run() start its watcher, so for text requests the cancel
    // predicate is called from two threads even though cancelBlockedReads is off.
    options.deadlineMilliseconds = getRequestLimits().textDeadlineMilliseconds;
    const auto response = sendRequest (url, verb, headerLines, body, std::move (shouldCancel), received, options);
    // tooLarge() shares its code 3 with other invalid responses, so the message is what tells them
    // apart.
    if (received.exceededLimit() || response.getMessage() == HttpResponse::tooLarge().getMessage())
        return HttpResponse::tooLarge();
    // Bytes that are not UTF-8 would make the framework write past the string it builds.
    juce::String textError;
    responseText = data::InputText::read (received.getData(), received.getDataSize(), data::inputLimits::serverReply, textError);
    // Takes precedence over the status: a 401 whose body is not text is reported as an invalid
    // response.
    if (textError.isNotEmpty())
        return HttpResponse::invalidResponse ("The server's answer is not text: " + textError);
    if (response.isSuccess())
        return response;

    juce::String message;
    // A 401 with the body {"message": "Wrong password"} keeps its code and gets that text as its
    // message; without a readable message the response stays as it was.
    if (getMessageFromJson (responseText, message).wasOk())
        return { response.getStatusCode(), message };
    return response;
}
} // namespace

LimitedMemoryOutputStream::LimitedMemoryOutputStream (size_t limitToUse)
    : juce::MemoryOutputStream (256), limit (limitToUse)
{
}

bool LimitedMemoryOutputStream::write (const void* data, size_t numBytes)
{
    // Subtracting instead of adding keeps the unsigned sum from wrapping round. With a limit of
    // 100 and 90 bytes held, 10 are left, so a write of 20 is refused whole and nothing of it is
    // stored.
    if (numBytes > limit - std::min (limit, getDataSize()))
    {
        // Stays set, even if a later, smaller write fits again, so the caller can still tell that
        // the content has a gap.
        exceeded = true;
        return false;
    }
    return juce::MemoryOutputStream::write (data, numBytes);
}

HttpResponse::HttpResponse (int code, juce::String text)
    : statusCode (code), message (std::move (text))
{
}

void setApiBaseAddress (const juce::String& address)
{
    apiBaseAddress().exchange (address);
}

juce::String getApiBaseAddress()
{
    return apiBaseAddress().get();
}

// Reaches transfers that start afterwards; a running one keeps the copy it took at construction.
void setRequestLimits (const RequestLimits& limits)
{
    requestLimits().exchange (limits);
}

RequestLimits getRequestLimits()
{
    return requestLimits().get();
}

// Only builds the address; whether it may be contacted is checked by open().
juce::URL resolveRedirect (const juce::URL& from, const juce::String& location)
{
    const auto trimmed = location.trim();
    if (trimmed.isEmpty())
        return {};
    if (trimmed.startsWithIgnoreCase ("https://") || trimmed.startsWithIgnoreCase ("http://"))
        return juce::URL (trimmed);
    // A location that starts with two slashes names a host but no scheme, so it takes the scheme
    // of the sending address.
    if (trimmed.startsWith ("//"))
        return juce::URL (from.getScheme() + ":" + trimmed);

    // The text is taken without its query parameters, so a slash inside a parameter cannot be
    // mistaken for part of the path.
    const auto fromText = from.toString (false);
    const auto afterScheme = fromText.indexOf ("://") + 3;
    const auto pathStart = fromText.indexOfChar (afterScheme, '/');
    const auto origin = pathStart < 0 ? fromText : fromText.substring (0, pathStart);
    if (trimmed.startsWithChar ('/'))
        return juce::URL (origin + trimmed);

    const auto path = pathStart < 0 ? juce::String ("/") : fromText.substring (pathStart);
    // A relative location replaces what follows the last slash: from /v1/files/list, "next" leads
    // to /v1/files/next, whereas "/next" leads to /next.
    return juce::URL (origin + path.upToLastOccurrenceOf ("/", true, false) + trimmed);
}

bool isAllowedAddress (const juce::URL& url)
{
    return platform::isSecureOrLoopbackAddress (url);
}

HttpResponse sendRequest (const juce::URL& url, const juce::String& verb, const juce::StringArray& headerLines,
                          const juce::String& body, ShouldCancelFunction shouldCancel, juce::OutputStream& destination,
                          const RequestOptions& options)
{
    // Transfer calls the predicate without checking it, and calling an empty std::function throws.
    if (shouldCancel == nullptr)
        shouldCancel = [] { return false; };

    if (url.toString (true).isEmpty() || ! isAllowedAddress (url))
        return HttpResponse::invalidRequest ("Invalid URL");
    // The comparison is case-sensitive and must stay so: mayRetry() looks for exactly "POST", and
    // a lower-case "post" let through here would be sent again after a failure.
    if (verb != "GET" && verb != "POST" && verb != "PUT" && verb != "DELETE")
        return HttpResponse::invalidRequest ("Invalid request command: " + verb);

    Transfer transfer (url, verb, headerLines, body, std::move (shouldCancel), destination, options);
    return transfer.run();
}

HttpResponse getJson (const juce::URL& url, const juce::String& accessToken, ShouldCancelFunction shouldCancel,
                      juce::String& responseText)
{
    return sendForText (url, "GET", makeJsonHeaderLines (accessToken), {}, std::move (shouldCancel), responseText);
}

HttpResponse postJson (const juce::URL& url, const juce::String& accessToken, const juce::String& body,
                       ShouldCancelFunction shouldCancel, juce::String& responseText)
{
    return sendForText (url, "POST", makeJsonHeaderLines (accessToken), body, std::move (shouldCancel), responseText);
}

// Sends the given lines as they are; no content type or token is added, so the caller must supply
// both where needed.
HttpResponse postJsonWithHeaders (const juce::URL& url, const juce::StringArray& headerLines, const juce::String& body,
                                  ShouldCancelFunction shouldCancel, juce::String& responseText)
{
    return sendForText (url, "POST", headerLines, body, std::move (shouldCancel), responseText);
}

// Unlike getJson(), this applies no size limit, deadline or text check of its own; the options
// alone decide.
HttpResponse getToStream (const juce::URL& url, const juce::String& accessToken, ShouldCancelFunction shouldCancel,
                          juce::OutputStream& destination, const RequestOptions& options)
{
    return sendRequest (url, "GET", makeJsonHeaderLines (accessToken), {}, std::move (shouldCancel), destination, options);
}

juce::String addBearerHeader (const juce::String& accessToken)
{
    return "Authorization: Bearer " + accessToken;
}

juce::StringArray makeJsonHeaderLines (const juce::String& accessToken)
{
    juce::StringArray lines { "Content-Type: application/json" };
    // Without a token there is no Authorization line, and so such a request may follow redirects.
    if (accessToken.isNotEmpty())
        lines.add (addBearerHeader (accessToken));
    return lines;
}

// "/user/login" and "user/login" give the same address. No slash is put between the parts, so the
// base address must end with its own.
juce::URL makeApiUrl (const juce::String& path)
{
    auto trimmed = path;
    while (trimmed.startsWithChar ('/'))
        trimmed = trimmed.substring (1);
    return juce::URL (getApiBaseAddress() + trimmed);
}

juce::Result getMessageFromJson (const juce::String& body, juce::String& message)
{
    message = {};
    juce::String error;
    const auto parsed = data::InputGuard::parseJson (body, data::inputLimits::serverReply, error);
    if (error.isNotEmpty())
        return juce::Result::fail (error);

    // A body that is valid JSON but not an object, such as an array, has no properties and ends in
    // the same failure as a missing message.
    const auto value = parsed.getProperty ("message", {});
    if (value.isVoid())
        return juce::Result::fail ("No 'message' in JSON response.");
    message = value.toString();
    return juce::Result::ok();
}

// 404 gives group 4, so "Client Error - Not Found"; 418 has no detail and gives just "Client
// Error". Pseudo-codes below 100 fall into group 0 and are reported as invalid.
juce::String getStatusDescription (int statusCode)
{
    static const char* const classes[] = { "Informational", "Success", "Redirection", "Client Error", "Server Error" };
    const auto group = statusCode / 100;
    if (group < 1 || group > 5)
        return "Invalid Status Code";

    static const std::map<int, const char*> details {
        { 100, " - Continue" }, { 200, " - Ok" }, { 201, " - Ok with no response content" },
        { 301, " - Moved Permanently" }, { 302, " - Moved Temporarily" }, { 400, " - Bad Request" },
        { 401, " - Unauthorized" }, { 403, " - Forbidden" }, { 404, " - Not Found" },
        { 500, " - Internal Server Error" }, { 502, " - Bad Gateway" }, { 503, " - Service Unavailable" }
    };
    juce::String text (classes[group - 1]);
    if (const auto found = details.find (statusCode); found != details.end())
        text << found->second;
    return text;
}
} // namespace network
