#include "WebRequest.h"

namespace platform
{
namespace
{
juce::CriticalSection& settingsLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::StringArray& allowedHosts()
{
    static juce::StringArray hosts;
    return hosts;
}

bool isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host.equalsIgnoreCase ("localhost") || host == "[::1]";
}

constexpr int connectionTimeoutMilliseconds = 15000;
constexpr int chunkBytes = 16384;
} // namespace

void WebRequest::setAllowedHosts (const juce::StringArray& hosts)
{
    const juce::ScopedLock guard (settingsLock());
    allowedHosts() = hosts;
}

juce::StringArray WebRequest::getAllowedHosts()
{
    const juce::ScopedLock guard (settingsLock());
    return allowedHosts();
}

bool WebRequest::isAllowed (const juce::URL& address)
{
    const auto text = address.toString (false);
    const auto scheme = text.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    // The domain without any port or credentials; an address carrying credentials is refused.
    const auto authority = text.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    if (authority.isEmpty() || authority.containsChar ('@'))
        return false;

    const auto host = authority.startsWithChar ('[') ? authority.upToFirstOccurrenceOf ("]", true, false)
                                                     : authority.upToFirstOccurrenceOf (":", false, false);
    if (scheme == "http" && ! isLoopbackHost (host))
        return false;
    if (scheme != "http" && scheme != "https")
        return false;

    const juce::ScopedLock guard (settingsLock());
    return allowedHosts().contains (host, true);
}

bool WebRequest::downloadToFile (const juce::URL& address, const juce::File& target,
                                 const std::function<bool()>& shouldExit,
                                 const std::function<void (double)>& progress)
{
    if (! isAllowed (address))
        return false;

    int statusCode = 0;
    auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                       .withConnectionTimeoutMs (connectionTimeoutMilliseconds)
                       .withStatusCode (&statusCode)
                       .withNumRedirectsToFollow (0);
    const auto stream = address.createInputStream (options);
    if (stream == nullptr || statusCode < 200 || statusCode > 299)
        return false;

    target.deleteFile();
    juce::FileOutputStream output (target);
    if (! output.openedOk())
        return false;

    const auto total = stream->getTotalLength();
    juce::int64 received = 0;
    juce::HeapBlock<char> chunk (chunkBytes);

    while (! stream->isExhausted())
    {
        if (shouldExit != nullptr && shouldExit())
            return false;

        const auto numRead = stream->read (chunk.get(), chunkBytes);
        if (numRead < 0)
            return false;
        if (numRead == 0)
            break;
        if (! output.write (chunk.get(), (size_t) numRead))
            return false;

        received += numRead;
        if (progress != nullptr && total > 0)
            progress ((double) received / (double) total);
    }

    output.flush();
    return output.getStatus().wasOk() && (total < 0 || received == total);
}
} // namespace platform
