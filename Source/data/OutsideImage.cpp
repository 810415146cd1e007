#include "data/OutsideImage.h"

#include "data/ImageBytesGuard.h"
#include "data/InputGuard.h"

#include <array>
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

juce::uint32 crc32 (const juce::uint8* bytes, size_t size)
{
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};
        for (juce::uint32 n = 0; n < 256; ++n)
        {
            auto c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    juce::uint32 c = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ bytes[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

/** The system's PNG library ends the program on a damaged file (its error jump does not
    reach the framework's handler), so a PNG is decoded only once every chunk, the header's
    fields and the whole compressed picture have been checked here. */
juce::String checkPngStructure (const juce::uint8* bytes, size_t size)
{
    size_t pos = 8;
    bool seenHeader = false, seenPalette = false, seenEnd = false, idatEnded = false;
    int width = 0, height = 0, bitDepth = 0, colourType = 0;
    juce::MemoryBlock compressed;
    while (pos + 12 <= size && ! seenEnd)
    {
        const auto length = static_cast<size_t> (readBigEndian32 (bytes + pos));
        if (length > size - pos - 12)
            return "The PNG image is truncated";
        const auto* type = bytes + pos + 4;
        const auto* body = bytes + pos + 8;
        if (crc32 (type, length + 4) != static_cast<juce::uint32> (readBigEndian32 (body + length)))
            return "The PNG image is damaged";

        if (! seenHeader)
        {
            if (std::memcmp (type, "IHDR", 4) != 0 || length != 13)
                return "The PNG image has no header";
            seenHeader = true;
            width = static_cast<int> (readBigEndian32 (body));
            height = static_cast<int> (readBigEndian32 (body + 4));
            bitDepth = body[8];
            colourType = body[9];
            const bool depthFits = (colourType == 0 && (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16))
                                   || (colourType == 3 && (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8))
                                   || ((colourType == 2 || colourType == 4 || colourType == 6) && (bitDepth == 8 || bitDepth == 16));
            if (! depthFits || body[10] != 0 || body[11] != 0)
                return "The PNG image has an unknown pixel format";
            if (body[12] != 0)
                return "Interlaced PNG images are not read";
        }
        else if (std::memcmp (type, "IHDR", 4) == 0)
        {
            // The system's library fails on a second header (found by fuzzing).
            return "The PNG image is damaged";
        }
        else if (std::memcmp (type, "PLTE", 4) == 0)
        {
            if (seenPalette || ! compressed.isEmpty())
                return "The PNG image is damaged";
            seenPalette = true;
        }
        else if (std::memcmp (type, "IDAT", 4) == 0)
        {
            if (! compressed.isEmpty() && idatEnded)
                return "The PNG image is damaged";
            compressed.append (body, length);
        }
        else if (std::memcmp (type, "IEND", 4) == 0)
        {
            seenEnd = true;
        }
        if (! compressed.isEmpty() && std::memcmp (type, "IDAT", 4) != 0)
            idatEnded = true;
        pos += 12 + length;
    }

    if (! seenEnd || compressed.isEmpty() || (colourType == 3 && ! seenPalette) || width <= 0 || height <= 0)
        return "The PNG image is incomplete";

    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const auto rowBytes = (static_cast<size_t> (width) * static_cast<size_t> (channels) * static_cast<size_t> (bitDepth) + 7) / 8;
    const auto expected = static_cast<size_t> (height) * (rowBytes + 1);

    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::HeapBlock<juce::uint8> pixels (expected + 1);
    size_t got = 0;
    while (got <= expected)
    {
        const auto n = inflater.read (pixels.get() + got, static_cast<int> (juce::jmin<size_t> (expected + 1 - got, 1 << 16)));
        if (n <= 0)
            break;
        got += static_cast<size_t> (n);
    }
    if (got != expected)
        return "The PNG image's pixels are damaged";
    for (size_t row = 0; row < static_cast<size_t> (height); ++row)
        if (pixels[row * (rowBytes + 1)] > 4)
            return "The PNG image's pixels are damaged";
    return {};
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

    // The system's JPEG and GIF decoders, like its PNG one, end the program on a damaged file;
    // only PNG is checked deeply enough here to be handed over.
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (bytes[0] != 0x89)
        return "Only PNG images are read from outside";
    return checkPngStructure (bytes, numBytes);
}

juce::Image readOutsideImage (const void* data, size_t numBytes, juce::String& error, const ImageLimits& limits)
{
    error = checkImageBytes (data, numBytes, limits);
    if (error.isNotEmpty())
        return {};

    // Decoded by the PNG reader that keeps the system library's errors to itself: no check of
    // the chunks here can foresee every case on which the library gives up.
    auto image = decodeCheckedImage (data, numBytes, limits.maxBytes, limits.maxSide);
    // A file whose frames disagree with its header is judged by what it decoded to.
    if (! image.isValid())
        error = "The image could not be decoded";
    else if (image.getWidth() > limits.maxSide || image.getHeight() > limits.maxSide)
        error = "The image is larger than its header claims";

    return error.isEmpty() ? image : juce::Image();
}
} // namespace data
