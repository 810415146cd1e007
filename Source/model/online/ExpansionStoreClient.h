#pragma once

#include "network/HttpRequest.h"

#include <juce_data_structures/juce_data_structures.h>

namespace model::store
{
/** Where the store's requests go: paths below the maker's web service's base address. */
struct StoreSettings
{
    juce::String listPath { "store/expansions" };
    juce::String assetPath { "store/expansions/asset" };
    juce::String downloadPath { "store/expansions/download" };
};

/** Any thread. */
void setStoreSettings (const StoreSettings& settings);
StoreSettings getStoreSettings();

using ProgressFunction = std::function<void (const juce::String&)>;

/** The thumbnail cache: "DownloadCache" in the maker's folder of the user's application data. */
juce::File getDownloadCacheFolder();

/** Every function blocks and runs on an online worker thread. Pseudo-code 2 reports the client's
    own input and file errors, 3 a successful answer that could not be understood. */

/** The store's offer, one "metadata" tree per expansion, with thumbnails where they can be had. */
network::HttpResponse fetchAvailableExpansions (const juce::String& accessToken, const network::ShouldCancelFunction& shouldCancel,
                                                const ProgressFunction& progress, juce::Array<juce::ValueTree>& expansions);

network::HttpResponse downloadThumbnails (juce::Array<juce::ValueTree>& expansions, const juce::String& accessToken,
                                          const network::ShouldCancelFunction& shouldCancel, const ProgressFunction& progress);

/** Puts the thumbnail's bytes into the thumbnail image item's "data", from the cache when it
    holds an image, else from the store (and then into the cache). */
network::HttpResponse downloadThumbnail (juce::ValueTree& metadata, const juce::File& cacheFolder, const juce::String& accessToken,
                                         const network::ShouldCancelFunction& shouldCancel, const ProgressFunction& progress);

network::HttpResponse requestAssetUrl (const juce::String& accessToken, const juce::String& expansionId,
                                       const juce::String& assetFileName, const network::ShouldCancelFunction& shouldCancel,
                                       juce::URL& url);

juce::Result getUrlFromResponse (const juce::String& responseText, const juce::String& propertyName, juce::URL& url);

/** The file name a download address names: its last path segment, decoded, without the query.
    Empty unless it is one plain file name (no separator, not "." or ".."). */
juce::String getInstallerFileName (const juce::URL& url);

/** Downloads the expansion's installer into the target folder, under the file name its download
    address names; the installer path is set on success. Unless the package's hash is known, the
    package must come from the store's own host, with no redirect. A cancelled or failed download leaves
    no file behind. */
network::HttpResponse downloadExpansionInstaller (const juce::String& expansionId, const juce::String& contentDataKey,
                                                  const juce::File& targetFolder, const juce::String& accessToken,
                                                  const network::ShouldCancelFunction& shouldCancel,
                                                  const ProgressFunction& progress, juce::String& installerPath,
                                                  bool packageHashKnown = false, juce::int64 declaredBytes = -1);

/** The package size the store's record gives in its "contentData" child ("size", in bytes), or
    -1 when it gives none that a download could be held to. A download of a declared size
    stops as soon as more arrives, and fails when less did. */
juce::int64 getDeclaredInstallerBytes (const juce::ValueTree& metadata);

/** Whether the store's record gives the package's SHA-256; without it, only the store's own
    host is trusted to serve the package. */
bool hasInstallerHash (const juce::ValueTree& metadata);

/** Checks a downloaded installer against the SHA-256 the store's record gives in its
    "contentData" child ("sha256", hexadecimal); an empty text when it matches or none is given. */
juce::String verifyInstaller (const juce::File& installer, const juce::ValueTree& metadata);
} // namespace model::store
