/*
 * Checks the guard that inspects encoded picture bytes before they are decoded. Real pictures are
 * encoded in memory, then cut, altered or replaced by hand-written headers. checkImageBytes
 * returns an empty string for acceptance and a message otherwise, given a limit on the byte count
 * and one on the side length. decodeCheckedImage takes the same limits and returns an invalid
 * image when the data cannot be used.
 */
#include "data/ImageBytesGuard.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock encoded (juce::ImageFileFormat& format, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Copies the first byte in memory of each int, which holds the value on little-endian machines, so
// values must lie in 0 to 255.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
        block.append (&v, 1);
    return block;
}

TEST (ImageBytesGuard, AcceptsSmallPicturesAndRefusesDamagedOrOversizedOnes)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    juce::GIFImageFormat gif;
    juce::ignoreUnused (gif);

    const auto goodPng = encoded (png, 40, 30);
    const auto goodJpeg = encoded (jpeg, 300, 300);
    auto claimedHuge = goodPng;
    // A PNG stores its width big-endian in bytes 16 to 19. Changing byte 17 turns 40 into 8323112,
    // far above the limit of 2048.
    static_cast<juce::uint8*> (claimedHuge.getData())[17] = 0x7f; // width 0x007f0028

    // A JPEG whose frame follows many application segments, each skipped by its length.
    juce::MemoryBlock nested = bytes ({ 0xff, 0xd8 });
    // A segment's length counts its own two bytes, so 4 means two bytes of payload and six in all
    // with the marker.
    for (int i = 0; i < 2000; ++i)
        nested.append (bytes ({ 0xff, 0xe1, 0x00, 0x04, 0x00, 0x00 }).getData(), 6);
    // The frame header gives height 16 and width 32, both within the limit.
    nested.append (bytes ({ 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20,
                            0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01 }).getData(), 19);
    nested.append (bytes ({ 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0xff, 0xd9 }).getData(), 16);

    // The PNG cut at 20 bytes ends after the width and before the height. A segment length of zero
    // is invalid, as it cannot even cover the length field, and skipping by it would make no
    // progress.
    const struct { const char* name; juce::MemoryBlock data; bool accepted; } cases[] = {
        { "a PNG", goodPng, true },
        { "a JPEG", goodJpeg, true },
        { "a GIF header", juce::MemoryBlock ("GIF89a\x10\x00\x10\x00", 10), true },
        { "a JPEG after nested segments", nested, true },
        { "a PNG claiming a huge width", claimedHuge, false },
        { "a truncated PNG header", juce::MemoryBlock (goodPng.getData(), 20), false },
        { "a truncated JPEG", juce::MemoryBlock (goodJpeg.getData(), 12), false },
        { "a JPEG segment of length zero", bytes ({ 0xff, 0xd8, 0xff, 0xe0, 0x00, 0x00, 0xff, 0xd9 }), false },
        { "a JPEG frame of no size", bytes ({ 0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x00, 0x00, 0x00 }), false },
        { "a GIF of no size", juce::MemoryBlock ("GIF89a\x00\x00\x10\x00", 10), false },
        { "text", juce::MemoryBlock ("not a picture", 13), false },
        { "nothing", juce::MemoryBlock(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.accepted, data::checkImageBytes (c.data.getData(), c.data.getSize(), size_t (1) << 20, 2048).isEmpty())
            << c.name;

    // The same JPEG passes above, so each of these two calls fails on one tightened limit: 100
    // bytes, then a side of 299 against 300 pixels.
    EXPECT_TRUE (data::checkImageBytes (goodJpeg.getData(), goodJpeg.getSize(), 100, 2048).contains ("larger than"));
    EXPECT_FALSE (data::checkImageBytes (goodJpeg.getData(), goodJpeg.getSize(), size_t (1) << 20, 299).isEmpty());
}

TEST (ImageBytesGuard, DamagedPicturesDecodeToNothing)
{
    juce::PNGImageFormat png;
    const auto good = encoded (png, 40, 30);
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 40, 30), data::decodeCheckedImage (good.getData(), good.getSize(), 1 << 20, 2048).getBounds());

    // Width and height end at byte 23 and survive, but the cut falls inside the header chunk's
    // checksum.
    const juce::MemoryBlock truncated (good.getData(), 30);
    juce::MemoryBlock corruptedBytes = good;
    // Starting at 40 leaves the 33 bytes of signature and header chunk intact, so the damage lies
    // in what follows.
    for (size_t i = 40; i < corruptedBytes.getSize(); i += 3)
        static_cast<juce::uint8*> (corruptedBytes.getData())[i] ^= 0x5a;
    // The const reference gives both pointers in the list below the same type, which the loop
    // needs to deduce its element type.
    const juce::MemoryBlock& corrupted = corruptedBytes;
    for (const juce::MemoryBlock* block : { &truncated, &corrupted })
        EXPECT_FALSE (data::decodeCheckedImage (block->getData(), block->getSize(), 1 << 20, 2048).isValid());

    // A damaged JPEG may decode partly; it must only come back.
    juce::JPEGImageFormat jpeg;
    const auto photo = encoded (jpeg, 64, 64);
    const auto half = juce::MemoryBlock (photo.getData(), photo.getSize() / 2);
    juce::ignoreUnused (data::decodeCheckedImage (half.getData(), half.getSize(), 1 << 20, 2048));
}
} // namespace
