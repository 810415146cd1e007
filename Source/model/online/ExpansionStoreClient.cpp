/*
 * Talks to the store's web service for the expansion list, thumbnails and installer packages, and
 * checks a downloaded package against its hash. Metadata travels as ValueTrees: the list reply
 * becomes one tree per expansion, and each tree then gets its thumbnail's bytes, from the disk
 * cache or from the service. An asset takes two requests, a POST that answers with a download
 * address and then the fetch from that address. Failures come back as HttpResponse values, where
 * pseudo-codes carry the causes that have no HTTP status. The store settings are the only state
 * kept in memory between calls, and cancellation is polled through the caller's function and the
 * current thread's exit flag.
 */
#include "ExpansionStoreClient.h"

#include "audio/ControllerManager.h"
#include "data/InputGuard.h"
#include "data/InputText.h"
#include "data/VarConversion.h"
#include "model/content/ContentObject.h"
#include "platform/GuardedSetting.h"
#include "platform/PathText.h"
#include "platform/WebAddress.h"
#include "platform/WholeFileWriter.h"
#include "platform/AppDataFolders.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_graphics/juce_graphics.h>

namespace model::store
{
namespace
{
constexpr int streamBufferSize = 16384;
// Sets no limit on a request by itself: fetchInstaller compares the elapsed time with it
// afterwards, to report a long, fruitless wait as a timeout.
constexpr juce::uint32 connectionTimeoutMilliseconds = 30000;

platform::GuardedSetting<StoreSettings>& storedSettings()
{
    // A function-local static is built on first use, and C++ makes that initialisation
    // thread-safe, so no start-up order matters.
    static platform::GuardedSetting<StoreSettings> settings;
    return settings;
}

bool isCancelled (const network::ShouldCancelFunction& shouldCancel)
{
    // getCurrentThread() gives null on a thread that JUCE did not start, so only the caller's
    // function can cancel there. An empty function counts as "not cancelled".
    if (auto* thread = juce::Thread::getCurrentThread(); thread != nullptr && thread->threadShouldExit())
        return true;
    return shouldCancel != nullptr && shouldCancel();
}

/** A request broken off by cancellation reports that, not the broken connection it left. */
network::HttpResponse orCancelled (const network::HttpResponse& response, const network::ShouldCancelFunction& shouldCancel)
{
    // Only a failure is replaced. A response that arrived complete is kept even when cancellation
    // came in meanwhile, and it is up to the caller to ask again.
    return response.isFailure() && isCancelled (shouldCancel) ? network::HttpResponse::cancelled() : response;
}

// Serves both the asset and the installer request. For an installer, the content data key goes
// into "assetFileName".
juce::String makeAssetRequestBody (const juce::String& expansionId, const juce::String& assetFileName)
{
    juce::NamedValueSet values;
    values.set ("expansionId", expansionId);
    values.set ("assetFileName", assetFileName);
    return juce::JSON::toString (data::namedValueSetToVar (values), true);
}

// Callers test the error text, not the returned value, to learn whether parsing failed.
juce::var parseServerJson (const juce::String& text, juce::String& error)
{
    return data::InputGuard::parseJson (text, data::inputLimits::serverReply, error);
}

// Gives an invalid tree when the images node or its thumbnail entry is absent, so callers must
// check isValid(). A valid result shares its data with the metadata, so a property set on it
// appears in the expansion's tree.
juce::ValueTree findThumbnailItem (const juce::ValueTree& metadata)
{
    return metadata.getChildWithName (ids::content::imagesType).getChildWithProperty (ids::content::key, "thumbnail");
}

/** The cache file of a thumbnail; nothing when id or file would lead outside the cache folder. */
std::optional<juce::File> getThumbnailCacheFile (const juce::File& cacheFolder, const juce::String& id, const juce::String& file)
{
    // The id becomes a folder name of its own and is checked as one component, while the file name
    // is resolved below that folder. An empty file name would name no file there.
    if (! isSinglePathComponent (id) || file.isEmpty())
        return std::nullopt;
    return platform::PathText::resolveInside (cacheFolder.getChildFile (id), file);
}

bool readCachedImage (const juce::File& cacheFile, juce::MemoryBlock& bytes)
{
    // False means "download it again", for an absent or unreadable file as well as for content in
    // no known image format. The bytes may already be filled by then, so use them only on true.
    juce::String error;
    if (! cacheFile.existsAsFile() || ! data::InputGuard::readFile (cacheFile, data::inputLimits::serverReply, bytes, error))
        return false;

    // The stream refers to the block without copying it. Finding the format looks only at how the
    // data begins and does not decode the picture.
    juce::MemoryInputStream stream (bytes, false);
    return juce::ImageFileFormat::findImageFormatForStream (stream) != nullptr;
}

bool writeCacheFile (const juce::File& cacheFile, const juce::MemoryBlock& bytes)
{
    return platform::saveFileWhole (cacheFile, bytes).wasOk();
}

/** Fetches the installer's bytes into the file; the status, or a pseudo-code with its text. */
network::HttpResponse fetchInstaller (const juce::URL& url, const juce::File& file, const network::ShouldCancelFunction& shouldCancel,
                                      const ProgressFunction& progress, bool followRedirects, juce::int64 declaredBytes,
                                      bool& lengthKnown, juce::int64& written)
{
    // The stream is closed when this function returns, so the caller can move the finished file
    // into place.
    juce::FileOutputStream output (file, streamBufferSize);
    if (! output.openedOk())
        return network::HttpResponse::invalidRequest ("Could not download expansion data to disk.");

    network::RequestOptions options;
    options.cancelBlockedReads = true;
    options.requireMinimumRate = true;
    // A declared size replaces the general package limit, so the body may not grow beyond what the
    // store announced.
    options.maximumBodyBytes = declaredBytes > 0 ? declaredBytes : network::getRequestLimits().packageMaximumBytes;
    options.followRedirects = followRedirects;
    // Starts below zero so that 0% is reported too.
    auto lastPercent = -1;
    // Captures locals and the caller's variables by reference, which holds because they all
    // outlive the blocking request. The two results are stored before the early return, since the
    // caller needs them even when nobody listens to progress.
    options.progress = [&] (juce::int64 received, juce::int64 total)
    {
        lengthKnown = total >= 0;
        written = received;
        // A negative total means that the length is unknown. A total of 0 is a known length but
        // would divide by zero below.
        if (progress == nullptr || total <= 0)
            return;

        // 512 of 2048 bytes gives 25. The text is sent only when the whole percentage changes, so
        // many small blocks do not flood the listener.
        const auto percent = static_cast<int> (static_cast<float> (received) / static_cast<float> (total) * 100.0f);
        if (percent != lastPercent)
            progress ("Downloading: " + juce::String (percent) + "%");
        lastPercent = percent;
    };

    const auto started = juce::Time::getMillisecondCounter();
    auto response = network::sendRequest (url, "GET", {}, {}, [shouldCancel] { return isCancelled (shouldCancel); }, output, options);
    // Up to streamBufferSize bytes may still wait in memory, and a full disk may show only when
    // they are written. The status check below therefore has to come after this.
    output.flush();

    // A connection error after 30 seconds or more without a single byte is told as a timeout; one
    // that comes after 200 ms stays a connection error. The unsigned subtraction stays right when
    // the millisecond counter wraps round.
    if (response.isConnectionError() && written == 0
        && juce::Time::getMillisecondCounter() - started >= connectionTimeoutMilliseconds)
        return network::HttpResponse::invalidRequest ("Timeout");
    // Replaces only a success, so that a failed request keeps its own cause.
    if (response.isSuccess() && output.getStatus().failed())
        return network::HttpResponse::invalidRequest ("Could not download expansion data to disk.");
    return response;
}
} // namespace

// Requests read the settings while they build their address, so a change reaches the requests that
// follow. A list refresh already running uses the new asset path for its remaining thumbnails.
void setStoreSettings (const StoreSettings& settings)
{
    storedSettings().exchange (settings);
}

StoreSettings getStoreSettings()
{
    return storedSettings().get();
}

// Only names the folder and creates nothing. downloadThumbnail creates the subfolders it needs
// when it saves a picture.
juce::File getDownloadCacheFolder()
{
    return platform::getVendorDataFolder().getChildFile ("DownloadCache");
}

// All or nothing: the result array is emptied first and filled only on success. An empty JSON
// array from the server is a success with no expansions.
network::HttpResponse fetchAvailableExpansions (const juce::String& accessToken, const network::ShouldCancelFunction& shouldCancel,
                                                const ProgressFunction& progress, juce::Array<juce::ValueTree>& expansions)
{
    expansions.clear();

    auto url = network::makeApiUrl (getStoreSettings().listPath).withParameter ("engine-requirement-type", "QRZ");
    juce::String text;
    const auto response = orCancelled (network::getJson (url, accessToken, shouldCancel, text), shouldCancel);
    if (response.isFailure())
        return response;

    juce::String error;
    const auto parsed = parseServerJson (text, error);
    if (error.isNotEmpty())
        return network::HttpResponse::invalidResponse ("Corrupt or invalid response from server [1].\nResponse: " + text);
    // Valid JSON of another kind, such as an object with an error message, ends here with [2],
    // while text that does not parse ends above with [1].
    if (! parsed.isArray())
        return network::HttpResponse::invalidResponse ("Corrupt or invalid response from server [2].\nResponse: " + text);

    juce::Array<juce::ValueTree> trees;
    for (const auto& element : *parsed.getArray())
    {
        auto tree = data::varToValueTree (ids::content::metadataType, element);
        // One element that cannot be converted discards the whole list, so the store never shows a
        // part of it as if it were everything.
        if (! tree.isValid())
            return network::HttpResponse::invalidResponse ("Could not convert expansion metadata to ValueTree.");
        trees.add (tree);
    }

    // Thumbnails that cannot be had leave their trees without "data"; a cancelled list is no list.
    if (downloadThumbnails (trees, accessToken, shouldCancel, progress).isCancelled() || isCancelled (shouldCancel))
        return network::HttpResponse::cancelled();

    // Comes last, so the caller sees either the whole list or an empty array.
    expansions.swapWith (trees);
    return network::HttpResponse::ok();
}

// Works through the trees in order and changes them in place. On an early end, the trees already
// done keep their pictures.
network::HttpResponse downloadThumbnails (juce::Array<juce::ValueTree>& expansions, const juce::String& accessToken,
                                          const network::ShouldCancelFunction& shouldCancel, const ProgressFunction& progress)
{
    const auto cacheFolder = getDownloadCacheFolder();
    const auto count = expansions.size();

    for (int i = 0; i < count; ++i)
    {
        if (isCancelled (shouldCancel))
            return network::HttpResponse::cancelled();

        // Counts expansions, not downloads: with 12 trees the first reports "[1/12]", whether its
        // picture comes from the cache or from the service.
        if (progress != nullptr)
            progress ("Downloading thumbnail [" + juce::String (i + 1) + "/" + juce::String (count) + "]");

        const auto response = downloadThumbnail (expansions.getReference (i), cacheFolder, accessToken, shouldCancel, progress);
        if (response.isCancelled())
            return { 0, response.getMessage() };
        // Without a connection or a valid login the next thumbnails would fail as well, so the
        // loop ends. Other failures, such as a missing thumbnail entry or a failed save, concern
        // one expansion, and the loop goes on.
        if (response.isConnectionError() || response.isUnauthorized())
            return response;
    }

    return network::HttpResponse::ok();
}

// Tries the cache, then asks for the asset's address, then fetches the picture and saves it for
// the next time. The picture ends up as the "data" property of the thumbnail entry inside the
// metadata.
network::HttpResponse downloadThumbnail (juce::ValueTree& metadata, const juce::File& cacheFolder, const juce::String& accessToken,
                                         const network::ShouldCancelFunction& shouldCancel, const ProgressFunction&)
{
    const auto id = metadata[ids::content::id].toString();
    if (id.isEmpty())
        return network::HttpResponse::invalidRequest ("Missing ID");

    auto thumbnail = findThumbnailItem (metadata);
    const auto file = thumbnail[ids::content::file].toString();
    const auto cacheFile = getThumbnailCacheFile (cacheFolder, id, file);
    if (! thumbnail.isValid() || ! cacheFile.has_value())
        return network::HttpResponse::invalidRequest ("Missing thumbnail file entry.");

    // A hit saves both requests. The cache is keyed by id and file name alone, so a changed
    // picture is fetched only when its file name changes too.
    if (juce::MemoryBlock cached; readCachedImage (*cacheFile, cached))
    {
        thumbnail.setProperty (ids::content::data, cached, nullptr);
        return network::HttpResponse::ok();
    }

    juce::URL url;
    if (const auto response = requestAssetUrl (accessToken, id, file, shouldCancel, url); response.isFailure())
        return response;

    juce::MemoryOutputStream received;
    network::RequestOptions options;
    options.maximumBodyBytes = network::getRequestLimits().thumbnailMaximumBytes;
    options.deadlineMilliseconds = network::getRequestLimits().textDeadlineMilliseconds;
    // The access token is used for obtaining the address and is not handed on to the request for
    // the picture itself.
    if (const auto response = orCancelled (network::getToStream (url, {}, shouldCancel, received, options), shouldCancel);
        response.isFailure())
        return response;

    const auto bytes = received.getMemoryBlock();
    // Set before the cache is written, so the picture can be shown even when saving fails and the
    // response reports that failure.
    thumbnail.setProperty (ids::content::data, bytes, nullptr);

    // Creates the id's folder and any subfolder the file name contains; a folder that already
    // exists counts as success.
    if (const auto created = cacheFile->getParentDirectory().createDirectory(); created.failed())
        return network::HttpResponse::invalidRequest ("Could not create thumbnail cache folder. " + created.getErrorMessage());

    if (! writeCacheFile (*cacheFile, bytes))
        return network::HttpResponse::invalidRequest ("Could not save thumbnail to cache.");
    return network::HttpResponse::ok();
}

// Turns an asset's name into the address it can be fetched from. A failed request leaves the url
// argument untouched, while an unusable reply leaves it empty.
network::HttpResponse requestAssetUrl (const juce::String& accessToken, const juce::String& expansionId,
                                       const juce::String& assetFileName, const network::ShouldCancelFunction& shouldCancel,
                                       juce::URL& url)
{
    juce::String text;
    const auto response = orCancelled (network::postJson (network::makeApiUrl (getStoreSettings().assetPath), accessToken,
                                                          makeAssetRequestBody (expansionId, assetFileName), shouldCancel, text),
                                       shouldCancel);
    if (response.isFailure())
        return response;

    if (const auto result = getUrlFromResponse (text, "downloadUrl", url); result.failed())
        return network::HttpResponse::invalidResponse (result.getErrorMessage());
    return network::HttpResponse::ok();
}

juce::Result getUrlFromResponse (const juce::String& responseText, const juce::String& propertyName, juce::URL& url)
{
    // Cleared first, so no failure below leaves an address from an earlier call behind.
    url = juce::URL();
    if (responseText.isEmpty())
        return juce::Result::fail ("No response");
    if (propertyName.isEmpty())
        return juce::Result::fail ("Invalid property name");

    juce::String error;
    const auto parsed = parseServerJson (responseText, error);
    if (error.isNotEmpty())
        return juce::Result::fail (error);

    // A reply without "success", or with null there, counts as successful. With {"success": false,
    // "msg": "Expired"} the error reads "Request downloadUrl failed: Expired".
    const auto success = parsed.getProperty ("success", 1);
    if (! success.isVoid() && static_cast<int> (success) == 0)
        return juce::Result::fail ("Request " + propertyName + " failed: " + parsed.getProperty ("msg", {}).toString());

    const auto text = parsed.getProperty (juce::Identifier (propertyName), {}).toString();
    juce::URL made (text);
    // Also catches replies that are no object, since their properties read as empty.
    if (text.isEmpty() || made.isEmpty())
        return juce::Result::fail ("Request " + propertyName + " failed: Bad response");

    // Moved, not copied: the framework's copy hands an empty block's null pointer to memcpy.
    url = std::move (made);
    return juce::Result::ok();
}

namespace
{
/** The bytes a URL's "%XX" escapes stand for, as text only when they are well-formed UTF-8. */
juce::String decodeEscapes (const juce::String& escaped, juce::String& error)
{
    // Bytes are gathered first and read as text at the end, because one character may span several
    // escapes: "%C3%A9" is a single "é".
    juce::MemoryOutputStream bytes;
    const auto* raw = escaped.toRawUTF8();
    const auto length = escaped.getNumBytesAsUTF8();
    for (size_t i = 0; i < length; ++i)
    {
        // Both digits must lie within the text: in "%41" the last digit is at index 2 of length 3,
        // giving 4 * 16 + 1 = 65, "A". A cut-off "%4" is kept as it stands. The unsigned cast
        // keeps bytes above 127 from turning negative.
        const auto high = i + 2 < length ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) raw[i + 1]) : -1;
        const auto low = i + 2 < length ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) raw[i + 2]) : -1;
        if (raw[i] == '%' && high >= 0 && low >= 0)
        {
            bytes.writeByte (static_cast<char> (high * 16 + low));
            // Skips the two digits; the loop's own step skips the percent sign.
            i += 2;
        }
        else
        {
            // As the framework's decoder does, a plus stands for a space.
            bytes.writeByte (raw[i] == '+' ? ' ' : raw[i]);
        }
    }
    return data::InputText::read (bytes.getData(), bytes.getDataSize(), data::inputLimits::serverReply, error);
}
} // namespace

