#include "data/OutsideImage.h"

#include "data/InputGuard.h"

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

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

/** The size of a JPEG's one frame, taken only with sane fields and a scan after it. */
bool findJpegSize (const juce::uint8* bytes, size_t numBytes, juce::int64& width, juce::int64& height)
{
    size_t i = 2;
    bool foundFrame = false;
    while (i + 1 < numBytes)
    {
        if (bytes[i] != 0xff)
            return false;
        while (i + 1 < numBytes && bytes[i + 1] == 0xff)
            ++i;
        if (i + 1 >= numBytes)
            return false;

        const int marker = bytes[i + 1];
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
        {
            i += 2;
            continue;
        }
        if (i + 4 > numBytes)
            return false;

        if (isFrameMarker (marker))
        {
            if (i + 10 > numBytes)
                return false;
            // Decoders divide by the components' sampling factors (found by fuzzing): a frame
            // header is taken only with sane fields for every component.
            const auto precision = bytes[i + 4];
            const auto components = static_cast<size_t> (bytes[i + 9]);
            if ((precision != 8 && precision != 12) || components < 1 || components > 4
                || static_cast<size_t> (readBigEndian16 (bytes + i + 2)) != 8 + 3 * components || i + 10 + 3 * components > numBytes)
                return false;
            for (size_t c = 0; c < components; ++c)
            {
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

        const auto length = static_cast<size_t> (readBigEndian16 (bytes + i + 2));
        if (length < 2)
            return false;
        i += 2 + length;
    }
    // Without its scan a decoder goes on with a half-read header.
    return false;
}

bool isPng (const juce::uint8* bytes, size_t size)
{
    static constexpr juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    return size >= 24 && std::memcmp (bytes, pngSignature, sizeof (pngSignature)) == 0 && std::memcmp (bytes + 12, "IHDR", 4) == 0;
}

bool isGif (const juce::uint8* bytes, size_t size)
{
    return size >= 10 && (std::memcmp (bytes, "GIF87a", 6) == 0 || std::memcmp (bytes, "GIF89a", 6) == 0);
}

bool isJpeg (const juce::uint8* bytes, size_t size) { return size >= 4 && bytes[0] == 0xff && bytes[1] == 0xd8; }

/** The size a header claims, or false when the bytes are no image this program reads. */
bool readClaimedSize (const juce::uint8* bytes, size_t size, juce::int64& width, juce::int64& height)
{
    if (isPng (bytes, size))
    {
        width = readBigEndian32 (bytes + 16);
        height = readBigEndian32 (bytes + 20);
        return true;
    }
    if (isGif (bytes, size))
    {
        width = readLittleEndian16 (bytes + 6);
        height = readLittleEndian16 (bytes + 8);
        return true;
    }
    return isJpeg (bytes, size) && findJpegSize (bytes, size, width, height);
}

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

    juce::Image image (juce::Image::ARGB, static_cast<int> (png.width), static_cast<int> (png.height), false);
    const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
    const auto* in = pixels.data();
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x, in += 4)
            out.setPixelColour (x, y, juce::Colour (in[2], in[1], in[0], in[3]));
    return image;
}

/** libjpeg's own error handler ends the program, and the framework's loader lets it jump
    through its frames; ours jumps back into readJpeg only. Everything that lives across the
    jump is a member here, owned by the caller, so the jump skips no destructor. */
struct JpegReader
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    jpeg_progress_mgr progress {};
    int maxScans = 0;
    std::jmp_buf jump {};
    bool created = false;
    std::vector<JSAMPLE> pixels;
    int width = 0, height = 0;
};

[[noreturn]] void jumpOnJpegError (j_common_ptr info)
{
    std::longjmp (static_cast<JpegReader*> (info->client_data)->jump, 1);
}

// Warnings about damaged data go nowhere: the picture decodes as far as it can.
void dropJpegMessage (j_common_ptr) {}

/** A progressive JPEG may hold any number of scans, and each one costs a pass over the whole
    picture: a small file of thousands of scans decodes for minutes. The decoder reports each
    scan it takes in; past the bound the decode ends as an error. */
void boundJpegScans (j_common_ptr common)
{
    auto* reader = static_cast<JpegReader*> (common->client_data);
    if (common->is_decompressor && reinterpret_cast<j_decompress_ptr> (common)->input_scan_number > reader->maxScans)
        std::longjmp (reader->jump, 1);
}

