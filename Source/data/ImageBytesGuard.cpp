/*
 * Checks the bytes of a picture before they reach a decoder, then decodes those that pass.
 * checkImageBytes reads the size from the PNG, GIF or JPEG header without decoding pixels, and
 * returns an empty string to accept or a message to refuse. decodeCheckedImage runs that check
 * first and then chooses by the first byte: PNG goes to libpng, JPEG to the framework, and GIF
 * gives a null image although it can pass the check.
 */
#include "ImageBytesGuard.h"

#include <cstring>
#include <png.h>
#include <vector>

namespace data
{
namespace
{
int readBigEndian16 (const juce::uint8* p) { return (p[0] << 8) | p[1]; }

bool findJpegSize (const juce::uint8* bytes, size_t numBytes, int& width, int& height)
{
    // Starts after the two bytes of the start marker, which the caller has already matched.
    size_t i = 2;
    bool foundFrame = false;
    while (i + 1 < numBytes)
    {
        if (bytes[i] != 0xff)
            return false;
        // A marker may be preceded by extra 0xff fill bytes; this stops on the last of them, so
        // that bytes[i + 1] is the marker code.
        while (i + 1 < numBytes && bytes[i + 1] == 0xff)
            ++i;
        if (i + 1 >= numBytes)
            return false;

        const auto marker = bytes[i + 1];
        // These markers have no length field, so only their two bytes are stepped over.
        const bool standalone = marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8);
        if (standalone)
        {
            i += 2;
            continue;
        }
        if (i + 4 > numBytes)
            return false;

        // The three codes left out lie in the frame header range but mark other segments, such as
        // Huffman tables (0xc4).
        const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame)
        {
            if (i + 10 > numBytes)
                return false;
            // The system's decoder divides by the components' sampling factors (found by
            // fuzzing): a frame header is taken only with sane fields for every component.
            const auto precision = bytes[i + 4];
            // The segment length must fit the component count exactly: 8 bytes of fixed fields
            // plus 3 for each component, so 17 for three components.
            const auto components = static_cast<size_t> (bytes[i + 9]);
            if ((precision != 8 && precision != 12) || components < 1 || components > 4
                || static_cast<size_t> (readBigEndian16 (bytes + i + 2)) != 8 + 3 * components || i + 10 + 3 * components > numBytes)
                return false;
            for (size_t c = 0; c < components; ++c)
            {
                // One byte holds both factors: 0x21 means 2 horizontally and 1 vertically.
                const auto sampling = bytes[i + 10 + 3 * c + 1];
                const auto horizontal = sampling >> 4, vertical = sampling & 0x0f;
                if (horizontal < 1 || horizontal > 4 || vertical < 1 || vertical > 4)
                    return false;
            }
            // A second frame header would replace the first one's checked fields.
            if (foundFrame)
                return false;
            foundFrame = true;
            height = readBigEndian16 (bytes + i + 5);
            width = readBigEndian16 (bytes + i + 7);
        }
        else if (marker == 0xda)
        {
            return foundFrame;
        }

        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // is followed by one at 20. A length below 2 could not even cover itself.
        const auto length = (size_t) readBigEndian16 (bytes + i + 2);
        if (length < 2)
            return false;
        i += 2 + length;
    }
    // Without its scan the system's decoder goes on with a half-read header.
    return false;
}
} // namespace

juce::String checkImageBytes (const void* data, size_t numBytes, size_t maxBytes, int maxSide)
{
    if (numBytes > maxBytes)
        return "The picture is larger than " + juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (maxBytes)) + ".";
    if (data == nullptr)
        return "The picture is empty.";

    const auto* bytes = static_cast<const juce::uint8*> (data);
    int width = 0, height = 0;
    static constexpr juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

    // The 24 bytes are the signature (8), the chunk's length and type (4 each), then width and
    // height (4 each).
    if (numBytes >= 24 && std::memcmp (bytes, pngSignature, sizeof (pngSignature)) == 0
        && std::memcmp (bytes + 12, "IHDR", 4) == 0)
    {
        const auto readBigEndian32 = [] (const juce::uint8* p)
        { return (juce::uint32 (p[0]) << 24) | (juce::uint32 (p[1]) << 16) | (juce::uint32 (p[2]) << 8) | p[3]; };
        const auto w = readBigEndian32 (bytes + 16), h = readBigEndian32 (bytes + 20);
        // Limited before the cast, as a large unsigned value could turn negative in an int. With
        // maxSide 4096, a width of 0x80000000 becomes 4097 and is refused below.
        width = w > (juce::uint32) maxSide ? maxSide + 1 : (int) w;
        height = h > (juce::uint32) maxSide ? maxSide + 1 : (int) h;
    }
    else if (numBytes >= 10 && (std::memcmp (bytes, "GIF87a", 6) == 0 || std::memcmp (bytes, "GIF89a", 6) == 0))
    {
        // GIF stores its sizes low byte first, unlike PNG and JPEG.
        width = bytes[6] | (bytes[7] << 8);
        height = bytes[8] | (bytes[9] << 8);
    }
    else if (numBytes >= 4 && bytes[0] == 0xff && bytes[1] == 0xd8)
    {
        if (! findJpegSize (bytes, numBytes, width, height))
            return "The picture has no readable size.";
    }
    else
    {
        return "The picture is not a PNG, JPEG or GIF.";
    }

    if (width < 1 || height < 1)
        return "The picture has no size.";
    if (width > maxSide || height > maxSide)
        return "The picture is larger than " + juce::String (maxSide) + " by " + juce::String (maxSide) + " pixels.";
    return {};
}

namespace
{
juce::Image decodePng (const void* data, size_t numBytes)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory (&png, data, numBytes) == 0)
        return {};

    png.format = PNG_FORMAT_BGRA;
    std::vector<png_byte> pixels (PNG_IMAGE_SIZE (png));
    if (png_image_finish_read (&png, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        png_image_free (&png);
        return {};
    }

    // The image is not cleared, because the loop below writes every pixel.
    juce::Image image (juce::Image::ARGB, (int) png.width, (int) png.height, false);
    const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
    // libpng delivers blue, green, red, alpha, so in[2] is red. setPixelColour premultiplies the
    // colour, as an ARGB image expects.
    const auto* in = pixels.data();
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x, in += 4)
            out.setPixelColour (x, y, juce::Colour (in[2], in[1], in[0], in[3]));
    return image;
}
} // namespace

juce::Image decodeCheckedImage (const void* data, size_t numBytes, size_t maxBytes, int maxSide)
{
    if (checkImageBytes (data, numBytes, maxBytes, maxSide).isNotEmpty())
        return {};
    const auto* bytes = static_cast<const juce::uint8*> (data);
    // A passed check means data is not null and holds several bytes, so the first can be read.
    if (bytes[0] == 0x89)
        return decodePng (data, numBytes);
    // The framework's GIF decoder indexes its code table with codes read from the file
    // (found by fuzzing): a GIF thumbnail is left undrawn rather than decoded by it.
    if (bytes[0] == 'G')
        return {};
    return juce::ImageFileFormat::loadFrom (data, numBytes);
}
} // namespace data