// Gives the decoded last part of the address path, or an empty text when it cannot serve as a file
// name. A path ending in "/files/Pack%20One.zip" gives "Pack One.zip".
juce::String getInstallerFileName (const juce::URL& url)
{
    // Query parameters are left out, and the scheme is cut off so that its "//" is not taken for a
    // path. An address with only a host then has no slash and gives no name.
    const auto path = url.toString (false).fromFirstOccurrenceOf ("://", false, false);
    const auto lastSegment = path.containsChar ('/') ? path.fromLastOccurrenceOf ("/", false, false) : juce::String();
    // A zero byte would cut the decoded text short, hiding what follows it.
    if (lastSegment.containsIgnoreCase ("%00"))
        return {};

    // Decoding may bring back separators ("%2F", "%5C") or a name that is no file, and bytes that
    // are not UTF-8, which the framework's own decoder would turn into a string it overruns.
    juce::String decodeError;
    const auto decoded = decodeEscapes (lastSegment, decodeError);
    if (decodeError.isNotEmpty())
        return {};
    auto hasControlCharacter = false;
    for (const auto c : decoded)
        hasControlCharacter = hasControlCharacter || c < 0x20;
    // On Windows a colon can mark a drive or a named stream of a file, so it is refused along with
    // control characters.
    if (! isSinglePathComponent (decoded) || decoded.containsChar (':') || hasControlCharacter)
        return {};
    return decoded;
}

