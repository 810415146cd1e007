/*
 * Checks that image bytes from outside are decoded only when their header, size and content hold
 * up. Helpers encode small PNG and JPEG files with JUCE, damage them at chosen offsets or build
 * JPEG segments by hand; the results go to readOutsideImage, which decodes, or checkImageBytes,
 * which judges the bytes without returning an image. Both report a refusal as text. A progressive
 * JPEG with a chosen number of scans is written with libjpeg directly.
 */
#include "data/OutsideImage.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace
{
juce::MemoryBlock encode (juce::ImageFileFormat&& format, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics (image).fillAll (juce::Colours::teal);
    juce::MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

/** The bytes with a big-endian 32-bit number written at the offset. */
juce::MemoryBlock withBigEndian32 (juce::MemoryBlock bytes, size_t offset, juce::uint32 value)
{
    // The block was passed by value, so the caller's image stays intact. In a PNG, the width is at
    // offset 16 and the height at 20, after 8 bytes of signature, 4 of chunk length and 4 of chunk
    // type.
    auto* p = static_cast<juce::uint8*> (bytes.getData()) + offset;
    p[0] = juce::uint8 (value >> 24);
    p[1] = juce::uint8 (value >> 16);
    p[2] = juce::uint8 (value >> 8);
    p[3] = juce::uint8 (value);
    return bytes;
}

juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    // Appends the first byte in memory of each int, which is its value on a little-endian machine
    // for 0 to 255.
    for (auto v : values)
        block.append (&v, 1);
    return block;
}

/** The JPEG with its first Huffman table's code counts claiming more codes than the table
    holds, which the system's decoder reports through its error exit. */
juce::MemoryBlock withBogusHuffmanTable (juce::MemoryBlock jpeg)
{
    auto* p = static_cast<juce::uint8*> (jpeg.getData());
    // Starts behind the two-byte start marker. The bound keeps the 16 counts, at i + 5 to i + 20,
    // inside the block.
    for (size_t i = 2; i + 21 < jpeg.getSize(); ++i)
    {
        if (p[i] == 0xff && p[i + 1] == 0xc4)
        {
            // The counts follow the marker, a two-byte length and one byte naming the table.
            // Sixteen times 255 claims 4080 codes, while a table holds at most 256.
            for (size_t count = 0; count < 16; ++count)
                p[i + 5 + count] = 0xff;
            return jpeg;
        }
    }
    ADD_FAILURE() << "no Huffman table in the JPEG";
    return jpeg;
}

/** The bytes with every third one after the header flipped. */
juce::MemoryBlock scrambledAfterHeader (juce::MemoryBlock bytes)
{
    // A PNG's signature and header chunk end at byte 33, so its claimed size stays readable and
    // the damage lies in the chunks behind it.
    for (size_t i = 40; i < bytes.getSize(); i += 3)
        static_cast<juce::uint8*> (bytes.getData())[i] ^= 0x5a;
    return bytes;
}

/** A JPEG whose frame follows many application segments, each skipped by its length. */
juce::MemoryBlock jpegAfterNestedSegments()
{
    auto nested = bytesOf ({ 0xff, 0xd8 });
    // The length 4 counts its own two bytes, so with the marker a segment takes 6 bytes and the
    // frame starts at 2 + 2000 * 6.
    for (int i = 0; i < 2000; ++i)
        nested.append (bytesOf ({ 0xff, 0xe1, 0x00, 0x04, 0x00, 0x00 }).getData(), 6);
    // The frame claims 16 rows (0x0010) of 32 pixels (0x0020) in three components. Its length of
    // 17 plus the marker makes 19 bytes.
    nested.append (bytesOf ({ 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11,
                              0x01, 0x03, 0x11, 0x01 }).getData(), 19);
    nested.append (bytesOf ({ 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0xff, 0xd9 }).getData(), 16);
    return nested;
}
} // namespace

