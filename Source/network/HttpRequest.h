#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace network
{
/** The result of every web request: an HTTP status, or a pseudo-code below 100 when no
    usable answer came back. */
class HttpResponse
{
public:
    HttpResponse (int statusCode, juce::String message);

    static HttpResponse ok() { return { 200, {} }; }
    static HttpResponse cancelled() { return { 0, "Cancelled" }; }
    static HttpResponse connectionError() { return { 1, "Connection error" }; }
    static HttpResponse invalidRequest (const juce::String& message) { return { 2, message }; }
    static HttpResponse invalidResponse (const juce::String& message) { return { 3, message }; }
    static HttpResponse timedOut() { return { 4, "The server took too long to answer." }; }
    static HttpResponse redirectRefused() { return { 5, "The server redirected to an address that is not allowed." }; }
    static HttpResponse tooLarge() { return { 3, "The server's answer is too large" }; }

    int getStatusCode() const noexcept { return statusCode; }
    const juce::String& getMessage() const noexcept { return message; }

    bool isSuccess() const noexcept { return statusCode >= 200 && statusCode <= 299; }
    bool isFailure() const noexcept { return ! isSuccess(); }
    bool isCancelled() const noexcept { return statusCode == 0; }
    bool isConnectionError() const noexcept { return statusCode == 1; }
    bool isUnauthorized() const noexcept { return statusCode == 401; }
    bool isInvalidResponse() const noexcept { return statusCode == 3; }
    bool isTimedOut() const noexcept { return statusCode == 4; }
    bool isPseudoCode() const noexcept { return statusCode >= 1 && statusCode <= 99; }

private:
    int statusCode;
    juce::String message;
};

/** Answers true when a request is to stop; an empty function never stops it. */
using ShouldCancelFunction = std::function<bool()>;

/** The maker's web service's base address, a setting. */
void setApiBaseAddress (const juce::String& address);
juce::String getApiBaseAddress();

/** Whether an address may be contacted at all: https, or plain http to the loopback
    interface only (local test servers). */
bool isAllowedAddress (const juce::URL& url);

/** How far any request may go: time, retries, redirects and sizes. A setting, so that tests and
    slow connections can change it; any thread. */
struct RequestLimits
{
    /** A whole text (JSON) request, retries included. */
    int textDeadlineMilliseconds = 60000;
    /** A download is given up when less than this arrives over one window. */
    juce::int64 downloadMinimumBytesPerWindow = 16 * 1024;
    int downloadRateWindowMilliseconds = 30000;
    /** Tries of one request whose failure a retry can mend (no connection, 5xx, 429), first included. */
    int maximumAttempts = 3;
    /** The first wait before a retry; each further wait is twice as long. */
    int retryBackoffMilliseconds = 250;
    /** Reconnections to finish one interrupted body, however much arrives between them. */
    int maximumReopens = 6;
    int maximumRedirects = 3;
    juce::int64 thumbnailMaximumBytes = juce::int64 (4) << 20;
    juce::int64 packageMaximumBytes = juce::int64 (8) << 30;
};

void setRequestLimits (const RequestLimits& limits);
RequestLimits getRequestLimits();

/** Bytes of the body received so far and its announced length (-1 when unknown). */
using TransferProgressFunction = std::function<void (juce::int64 received, juce::int64 total)>;

/** Keeps a text answer in memory up to a size, beyond which writes fail and say so: the
    reader of server replies accepts no more, so receiving more only wastes memory. */
class LimitedMemoryOutputStream : public juce::MemoryOutputStream
{
public:
    explicit LimitedMemoryOutputStream (size_t limitToUse);

    bool write (const void* data, size_t numBytes) override;
    bool exceededLimit() const noexcept { return exceeded; }

private:
    const size_t limit;
    bool exceeded = false;
};

struct RequestOptions
{
    TransferProgressFunction progress;
    /** Redirects are followed only to https (loopback http for local servers), a few hops at
        most; a hop to another origin carries no header but the content type and no body.
        Requests carrying a bearer token never follow any. */
    bool followRedirects = true;
    /** Watch the cancel predicate from a second thread and break off a read that blocks, for
        transfers that may stall for long; the predicate must then be safe to call from it. */
    bool cancelBlockedReads = false;
    /** The body is refused as soon as it would pass this many bytes; -1 takes any size. */
    juce::int64 maximumBodyBytes = -1;
    /** The whole request with its retries; 0 sets no limit. */
    int deadlineMilliseconds = 0;
    /** Downloads: give up when the limits' minimum amount does not arrive within a window. */
    bool requireMinimumRate = false;
};

/** Blocking; worker threads only. Sends the request and writes the response body into the
    destination. Requests carrying a bearer token follow no redirects, so the token never
    travels to another origin or over plain http. POST bodies are never sent twice. */
HttpResponse sendRequest (const juce::URL& url, const juce::String& verb, const juce::StringArray& headerLines,
                          const juce::String& body, ShouldCancelFunction shouldCancel, juce::OutputStream& destination,
                          const RequestOptions& options = {});

HttpResponse getJson (const juce::URL& url, const juce::String& accessToken, ShouldCancelFunction shouldCancel,
                      juce::String& responseText);
HttpResponse postJson (const juce::URL& url, const juce::String& accessToken, const juce::String& body,
                       ShouldCancelFunction shouldCancel, juce::String& responseText);
HttpResponse postJsonWithHeaders (const juce::URL& url, const juce::StringArray& headerLines, const juce::String& body,
                                  ShouldCancelFunction shouldCancel, juce::String& responseText);
HttpResponse getToStream (const juce::URL& url, const juce::String& accessToken, ShouldCancelFunction shouldCancel,
                          juce::OutputStream& destination, const RequestOptions& options = {});

/** Where a Location header leads from the address that sent it; an invalid URL when it leads nowhere. */
juce::URL resolveRedirect (const juce::URL& from, const juce::String& location);

juce::String addBearerHeader (const juce::String& accessToken);
juce::StringArray makeJsonHeaderLines (const juce::String& accessToken);

/** The endpoint's URL: the base address followed by the path without its leading slashes. */
juce::URL makeApiUrl (const juce::String& path);

/** Reads the server's "message" from a JSON body. */
juce::Result getMessageFromJson (const juce::String& body, juce::String& message);

juce::String getStatusDescription (int statusCode);
} // namespace network
