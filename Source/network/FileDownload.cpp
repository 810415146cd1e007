/*
 * Downloads one address straight into a file, but only from hosts named in the settings. The
 * address is checked before the target is touched; then any old file is deleted, the body is
 * streamed to disk, and a write error overrides the server's success. On failure the target may
 * hold part of the data, so callers must look at the response before using it.
 */
#include "FileDownload.h"

#include "platform/GuardedSetting.h"
#include "platform/WebAddress.h"

namespace network
{
namespace
{
platform::GuardedSetting<DownloadSettings>& storedSettings()
{
    static platform::GuardedSetting<DownloadSettings> settings;
    return settings;
}
} // namespace

void setDownloadSettings (const DownloadSettings& settings)
{
    storedSettings().exchange (settings);
}

DownloadSettings getDownloadSettings()
{
    return storedSettings().get();
}

// Both conditions must hold. Host names are compared without regard to case, and an empty host
// list lets nothing through.
bool isAllowedDownload (const juce::URL& url)
{
    return platform::isSecureOrLoopbackAddress (url)
           && getDownloadSettings().allowedHosts.contains (platform::getAddressHost (url), true);
}

HttpResponse downloadToFile (const juce::URL& url, const juce::File& target, ShouldCancelFunction shouldCancel,
                             const DownloadProgressFunction& progress)
{
    if (! isAllowedDownload (url))
        return HttpResponse::invalidRequest ("Address not allowed");

    // An output stream opened on an existing file appends to it, so a leftover would end up in
    // front of the new data.
    target.deleteFile();
    auto response = HttpResponse::connectionError();
    {
        juce::FileOutputStream output (target);
        if (! output.openedOk())
            return HttpResponse::invalidRequest ("Could not write " + target.getFileName());

        RequestOptions options;
        options.progress = [&progress] (juce::int64 received, juce::int64 total)
        {
            // Without a known total there is no fraction to report, and the callback stays silent.
            if (progress != nullptr && total > 0)
                progress ((double) received / (double) total);
        };
        // A redirect could lead to a host the settings do not name.
        options.followRedirects = false;
        options.cancelBlockedReads = true;
        options.requireMinimumRate = true;
        options.maximumBodyBytes = getRequestLimits().packageMaximumBytes;
        response = sendRequest (url, "GET", {}, {}, std::move (shouldCancel), output, options);
        // Flushed before the status is read, because a full disk may only show when the buffered
        // bytes are written. The block then closes the file before the caller gets the response.
        output.flush();
        if (response.isSuccess() && output.getStatus().failed())
            response = HttpResponse::invalidRequest ("Could not write " + target.getFileName());
    }
    return response;
}
} // namespace network
