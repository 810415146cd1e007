/*
 * Downloads a file over the web after checking its address against the scheme rule and a
 * process-wide list of hosts. downloadToFile makes that check, sets up the stream and starts a
 * watcher thread that can cancel it, while copyBody connects, checks the status and writes the
 * body on the calling thread. The watcher uses the stream and the caller's shouldExit by
 * reference, so it is joined before downloadToFile returns.
 */
#include "WebRequest.h"

#include "GuardedSetting.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform
{
namespace
{
GuardedSetting<juce::StringArray>& allowedHosts()
{
    static GuardedSetting<juce::StringArray> hosts;
    return hosts;
}

bool isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host.equalsIgnoreCase ("localhost") || host == "[::1]";
}

constexpr int connectionTimeoutMilliseconds = 15000;
constexpr int chunkBytes = 16384;
constexpr int watchIntervalMilliseconds = 20;
} // namespace

juce::String getAddressHost (const juce::URL& address)
{
    const auto authority = address.toString (false).fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    // Text before an "@" could pass for the host, so such an address yields no host at all and is
    // refused by the callers.
    if (authority.containsChar ('@'))
        return {};
    // A bracketed host is cut after its "]", since the colons inside belong to the IPv6 address
    // and do not start a port.
    return authority.startsWithChar ('[') ? authority.upToFirstOccurrenceOf ("]", true, false)
                                          : authority.upToFirstOccurrenceOf (":", false, false);
}

bool isSecureOrLoopbackAddress (const juce::URL& address)
{
    const auto scheme = address.toString (false).upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    const auto host = getAddressHost (address);
    if (host.isEmpty())
        return false;
    return scheme == "https" || (scheme == "http" && isLoopbackHost (host));
}

void WebRequest::setAllowedHosts (const juce::StringArray& hosts)
{
    allowedHosts().exchange (hosts);
}

juce::StringArray WebRequest::getAllowedHosts()
{
    return allowedHosts().get();
}

bool WebRequest::isAllowed (const juce::URL& address)
{
    // Both conditions must hold, so a loopback host has to be listed too. The list starts empty,
    // and until it is set no address is allowed.
    return isSecureOrLoopbackAddress (address) && allowedHosts().get().contains (getAddressHost (address), true);
}

bool WebRequest::downloadToFile (const juce::URL& address, const juce::File& target,
                                 const std::function<bool()>& shouldExit,
                                 const std::function<void (double)>& progress)
{
    if (! isAllowed (address))
        return false;

    juce::WebInputStream stream (address, false);
    // Only the first address was checked, so redirects are not followed: they could lead to a host
    // outside the list. A 3xx answer then fails the status check in copyBody.
    stream.withConnectionTimeout (connectionTimeoutMilliseconds).withNumRedirectsToFollow (0);

    // A blocking read only ends when data arrives, so a watcher cancels the stream as soon
    // as the caller wants to stop.
    std::atomic<bool> finished { false };
    // shouldExit is called from this thread and from copyBody's loop, possibly at the same time,
    // so it must bear that.
    std::thread watcher ([&]
    {
        while (! finished.load())
        {
            if (shouldExit != nullptr && shouldExit())
            {
                stream.cancel();
                return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (watchIntervalMilliseconds));
        }
    });
    const auto result = copyBody (stream, target, shouldExit, progress);
    // Must be set before the join, or the watcher would keep looping. It notices after its current
    // sleep, so the return can be delayed by about 20 ms.
    finished = true;
    watcher.join();
    return result;
}

bool WebRequest::copyBody (juce::WebInputStream& stream, const juce::File& target,
                           const std::function<bool()>& shouldExit,
                           const std::function<void (double)>& progress)
{
    if (! stream.connect (nullptr) || stream.isError())
        return false;

    const auto statusCode = stream.getStatusCode();
    if (statusCode < 200 || statusCode > 299)
        return false;

    // FileOutputStream appends to an existing file, so the old one has to go first. This happens
    // only after a 2xx answer; a refused request leaves the target untouched.
    target.deleteFile();
    juce::FileOutputStream output (target);
    if (! output.openedOk())
        return false;

    // Negative when the server does not tell the length; progress then stays silent and the final
    // length check is skipped.
    const auto total = stream.getTotalLength();
    juce::int64 received = 0;
    juce::HeapBlock<char> chunk (chunkBytes);

    while (! stream.isExhausted())
    {
        if (shouldExit != nullptr && shouldExit())
            return false;

        const auto numRead = stream.read (chunk.get(), chunkBytes);
        if (numRead < 0)
            return false;
        // A read of 0 ends the loop without deciding the result; the checks after it do that.
        if (numRead == 0)
            break;
        if (! output.write (chunk.get(), (size_t) numRead))
            return false;

        received += numRead;
        // With a total of 40000, a full first chunk of 16384 bytes reports about 0.41.
        if (progress != nullptr && total > 0)
            progress ((double) received / (double) total);
    }

    // Flushed before the status is read, so that an error in writing the last buffered bytes still
    // counts.
    output.flush();
    // A connection that ends early can look like a normal end of data; comparing received with
    // total turns such a short body into a failure.
    return ! stream.isError() && output.getStatus().wasOk() && (total < 0 || received == total);
}
} // namespace platform