bool readJpeg (JpegReader& reader, const void* data, size_t numBytes, int maxSide)
{
    if (setjmp (reader.jump) != 0)
        return false;

    jpeg_create_decompress (&reader.info);
    reader.created = true;
    reader.info.client_data = &reader;
    jpeg_mem_src (&reader.info, static_cast<const unsigned char*> (data), static_cast<unsigned long> (numBytes));
    if (jpeg_read_header (&reader.info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (reader.info.image_width < 1 || reader.info.image_height < 1
        || reader.info.image_width > static_cast<JDIMENSION> (maxSide) || reader.info.image_height > static_cast<JDIMENSION> (maxSide))
        return false;

    reader.info.out_color_space = JCS_RGB;
    reader.progress.progress_monitor = boundJpegScans;
    reader.info.progress = &reader.progress;
    jpeg_start_decompress (&reader.info);
    if (reader.info.output_components != 3)
        return false;

    reader.width = static_cast<int> (reader.info.output_width);
    reader.height = static_cast<int> (reader.info.output_height);
    const auto stride = static_cast<size_t> (reader.width) * 3;
    reader.pixels.resize (stride * static_cast<size_t> (reader.height));
    while (reader.info.output_scanline < reader.info.output_height)
    {
        JSAMPROW row = reader.pixels.data() + stride * reader.info.output_scanline;
        if (jpeg_read_scanlines (&reader.info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress (&reader.info);
    return true;
}

juce::Image decodeJpeg (const void* data, size_t numBytes, int maxSide, int maxScans)
{
    JpegReader reader;
    reader.maxScans = maxScans;
    reader.info.err = jpeg_std_error (&reader.errors);
    reader.errors.error_exit = jumpOnJpegError;
    reader.errors.output_message = dropJpegMessage;
    // client_data is read by the error handler before jpeg_create_decompress could set it.
    reader.info.client_data = &reader;

    const auto read = readJpeg (reader, data, numBytes, maxSide);
    if (reader.created)
        jpeg_destroy_decompress (&reader.info);
    if (! read)
        return {};

    juce::Image image (juce::Image::RGB, reader.width, reader.height, false);
    const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
    const auto* in = reader.pixels.data();
    for (int y = 0; y < reader.height; ++y)
        for (int x = 0; x < reader.width; ++x, in += 3)
            out.setPixelColour (x, y, juce::Colour (in[0], in[1], in[2]));
    return image;
}
} // namespace

juce::String checkImageBytes (const void* data, size_t numBytes, const ImageLimits& limits)
{
    if (data == nullptr || numBytes == 0)
        return "The image is empty";

    if (auto error = InputGuard::checkSize (numBytes, { limits.maxBytes, 1, 1 }); error.isNotEmpty())
        return error;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    juce::int64 width = 0, height = 0;
    if (! readClaimedSize (bytes, numBytes, width, height))
        return isJpeg (bytes, numBytes) ? "The JPEG image has no readable size" : "The image is not a PNG, JPEG or GIF file";

    if (width <= 0 || height <= 0)
        return "The image has no size";
    if (width > limits.maxSide || height > limits.maxSide)
        return "The image is larger than " + juce::String (limits.maxSide) + " x " + juce::String (limits.maxSide) + " pixels";

    // The framework's GIF decoder indexes its code table with codes read from the file
    // (found by fuzzing), and no other is at hand.
    if (isGif (bytes, numBytes))
        return "GIF images are not read from outside";
    if (isJpeg (bytes, numBytes))
        return {};
    return checkPngStructure (bytes, numBytes);
}

juce::Image readOutsideImage (const void* data, size_t numBytes, juce::String& error, const ImageLimits& limits)
{
    error = checkImageBytes (data, numBytes, limits);
    if (error.isNotEmpty())
        return {};

    // Both decoders keep their libraries' errors to themselves: no check of the bytes here
    // can foresee every case on which a library gives up.
    const auto* bytes = static_cast<const juce::uint8*> (data);
    auto image = isJpeg (bytes, numBytes) ? decodeJpeg (data, numBytes, limits.maxSide, limits.maxJpegScans) : decodePng (data, numBytes);
    // A file whose frames disagree with its header is judged by what it decoded to.
    if (! image.isValid())
        error = "The image could not be decoded";
    else if (image.getWidth() > limits.maxSide || image.getHeight() > limits.maxSide)
        error = "The image is larger than its header claims";

    return error.isEmpty() ? image : juce::Image();
}
} // namespace data