TEST (OutsideImage, DecodesOnlyImagesWithinTheLimitsTheirHeadersClaim)
{
    const auto png = encode (juce::PNGImageFormat(), 40, 30);
    const auto jpeg = encode (juce::JPEGImageFormat(), 40, 30);
    // GIF sizes are little-endian: 0x88 0x13 is 0x1388, a width of 5000, with a height of 1.
    const juce::uint8 gifHeader[] = { 'G', 'I', 'F', '8', '9', 'a', 0x88, 0x13, 0x01, 0x00, 0, 0, 0 };
    // Two mebibytes of uninitialised content, so this case rests on the length alone.
    juce::MemoryBlock big (2u << 20);
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool valid;
    };
    // The cases of 2049 pixels are one past the default side limit of 2048. The frame without a
    // scan is cut right behind its 19-byte frame header, so its size is readable but no scan
    // follows.
    const Case cases[] = {
        { "png", png, true },
        { "jpeg", jpeg, true },
        { "jpeg with a bogus Huffman table", withBogusHuffmanTable (jpeg), false },
        { "jpeg truncated in its header", juce::MemoryBlock (jpeg.getData(), 12), false },
        { "jpeg segment of length zero", bytesOf ({ 0xff, 0xd8, 0xff, 0xe0, 0x00, 0x00, 0xff, 0xd9 }), false },
        { "jpeg frame of no size", bytesOf ({ 0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x00, 0x00, 0x00 }), false },
        { "jpeg frame without a scan", juce::MemoryBlock (jpegAfterNestedSegments().getData(), 2 + 2000 * 6 + 19), false },
        { "gif, whose framework decoder is not safe on damaged files", juce::MemoryBlock ("GIF89a\x10\x00\x10\x00", 10), false },
        { "png claiming a huge width", withBigEndian32 (png, 16, 100000), false },
        { "png claiming no height", withBigEndian32 (png, 20, 0), false },
        { "jpeg wider than allowed", encode (juce::JPEGImageFormat(), 2049, 2), false },
        { "png taller than allowed", encode (juce::PNGImageFormat(), 1, 2049), false },
        { "gif claiming 5000 pixels", juce::MemoryBlock (gifHeader, sizeof (gifHeader)), false },
        { "over a megabyte", big, false },
        { "png truncated in its header", juce::MemoryBlock (png.getData(), 20), false },
        { "png truncated in its pixels", juce::MemoryBlock (png.getData(), png.getSize() - 20), false },
        { "png with scrambled chunks", scrambledAfterHeader (png), false },
        { "gif of no size", juce::MemoryBlock ("GIF89a\x00\x00\x10\x00", 10), false },
        { "empty", {}, false },
        { "text", juce::MemoryBlock ("<svg></svg>", 11), false },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        const auto image = data::readOutsideImage (c.bytes.getData(), c.bytes.getSize(), error);
        EXPECT_EQ (image.isValid(), c.valid) << c.name << ": " << error;
        EXPECT_EQ (error.isEmpty(), c.valid) << c.name;
        if (c.valid)
        {
            EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 40, 30)) << c.name;
        }
    }
}

TEST (OutsideImage, ChecksTheSizeAJpegClaimsBehindItsSegmentsAndAgainstTheLimits)
{
    juce::String error;
    // These bytes hold no tables or pixel data, yet they pass, because this check follows the
    // segments to the claimed size and a scan without decoding.
    EXPECT_TRUE (data::checkImageBytes (jpegAfterNestedSegments().getData(), jpegAfterNestedSegments().getSize()).isEmpty());

    const auto jpeg = encode (juce::JPEGImageFormat(), 300, 300);
    // The first limit is in bytes and the second in pixels per side: here 100 bytes are too few,
    // and below 299 is one less than the image's 300.
    EXPECT_TRUE (data::checkImageBytes (jpeg.getData(), jpeg.getSize(), { 100, 2048 }).contains ("larger than"));
    EXPECT_TRUE (data::checkImageBytes (jpeg.getData(), jpeg.getSize(), { size_t (1) << 20, 299 }).contains ("larger than"));
    EXPECT_FALSE (data::readOutsideImage (jpeg.getData(), jpeg.getSize(), error, { size_t (1) << 20, 299 }).isValid());
    EXPECT_EQ (data::readOutsideImage (jpeg.getData(), jpeg.getSize(), error).getBounds(), juce::Rectangle<int> (0, 0, 300, 300));
}

TEST (OutsideImage, DecodedJpegKeepsItsColours)
{
    const auto jpeg = encode (juce::JPEGImageFormat(), 16, 16);
    juce::String error;
    const auto image = data::readOutsideImage (jpeg.getData(), jpeg.getSize(), error);
    ASSERT_TRUE (image.isValid()) << error;
    const auto pixel = image.getPixelAt (8, 8);
    const auto teal = juce::Colours::teal;
    // JPEG is lossy, hence the tolerance of 6. Teal has no red but plenty of blue, so swapped
    // channels would fail.
    EXPECT_NEAR (pixel.getRed(), teal.getRed(), 6);
    EXPECT_NEAR (pixel.getGreen(), teal.getGreen(), 6);
    EXPECT_NEAR (pixel.getBlue(), teal.getBlue(), 6);
}

