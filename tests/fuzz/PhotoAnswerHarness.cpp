#include "FuzzTargets.h"

#include "model/content/UnsplashClient.h"

namespace quarn_fuzz
{
// The photo service's answer, read as the pack form's client reads it.
int photoAnswer (const std::uint8_t* data, std::size_t size)
{
    juce::StringPairArray parameters;
    parameters.set ("w", "200");
    std::deque<model::UnsplashPhotoInfo> photos;
    if (model::UnsplashClient::parseAnswer (data, size, parameters, photos).isEmpty())
        for (const auto& photo : photos)
            if (photo.photographerName.isEmpty())
                __builtin_trap();
    return 0;
}
} // namespace quarn_fuzz
