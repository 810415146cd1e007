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
constexpr int maximumRedirects = 15;
constexpr juce::int64 smallBodyBytes = 20480;
constexpr int readSliceBytes = 81920;
constexpr int retryAllowance = 6;
constexpr int retryWaitMilliseconds = 1000;
constexpr int watchIntervalMilliseconds = 20;

platform::GuardedSetting<juce::String>& apiBaseAddress()
{
    static platform::GuardedSetting<juce::String> address;
    return address;
}

class DefaultWebstreamListener : public juce::WebInputStream::Listener
{
public:
    using ProgressFunction = std::function<bool (juce::WebInputStream&, int, int)>;

    explicit DefaultWebstreamListener (ProgressFunction function)
        : progress (function != nullptr ? std::move (function) : [] (juce::WebInputStream&, int, int) { return true; })
    {
    }

    bool postDataSendProgress (juce::WebInputStream& stream, int bytesSent, int totalBytes) override
    {
        return progress (stream, bytesSent, totalBytes);
    }

private:
    ProgressFunction progress;
};

bool carriesBearerToken (const juce::StringArray& headerLines)
{
    for (const auto& line : headerLines)
        if (line.trimStart().startsWithIgnoreCase ("Authorization:"))
            return true;
    return false;
}

std::unique_ptr<juce::WebInputStream> createWebStream (const juce::URL& url, const juce::String& verb,
                                                       const juce::StringArray& headerLines, const juce::String& body,
                                                       bool followRedirects)
{
    const auto hasBody = body.isNotEmpty();
    auto stream = std::make_unique<juce::WebInputStream> (hasBody ? url.withPOSTData (body) : url, hasBody);
    stream->withCustomRequestCommand (verb)
        .withExtraHeaders (headerLines.joinIntoString ("\n"))
        .withConnectionTimeout (connectionTimeoutMilliseconds)
        .withNumRedirectsToFollow (followRedirects && ! carriesBearerToken (headerLines) ? maximumRedirects : 0);
    return stream;
}

bool shouldStop (const ShouldCancelFunction& shouldCancel)
{
    if (auto* thread = juce::Thread::getCurrentThread(); thread != nullptr && thread->threadShouldExit())
        return true;
    return shouldCancel();
}

void waitBeforeRetry()
{
    if (auto* thread = juce::Thread::getCurrentThread())
        thread->wait (retryWaitMilliseconds);
}

/** One transfer with its retries; the streams live only as long as this object. */
class Transfer
{
public:
    Transfer (const juce::URL& urlToUse, const juce::String& verbToUse, const juce::StringArray& headers,
              const juce::String& bodyToSend, ShouldCancelFunction cancel, juce::OutputStream& destinationToUse,
              const RequestOptions& optionsToUse)
        : url (urlToUse), verb (verbToUse), headerLines (headers), body (bodyToSend),
          shouldCancel (std::move (cancel)), destination (destinationToUse), options (optionsToUse),
          listener ([this] (juce::WebInputStream&, int, int) { return ! shouldCancel(); })
    {
    }

    HttpResponse run()
    {
        if (! options.cancelBlockedReads)
            return transfer();

        // A blocked read only returns when data arrives; cancelling the stream ends it at once.
        auto* const caller = juce::Thread::getCurrentThread();
        std::thread watcher ([this, caller]
        {
            while (! finished.load())
            {
                if ((caller != nullptr && caller->threadShouldExit()) || shouldCancel())
                {
                    const std::scoped_lock guard (streamLock);
                    if (stream != nullptr)
                        stream->cancel();
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (watchIntervalMilliseconds));
            }
        });
        const auto response = transfer();
        finished = true;
        watcher.join();
        return response;
    }

private:
    HttpResponse transfer()
    {
        replaceStream (createWebStream (url, verb, headerLines, body, options.followRedirects));
        if (! stream->connect (&listener))
            return HttpResponse::connectionError();

        totalLength = stream->getTotalLength();
        resumable = stream->getResponseHeaders().getValue ("Accept-Ranges", "none") == "bytes";
        const auto small = totalLength <= smallBodyBytes;
        // A POST may have changed something on the server: it is never sent twice.
        allowance = verb != "POST" && (resumable || small) ? retryAllowance : 0;
        if (small)
            buffer = std::make_unique<juce::MemoryOutputStream> (256);

        if (auto failure = receive())
            return *failure;

        if (buffer != nullptr)
        {
            buffer->flush();
            if (! destination.write (buffer->getData(), buffer->getDataSize()))
                return storeFailure();
        }
        destination.flush();

        // An empty body is an answer too (a 204, or a 406 "not yet"), unless the stream broke.
        const auto incomplete = totalLength >= 0 && received != totalLength;
        if (incomplete || (received == 0 && stream->isError()))
            return HttpResponse::connectionError();
        return { stream->getStatusCode(), {} };
    }

    // A body that could not be kept whole (a full disk, an answer over its size limit) must
    // never pass for a complete one.
    static HttpResponse storeFailure() { return HttpResponse::invalidResponse ("The answer could not be stored"); }

