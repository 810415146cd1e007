/*
 * Fetches random photos in two steps, a JSON batch of records and then one picture per call, and
 * holds the process-wide settings for the service. The settings sit behind a mutex and are handed
 * out as copies; a client keeps the copy it was built with, so later changes reach only new
 * clients. getRandomImage() drives the rest: it refills the queue through requestRandomPhotos()
 * when it is empty, takes the front record and downloads its picture. Errors travel as texts, with
 * an empty string for success.
 */
#include "model/content/UnsplashClient.h"

#include "data/InputGuard.h"
#include "data/OutsideImage.h"
#include "data/VarConversion.h"
#include "network/HttpRequest.h"

#include <mutex>

namespace model
{
namespace
{
// Shared by a failed request and by each parsing step, so a caller can't tell from the text which
// of them failed.
constexpr auto badResponse = "Bad response from server";

std::mutex settingsLock;

/** The service's public addresses; the key is each user's own. */
PhotoServiceSettings builtInSettings() { return { "https://api.unsplash.com", "https://unsplash.com", {} }; }

// Returns a reference to the shared object, so callers must hold settingsLock for as long as they
// use it. The object starts with the built-in values on first use.
PhotoServiceSettings& storedSettings()
{
    static PhotoServiceSettings settings = builtInSettings();
    return settings;
}

juce::String readVariable (const char* name) { return juce::SystemStats::getEnvironmentVariable (name, {}).trim(); }

// Works out the origin by comparing values, as no record is kept of who set them. The environment
// is tested first, so a variable that repeats the built-in value is still named as the source.
juce::String describeOrigin (const juce::String& inForce, const juce::String& fromEnvironment, const juce::String& builtIn,
                             const char* variable)
{
    if (fromEnvironment.isNotEmpty() && inForce == fromEnvironment)
        return "From " + juce::String (variable) + ".";
    if (inForce == builtIn && builtIn.isEmpty())
        return "Not set: " + juce::String (variable) + " sets it (the key the service gives you) when Quarn starts.";
    if (inForce == builtIn)
        return "Built in; " + juce::String (variable) + " replaces it when Quarn starts.";
    return "Set while Quarn runs.";
}

// withParameter() returns a changed copy, hence the reassignment on each pass.
juce::URL withParameters (juce::URL address, const juce::StringPairArray& parameters)
{
    for (int i = 0; i < parameters.size(); ++i)
        address = address.withParameter (parameters.getAllKeys()[i], parameters.getAllValues()[i]);
    return address;
}

// Used for the batch and for the picture alike: 5 << 20 is 5,242,880 bytes, and the deadline is 20
// seconds.
network::RequestOptions makeOptions()
{
    network::RequestOptions options;
    options.maximumBodyBytes = UnsplashClient::maximumAnswerBytes;
    options.deadlineMilliseconds = UnsplashClient::requestDeadlineMilliseconds;
    return options;
}

network::ShouldCancelFunction cancelFunction (const UnsplashClient::ShouldCancel& shouldCancel)
{
    // An empty std::function throws when called, so a missing callback is replaced by one that
    // never cancels.
    if (shouldCancel == nullptr)
        return [] { return false; };
    return shouldCancel;
}
} // namespace

void setPhotoServiceSettings (const PhotoServiceSettings& settings)
{
    // The whole struct is replaced under the lock, so a reader can't get the address of one setup
    // with the key of another.
    const std::scoped_lock sl (settingsLock);
    storedSettings() = settings;
}

PhotoServiceSettings getPhotoServiceSettings()
{
    const std::scoped_lock sl (settingsLock);
    return storedSettings();
}

PhotoServiceSettings withPhotoServiceSettingsFromEnvironment (PhotoServiceSettings settings)
{
    // Unset or blank variables leave the given value alone. Trailing slashes go because request
    // paths are appended with a slash of their own.
    if (const auto address = readVariable (photoServiceAddressVariable); address.isNotEmpty())
        settings.apiBaseAddress = address.trimCharactersAtEnd ("/");
    if (const auto site = readVariable (photoServiceSiteVariable); site.isNotEmpty())
        settings.siteAddress = site;
    if (const auto key = readVariable (photoServiceAccessKeyVariable); key.isNotEmpty())
        settings.accessKey = key;
    return settings;
}

std::vector<PhotoServiceSettingShown> describePhotoServiceSettings()
{
    // One snapshot serves all three rows, so they agree even if the settings change meanwhile. The
    // address variable is trimmed below just as it is when applied; otherwise a trailing slash
    // would hide its origin.
    const auto inForce = getPhotoServiceSettings();
    const auto builtIn = builtInSettings();
    return {
        { "Photo service address", inForce.apiBaseAddress,
          describeOrigin (inForce.apiBaseAddress, readVariable (photoServiceAddressVariable).trimCharactersAtEnd ("/"),
                          builtIn.apiBaseAddress, photoServiceAddressVariable) },
        { "Photo service site", inForce.siteAddress,
          describeOrigin (inForce.siteAddress, readVariable (photoServiceSiteVariable), builtIn.siteAddress, photoServiceSiteVariable) },
        // Whether there is a key, never the key.
        { "Photo service access key", inForce.accessKey.isEmpty() ? "not set" : "set",
          describeOrigin (inForce.accessKey, readVariable (photoServiceAccessKeyVariable), builtIn.accessKey,
                          photoServiceAccessKeyVariable) },
    };
}

bool isPhotoServiceSetUp (const PhotoServiceSettings& settings)
{
    // The address is tested with the request path attached, so the check covers what will really
    // be requested.
    return settings.apiBaseAddress.isNotEmpty() && settings.accessKey.isNotEmpty()
           && network::isAllowedAddress (juce::URL (settings.apiBaseAddress + "/photos/random"));
}

juce::String getPhotoServiceNotSetUpText() { return "The photo service is not set up (see Photo service in Settings)."; }

UnsplashClient::UnsplashClient (const PhotoServiceSettings& settingsToUse, const juce::String& name,
                                const juce::StringPairArray& parameters, const juce::String& queryToUse)
    : settings (settingsToUse), applicationName (name), imageParameters (parameters), query (queryToUse)
{
}

juce::String UnsplashClient::getRandomImage (juce::Image& image, UnsplashPhotoInfo& info, const ShouldCancel& shouldCancel)
{
    // A request is made only when the queue has run dry: a full batch of 30 serves 30 calls, the
    // failed ones included.
    if (queue.empty())
        if (const auto error = requestRandomPhotos (shouldCancel); error.isNotEmpty())
            return error;

    // An empty batch is the service's answer too, but there is nothing to hand out.
    if (queue.empty())
        return "No photos were found.";

    // Copied and removed before the download, so a photo whose picture fails is not tried again
    // and the next call moves on to another.
    const auto photo = queue.front();
    queue.pop_front();

    if (photo.rawImage.isEmpty())
        return "Bad image link";

    const auto picture = downloadImage (photo.rawImage, shouldCancel);
    if (! picture.isValid())
        return "Bad image data";

    // Both outputs are assigned only here, after every step that can fail.
    image = picture;
    info = photo;
    return {};
}

// The query parameter is left out when there is no query; with the query "drum" the address ends
// in "/photos/random?count=30&query=drum".
juce::URL UnsplashClient::makeRequestAddress() const
{
    auto address = juce::URL (settings.apiBaseAddress + "/photos/random").withParameter ("count", juce::String (photosPerRequest));
    if (query.isNotEmpty())
        address = address.withParameter ("query", query);
    return address;
}

juce::String UnsplashClient::requestRandomPhotos (const ShouldCancel& shouldCancel)
{
    // The queue stays empty on each failure path below, so the next getRandomImage() asks again.
    queue.clear();

    const auto address = makeRequestAddress();
    // Without a key the service answers every request with a refusal: none is sent.
    if (! isPhotoServiceSetUp (settings) || ! network::isAllowedAddress (address))
        return getPhotoServiceNotSetUpText();

    network::LimitedMemoryOutputStream answer ((size_t) maximumAnswerBytes);
    const juce::StringArray headers { "Accept-Version: v1", "Authorization: Client-ID " + settings.accessKey };
    const auto response = network::sendRequest (address, "GET", headers, {}, cancelFunction (shouldCancel), answer, makeOptions());
    // The pseudo code for an invalid response is left to the general failure test below; the
    // others get the connection message.
    if (response.isPseudoCode() && ! response.isInvalidResponse())
        return "Could not connect to server.";
    if (response.isFailure())
        return badResponse;

    // Parsed into a local queue first, so the member receives either the complete batch or
    // nothing.
    std::deque<UnsplashPhotoInfo> photos;
    if (const auto error = parseAnswer (answer.getData(), answer.getDataSize(), imageParameters, photos); error.isNotEmpty())
        return error;

    queue = std::move (photos);
    return {};
}

// All or nothing: one malformed record refuses the entire batch and leaves the caller's queue as
// it was. An empty array is a success with no photos.
juce::String UnsplashClient::parseAnswer (const void* data, size_t numBytes, const juce::StringPairArray& parameters,
                                          std::deque<UnsplashPhotoInfo>& photos)
{
    juce::String error;
    const auto answer = data::InputGuard::parseJson (data, numBytes, data::inputLimits::serverReply, error);
    // The pointer refers into the parsed answer, which must stay alive through the loop. It is
    // null when the top level is not an array, as with an error object.
    const auto* elements = answer.getArray();
    if (error.isNotEmpty() || elements == nullptr)
        return badResponse;

    std::deque<UnsplashPhotoInfo> parsed;
    for (const auto& element : *elements)
    {
        UnsplashPhotoInfo info;
        if (const auto failure = parsePhoto (element, info); failure.isNotEmpty())
            return failure;

        // The image parameters go on the picture and download addresses only; the two page links
        // stay as the service sent them.
        info.rawImage = withParameters (info.rawImage, parameters);
        info.downloadLocation = withParameters (info.downloadLocation, parameters);
        parsed.push_back (std::move (info));
    }

    photos = std::move (parsed);
    return {};
}

// Every field is required. A failure part-way leaves the record partly filled, so callers must
// discard it then, as parseAnswer() does.
juce::String UnsplashClient::parsePhoto (const juce::var& element, UnsplashPhotoInfo& info)
{
    info = {};

    const auto name = data::getNestedProperty (element, juce::String ("user.name"));
    if (! name.isString() || name.toString().isEmpty())
        return badResponse;
    info.photographerName = name.toString();

    // Pairs each JSON path with the member it fills, so that all four links pass the same test.
    const std::pair<const char*, juce::URL*> links[] { { "user.links.html", &info.photographerPage },
                                                        { "urls.raw", &info.rawImage },
                                                        { "links.download_location", &info.downloadLocation },
                                                        { "links.html", &info.photoPage } };
    for (const auto& [path, field] : links)
    {
        const auto value = data::getNestedProperty (element, juce::String (path));
        // This looks only at the form of the text. Whether the picture address may be contacted is
        // decided in downloadImage().
        if (! value.isString() || ! juce::URL::isProbablyAWebsiteURL (value.toString()))
            return badResponse;
        *field = juce::URL (value.toString());
    }

    return {};
}

// A refused address, a failed request and unreadable bytes all end in a null image, which
// getRandomImage() reports with a single message.
juce::Image UnsplashClient::downloadImage (const juce::URL& address, const ShouldCancel& shouldCancel)
{
    if (! network::isAllowedAddress (address))
        return {};

    juce::MemoryOutputStream bytes;
    const auto response = network::sendRequest (address, "GET", {}, {}, cancelFunction (shouldCancel), bytes, makeOptions());
    if (response.isFailure())
        return {};

    // The reader demands somewhere to put its reason; it is dropped here because the null image is
    // the whole answer.
    juce::String error;
    return data::readOutsideImage (bytes.getData(), bytes.getDataSize(), error);
}

// The source entry is left out when the application has no name, while the medium is set in either
// case.
juce::StringPairArray UnsplashClient::getAttributionParameters() const
{
    juce::StringPairArray parameters;
    if (applicationName.isNotEmpty())
        parameters.set ("utm_source", applicationName);
    parameters.set ("utm_medium", "referral");
    return parameters;
}

juce::URL UnsplashClient::getServiceLink() const
{
    return withParameters (juce::URL (settings.siteAddress), getAttributionParameters());
}
} // namespace model
