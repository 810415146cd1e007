#include "data/OutsideImage.h"

#include "data/InputGuard.h"

#include <cstring>

namespace data
{
namespace
{
int readBigEndian16 (const juce::uint8* p) { return (p[0] << 8) | p[1]; }
int readLittleEndian16 (const juce::uint8* p) { return p[0] | (p[1] << 8); }

juce::int64 readBigEndian32 (const juce::uint8* p)
{
    return (juce::int64 (p[0]) << 24) | (juce::int64 (p[1]) << 16) | (juce::int64 (p[2]) << 8) | juce::int64 (p[3]);
}

bool isFrameMarker (int marker)
{
    // Start-of-frame markers; C4, C8 and CC share the range but are tables.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

/** The size a header claims, or false when the bytes are no image this program reads. */
bool readClaimedSize (const juce::uint8* bytes, size_t size, juce::int64& width, juce::int64& height)
{
    static constexpr juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    if (size >= 24 && std::memcmp (bytes, pngSignature, sizeof (pngSignature)) == 0 && std::memcmp (bytes + 12, "IHDR", 4) == 0)
    {
        width = readBigEndian32 (bytes + 16);
        height = readBigEndian32 (bytes + 20);
        return true;
    }

    if (size >= 10 && (std::memcmp (bytes, "GIF87a", 6) == 0 || std::memcmp (bytes, "GIF89a", 6) == 0))
    {
        width = readLittleEndian16 (bytes + 6);
        height = readLittleEndian16 (bytes + 8);
        return true;
    }

    if (size >= 4 && bytes[0] == 0xff && bytes[1] == 0xd8)
    {
        size_t pos = 2;
        while (pos + 4 <= size)
        {
            if (bytes[pos] != 0xff)
                return false;
            const int marker = bytes[pos + 1];
            if (marker == 0xff)
            {
                ++pos;
                continue;
            }
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            {
                pos += 2;
                continue;
            }
            if (marker == 0xd9 || marker == 0xda)
                return false;

            const auto length = static_cast<size_t> (readBigEndian16 (bytes + pos + 2));
            if (length < 2)
                return false;
            if (isFrameMarker (marker))
            {
                if (pos + 9 > size || length < 7)
                    return false;
                height = readBigEndian16 (bytes + pos + 5);
                width = readBigEndian16 (bytes + pos + 7);
                return true;
            }
            pos += 2 + length;
        }
    }
    return false;
}
} // namespace

juce::String checkImageBytes (const void* data, size_t numBytes, const ImageLimits& limits)
{
    if (data == nullptr || numBytes == 0)
        return "The image is empty";

    if (auto error = InputGuard::checkSize (numBytes, { limits.maxBytes, 1, 1 }); error.isNotEmpty())
        return error;

    juce::int64 width = 0, height = 0;
    if (! readClaimedSize (static_cast<const juce::uint8*> (data), numBytes, width, height))
        return "The image is not a PNG, JPEG or GIF file";

    if (width <= 0 || height <= 0)
        return "The image has no size";
    if (width > limits.maxSide || height > limits.maxSide)
        return "The image is larger than " + juce::String (limits.maxSide) + " x " + juce::String (limits.maxSide) + " pixels";
    return {};
}

juce::Image readOutsideImage (const void* data, size_t numBytes, juce::String& error, const ImageLimits& limits)
{
    error = checkImageBytes (data, numBytes, limits);
    if (error.isNotEmpty())
        return {};

    auto image = juce::ImageFileFormat::loadFrom (data, numBytes);
    // A file whose frames disagree with its header is judged by what it decoded to.
    if (! image.isValid())
        error = "The image could not be decoded";
    else if (image.getWidth() > limits.maxSide || image.getHeight() > limits.maxSide)
        error = "The image is larger than its header claims";

    return error.isEmpty() ? image : juce::Image();
}
} // namespace data
