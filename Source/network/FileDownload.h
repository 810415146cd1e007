#pragma once

#include "network/HttpRequest.h"

namespace network
{
/** Where downloaded sample files may come from and go to. References to remote files come
    from host projects and map files, so only hosts named here are ever contacted. */
struct DownloadSettings
{
    /** Host names, compared without regard to case; empty allows none. */
    juce::StringArray allowedHosts;
    /** Downloaded samples are written only inside this folder; empty allows none. */
    juce::File contentFolder;
};

/** Any thread. */
void setDownloadSettings (const DownloadSettings& settings);
DownloadSettings getDownloadSettings();

/** https (or loopback http) to one of the allowed hosts. */
bool isAllowedDownload (const juce::URL& url);

/** Fraction of the body received, when the server tells the length. */
using DownloadProgressFunction = std::function<void (double)>;

/** Blocking; worker threads only. Writes the body of the answer into the target, replacing
    it; the caller takes it only on success (a failed transfer leaves what arrived). Addresses
    that the settings do not allow are refused before anything is sent or written. The
    predicate is also asked from a watching thread, so that a stalled read ends at once. */
HttpResponse downloadToFile (const juce::URL& url, const juce::File& target, ShouldCancelFunction shouldCancel,
                             const DownloadProgressFunction& progress);
} // namespace network