    void replaceStream (std::unique_ptr<juce::WebInputStream> next)
    {
        const std::scoped_lock guard (streamLock);
        stream = std::move (next);
    }

    juce::OutputStream& target() { return buffer != nullptr ? *buffer : destination; }

    std::optional<HttpResponse> receive()
    {
        juce::HeapBlock<char> slice (readSliceBytes);
        for (int emptyReads = 0;;)
        {
            if (shouldStop (shouldCancel))
                return HttpResponse::cancelled();

            const auto numRead = stream->read (slice.get(), readSliceBytes);
            if (numRead < 0)
                return std::nullopt;

            if (numRead > 0)
            {
                if (! target().write (slice.get(), (size_t) numRead))
                    return storeFailure();
                received += numRead;
                emptyReads = 0;
                if (options.progress != nullptr)
                    options.progress (received, totalLength);
                if (received == totalLength)
                    return std::nullopt;
                continue;
            }

            // A body of unknown length ends when the server closes it cleanly.
            if (totalLength < 0 && ! stream->isError() && stream->isExhausted())
                return std::nullopt;
            if (emptyReads >= allowance)
                return std::nullopt;

            ++emptyReads;
            if (auto failure = reopen())
                return failure;
        }
    }

    std::optional<HttpResponse> reopen()
    {
        auto lines = headerLines;
        const auto resuming = resumable && received > 0;
        if (resuming)
            lines.add ("Range: bytes=" + juce::String (received) + "-");
        else
            restartBody();

        replaceStream (nullptr);
        waitBeforeRetry();
        if (shouldStop (shouldCancel))
            return HttpResponse::cancelled();

        replaceStream (createWebStream (url, verb, lines, body, options.followRedirects));
        if (! stream->connect (&listener))
            return HttpResponse::connectionError();

        // A server that ignores the range sends the whole body again.
        if (resuming && stream->getStatusCode() != 206)
        {
            if (buffer == nullptr)
                return HttpResponse::connectionError();
            restartBody();
        }
        return std::nullopt;
    }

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
    DefaultWebstreamListener listener;

    std::mutex streamLock;
    std::atomic<bool> finished { false };
    std::unique_ptr<juce::WebInputStream> stream;
    std::unique_ptr<juce::MemoryOutputStream> buffer;
    juce::int64 totalLength = -1;
    juce::int64 received = 0;
    bool resumable = false;
    int allowance = 0;
};

HttpResponse sendForText (const juce::URL& url, const juce::String& verb, const juce::StringArray& headerLines,
                          const juce::String& body, ShouldCancelFunction shouldCancel, juce::String& responseText)
{
    responseText = {};
    LimitedMemoryOutputStream received (data::inputLimits::serverReply.maxBytes);
    const auto response = sendRequest (url, verb, headerLines, body, std::move (shouldCancel), received);
    if (received.exceededLimit())
        return HttpResponse::invalidResponse ("The server's answer is too large");
    // Bytes that are not UTF-8 would make the framework write past the string it builds.
    juce::String textError;
    responseText = data::InputText::read (received.getData(), received.getDataSize(), data::inputLimits::serverReply, textError);
    if (textError.isNotEmpty())
        return HttpResponse::invalidResponse ("The server's answer is not text: " + textError);
    if (response.isSuccess())
        return response;

    juce::String message;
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
    if (numBytes > limit - std::min (limit, getDataSize()))
    {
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

bool isAllowedAddress (const juce::URL& url)
{
    return platform::isSecureOrLoopbackAddress (url);
}

HttpResponse sendRequest (const juce::URL& url, const juce::String& verb, const juce::StringArray& headerLines,
                          const juce::String& body, ShouldCancelFunction shouldCancel, juce::OutputStream& destination,
                          const RequestOptions& options)
{
    if (shouldCancel == nullptr)
        shouldCancel = [] { return false; };

    if (url.toString (true).isEmpty() || ! isAllowedAddress (url))
        return HttpResponse::invalidRequest ("Invalid URL");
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

HttpResponse postJsonWithHeaders (const juce::URL& url, const juce::StringArray& headerLines, const juce::String& body,
                                  ShouldCancelFunction shouldCancel, juce::String& responseText)
{
    return sendForText (url, "POST", headerLines, body, std::move (shouldCancel), responseText);
}

HttpResponse getToStream (const juce::URL& url, const juce::String& accessToken, ShouldCancelFunction shouldCancel,
                          juce::OutputStream& destination)
{
    return sendRequest (url, "GET", makeJsonHeaderLines (accessToken), {}, std::move (shouldCancel), destination);
}

juce::String addBearerHeader (const juce::String& accessToken)
{
    return "Authorization: Bearer " + accessToken;
}

juce::StringArray makeJsonHeaderLines (const juce::String& accessToken)
{
    juce::StringArray lines { "Content-Type: application/json" };
    if (accessToken.isNotEmpty())
        lines.add (addBearerHeader (accessToken));
    return lines;
}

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

    const auto value = parsed.getProperty ("message", {});
    if (value.isVoid())
        return juce::Result::fail ("No 'message' in JSON response.");
    message = value.toString();
    return juce::Result::ok();
}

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