// Asks for the package's address, checks the address and its file name, downloads into a temporary
// file and moves that into the target folder. Read installerPath only on success: the argument
// checks return before it is cleared, and it is set at the very end.
network::HttpResponse downloadExpansionInstaller (const juce::String& expansionId, const juce::String& contentDataKey,
                                                  const juce::File& targetFolder, const juce::String& accessToken,
                                                  const network::ShouldCancelFunction& shouldCancel,
                                                  const ProgressFunction& progress, juce::String& installerPath,
                                                  bool packageHashKnown, juce::int64 declaredBytes)
{
    if (expansionId.isEmpty())
        return network::HttpResponse::invalidRequest ("Invalid expansion ID");
    if (contentDataKey.isEmpty())
        return network::HttpResponse::invalidRequest ("Invalid expansion content data key");
    if (! targetFolder.isDirectory())
        return network::HttpResponse::invalidRequest ("Install folder does not exist.");
    installerPath.clear();

    juce::String text;
    const auto response = orCancelled (network::postJson (network::makeApiUrl (getStoreSettings().downloadPath), accessToken,
                                                          makeAssetRequestBody (expansionId, contentDataKey), shouldCancel, text),
                                       shouldCancel);
    if (response.isFailure())
        return response;

    juce::String error;
    const auto parsed = parseServerJson (text, error);
    // The numbers tell the failures apart: [1] is no JSON object, [2] has no address, [3] holds an
    // unusable address, and [4] gives no acceptable file name.
    if (error.isNotEmpty() || ! parsed.isObject())
        return network::HttpResponse::invalidResponse ("Could not parse download URL response. [1]");
    const auto address = parsed.getProperty ("downloadUrl", {}).toString();
    if (address.isEmpty())
        return network::HttpResponse::invalidResponse ("Could not parse download URL response. [2]");
    const juce::URL url (address);
    if (url.isEmpty())
        return network::HttpResponse::invalidResponse ("Could not parse download URL response. [3]");

    // Without a hash nothing proves the package is the store's own, so only the store's host may serve it.
    const auto storeAddress = network::makeApiUrl ({});
    // Scheme, host and port must all match, while the path may differ. getPort() gives 0 when an
    // address names no port, so spelling out the default port on only one side counts as a
    // difference.
    if (! packageHashKnown && network::isAllowedAddress (url)
        && (! url.getScheme().equalsIgnoreCase (storeAddress.getScheme()) || url.getPort() != storeAddress.getPort()
            || platform::getAddressHost (url).isEmpty()
            || ! platform::getAddressHost (url).equalsIgnoreCase (platform::getAddressHost (storeAddress))))
        return network::HttpResponse::invalidResponse ("The package address is not the store's own.");

    // The name is outside input: it must be one plain file name before anything is written.
    const auto fileName = getInstallerFileName (url);
    if (fileName.isEmpty())
        return network::HttpResponse::invalidResponse ("Could not parse download URL response. [4]");

    // Unique within the target folder; removed with its object unless moved into place. A
    // folder under the server's name is never deleted to make room.
    const auto target = targetFolder.getChildFile (fileName);
    platform::PendingWholeFile temporary (target);
    if (temporary.getStatus().failed())
        return network::HttpResponse::invalidRequest ("Could not move installer file to install folder.");
    auto lengthKnown = false;
    juce::int64 written = 0;
    // Redirects are followed only when a hash is known, because a redirect could lead away from
    // the host that was checked above.
    const auto fetched = orCancelled (fetchInstaller (url, temporary.getFile(), shouldCancel, progress, packageHashKnown, declaredBytes,
                                                      lengthKnown, written),
                                      shouldCancel);
    // These already carry their own text. A plain HTTP failure, handled next, gets the description
    // that belongs to its status code.
    if (fetched.isPseudoCode() || fetched.isCancelled())
        return fetched;
    if (fetched.isFailure())
        return { fetched.getStatusCode(), network::getStatusDescription (fetched.getStatusCode()) };
    // Refused when the server announced no length, even if the store declared a size.
    if (! lengthKnown)
        return network::HttpResponse::invalidRequest ("No data");
    if (written == 0)
        return network::HttpResponse::connectionError();
    // The size must match exactly: 990 bytes of a declared 1000 are refused. Without a declared
    // size this check is skipped.
    if (declaredBytes > 0 && written != declaredBytes)
        return network::HttpResponse::invalidResponse ("The package is not the size the store gave.");

    if (progress != nullptr)
        progress ("Download: 100%");

    // The earlier installer goes only after the new one has arrived and passed the checks above,
    // so a failed download leaves it in place.
    if (target.existsAsFile() && ! target.deleteFile())
        return network::HttpResponse::invalidRequest ("Could not delete existing installer file.");
    if (temporary.commit().failed())
        return network::HttpResponse::invalidRequest ("Could not move installer file to install folder.");

    installerPath = target.getFullPathName();
    return network::HttpResponse::ok();
}

