#pragma once

#include <juce_graphics/juce_graphics.h>

#include <deque>
#include <functional>
#include <vector>

namespace model
{
/** Where the photo service lives and the key that identifies this program to it. The
    program's own settings start at the service's public addresses and without a key, which
    each user gets from the service and sets. The key is a secret: it travels in a header,
    never in an address, a log or a message. */
struct PhotoServiceSettings
{
    /** The API root, scheme and host without a trailing slash. */
    juce::String apiBaseAddress;
    /** The service's public home page, target of the credit link. */
    juce::String siteAddress;
    juce::String accessKey;
};

/** The environment variables that set the photo service up, one per setting. */
inline constexpr const char* photoServiceAddressVariable = "QUARN_PHOTO_SERVICE_ADDRESS";
inline constexpr const char* photoServiceSiteVariable = "QUARN_PHOTO_SERVICE_SITE";
inline constexpr const char* photoServiceAccessKeyVariable = "QUARN_PHOTO_SERVICE_ACCESS_KEY";

/** Any thread. */
void setPhotoServiceSettings (const PhotoServiceSettings& settings);
PhotoServiceSettings getPhotoServiceSettings();

/** The settings given, with each one the environment names in its place. */
PhotoServiceSettings withPhotoServiceSettingsFromEnvironment (PhotoServiceSettings settings);

/** One photo-service setting as the settings page shows it, with where its value comes from.
    The access key itself is never shown: only whether there is one. */
struct PhotoServiceSettingShown
{
    juce::String title, value, origin;
};

/** The settings in force, in the order address, site, access key. Any thread. */
std::vector<PhotoServiceSettingShown> describePhotoServiceSettings();

/** Whether photos can be asked for: an address requests may go to, and a key. */
bool isPhotoServiceSetUp (const PhotoServiceSettings& settings);

/** The client's answer while the service is not set up: where the user sets it up. */
juce::String getPhotoServiceNotSetUpText();

/** The record of one random photo. */
struct UnsplashPhotoInfo
{
    juce::String photographerName;
    juce::URL photographerPage;
    juce::URL rawImage;
    juce::URL downloadLocation;
    juce::URL photoPage;
};

/** Random thumbnail pictures from the photo service: asks for a batch of photos, queues them
    and hands out one at a time with its picture downloaded as a small crop. Blocking: the
    pack form's model calls it from a job, never from two threads at once. */
class UnsplashClient
{
public:
    using ShouldCancel = std::function<bool()>;

    UnsplashClient (const PhotoServiceSettings& settings, const juce::String& applicationName,
                    const juce::StringPairArray& imageParameters, const juce::String& query);

    /** Empty on success, with the picture and the record set; else the reason, both untouched.
        A photo is consumed even when its picture fails. */
    juce::String getRandomImage (juce::Image& image, UnsplashPhotoInfo& info, const ShouldCancel& shouldCancel = {});

    /** Reads the service's answer (outside bytes) into records; empty on success. */
    static juce::String parseAnswer (const void* data, size_t numBytes, const juce::StringPairArray& imageParameters,
                                     std::deque<UnsplashPhotoInfo>& photos);
    static juce::String parsePhoto (const juce::var& element, UnsplashPhotoInfo& info);

    /** A checked PNG within the outside-image limits, fetched over https only; else null. */
    static juce::Image downloadImage (const juce::URL& address, const ShouldCancel& shouldCancel = {});

    juce::StringPairArray getAttributionParameters() const;
    juce::URL getServiceLink() const;

    /** The request address without the key, which goes in a header. */
    juce::URL makeRequestAddress() const;
    size_t getNumQueuedPhotos() const noexcept { return queue.size(); }

    static constexpr int photosPerRequest = 30;
    static constexpr juce::int64 maximumAnswerBytes = juce::int64 (5) << 20;
    static constexpr int requestDeadlineMilliseconds = 20000;

private:
    juce::String requestRandomPhotos (const ShouldCancel& shouldCancel);

    PhotoServiceSettings settings;
    juce::String applicationName;
    juce::StringPairArray imageParameters;
    juce::String query;
    std::deque<UnsplashPhotoInfo> queue;
};
} // namespace model
