#include "FuzzTargets.h"

#include "data/OutsideImage.h"

namespace quarn_fuzz
{
// Pack thumbnails and downloaded photos, read as the browser reads them.
int outsideImage (const std::uint8_t* data, std::size_t size)
{
    juce::String error;
    const auto image = data::readOutsideImage (data, size, error);
    if (image.isValid() && (image.getWidth() > 2048 || image.getHeight() > 2048))
        __builtin_trap();
    return 0;
}
} // namespace quarn_fuzz