// Gives -1 for "unknown": a missing size, a value that is not an integer, zero or less, or more
// than the package limit. fetchInstaller then falls back to that general limit.
juce::int64 getDeclaredInstallerBytes (const juce::ValueTree& metadata)
{
    const auto size = metadata.getChildWithName (ids::content::contentData)[ids::content::size];
    if (! size.isInt() && ! size.isInt64())
        return -1;
    const auto bytes = static_cast<juce::int64> (size);
    return bytes > 0 && bytes <= network::getRequestLimits().packageMaximumBytes ? bytes : -1;
}

// Reads the property just as verifyInstaller does, trimmed, so a hash of blanks counts as none and
// true here means that verifyInstaller will compare.
bool hasInstallerHash (const juce::ValueTree& metadata)
{
    return metadata.getChildWithName (ids::content::contentData)[ids::content::sha256].toString().trim().isNotEmpty();
}

// Empty text means no objection, which covers both a matching hash and metadata without one;
// hasInstallerHash tells the two apart.
juce::String verifyInstaller (const juce::File& installer, const juce::ValueTree& metadata)
{
    const auto expected = metadata.getChildWithName (ids::content::contentData)[ids::content::sha256].toString().trim();
    if (expected.isEmpty())
        return {};

    // JUCE writes the hash in lower case, so ignoring case also accepts metadata that gives it in
    // capitals.
    if (juce::SHA256 (installer).toHexString().equalsIgnoreCase (expected))
        return {};
    return "The downloaded expansion package is damaged (checksum mismatch).";
}
} // namespace model::store
