#include "FuzzTargets.h"

#include "view/store/ExpansionMetadataView.h"

#include <cstdlib>

namespace quarn_fuzz
{
// The bytes as a store thumbnail inside an expansion's metadata, decoded as the store's tiles do.
int storeThumbnail (const std::uint8_t* data, std::size_t size)
{
    juce::ValueTree metadata ("metadata"), images ("images");
    images.appendChild (juce::ValueTree ("image").setProperty ("key", "thumbnail", nullptr)
                                                 .setProperty ("data", juce::MemoryBlock (data, size), nullptr),
                        nullptr);
    metadata.appendChild (images, nullptr);
    const auto image = view::getExpansionImage (metadata, "thumbnail");
    // A decoded picture past the limit means the header check let a larger one through.
    if (image.isValid() && (image.getWidth() > view::maxThumbnailSide || image.getHeight() > view::maxThumbnailSide))
        std::abort();
    return 0;
}
} // namespace quarn_fuzz