TEST (OutsideImage, SurvivesEveryTruncationAndDamagedByte)
{
    for (const auto& bytes : { encode (juce::PNGImageFormat(), 8, 8), encode (juce::JPEGImageFormat(), 8, 8) })
    {
        for (size_t length = 0; length < bytes.getSize(); ++length)
        {
            juce::String error;
            const auto image = data::readOutsideImage (bytes.getData(), length, error);
            // Damage does not always make an image undecodable, so a valid result is allowed here
            // as long as it keeps within the side limit.
            if (image.isValid())
            {
                EXPECT_LE (image.getWidth(), 2048);
            }
        }

        // The fixed seed repeats the same damage on each run: one byte at a random place per
        // round, in a fresh copy.
        juce::Random random (7);
        for (int round = 0; round < 1000; ++round)
        {
            auto damaged = bytes;
            const auto at = static_cast<size_t> (random.nextInt (static_cast<int> (damaged.getSize())));
            static_cast<juce::uint8*> (damaged.getData())[at] = static_cast<juce::uint8> (random.nextInt (256));
            juce::String error;
            const auto image = data::readOutsideImage (damaged.getData(), damaged.getSize(), error);
            if (image.isValid())
            {
                EXPECT_LE (image.getWidth(), 2048);
                EXPECT_LE (image.getHeight(), 2048);
            }
        }
    }
}

namespace
{
/** A grey progressive JPEG: the DC scan, then one scan per AC coefficient for its high bits
    and, with refinement, one more per coefficient for its last bit (127 scans); or, without
    it, the encoder's own short progression. */
juce::MemoryBlock progressiveJpeg (int side, bool manyScans)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    // The error handler must be in place before jpeg_create_compress, which already reports
    // through it.
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the output itself and leaves it to the caller to free.
    jpeg_mem_dest (&info, &buffer, &size);
    info.image_width = (JDIMENSION) side;
    info.image_height = (JDIMENSION) side;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // Derives its defaults from the input colour space, so that has to be set first.
    jpeg_set_defaults (&info);

    std::vector<jpeg_scan_info> scans;
    // start and end give the band of coefficients; low is the number of low bits left out, and
    // high is the low of the previous scan of that band, or 0 for a first scan.
    const auto scan = [&scans] (int start, int end, int high, int low)
    {
        jpeg_scan_info s {};
        s.comps_in_scan = 1;
        s.component_index[0] = 0;
        s.Ss = start;
        s.Se = end;
        s.Ah = high;
        s.Al = low;
        scans.push_back (s);
    };
    if (manyScans)
    {
        scan (0, 0, 0, 0);
        // Sends the 63 AC coefficients without their last bit; the loop after it supplies that
        // bit. With the DC scan this makes 1 + 63 + 63 = 127.
        for (int k = 1; k < 64; ++k)
            scan (k, k, 0, 1);
        for (int k = 1; k < 64; ++k)
            scan (k, k, 1, 0);
        // libjpeg keeps only this pointer, so scans must neither grow nor go away before the
        // compression is done.
        info.scan_info = scans.data();
        info.num_scans = (int) scans.size();
    }
    else
    {
        jpeg_simple_progression (&info);
    }

    jpeg_start_compress (&info, TRUE);
    std::vector<JSAMPLE> row ((size_t) side);
    while (info.next_scanline < info.image_height)
    {
        for (int x = 0; x < side; ++x)
            row[(size_t) x] = (JSAMPLE) ((x * 7 + (int) info.next_scanline * 3) & 0xff);
        JSAMPROW rows[] { row.data() };
        jpeg_write_scanlines (&info, rows, 1);
    }
    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);

    // buffer and size are final only after jpeg_finish_compress. The block takes its own copy, so
    // the original can be freed with std::free, as libjpeg allocated it with malloc.
    juce::MemoryBlock bytes (buffer, size);
    std::free (buffer);
    return bytes;
}
} // namespace

TEST (OutsideImage, AProgressiveJpegOfTooManyScansIsRefused)
{
    juce::String error;
    const auto few = progressiveJpeg (64, false);
    EXPECT_EQ (data::readOutsideImage (few.getData(), few.getSize(), error).getBounds(), juce::Rectangle<int> (0, 0, 64, 64)) << error;

    // Refused by the default scan limit alone: the same bytes decode below once 200 scans are
    // allowed.
    const auto many = progressiveJpeg (64, true);
    EXPECT_FALSE (data::readOutsideImage (many.getData(), many.getSize(), error).isValid());
    EXPECT_FALSE (error.isEmpty());

    data::ImageLimits generous;
    generous.maxJpegScans = 200;
    EXPECT_TRUE (data::readOutsideImage (many.getData(), many.getSize(), error, generous).isValid()) << error;
}
