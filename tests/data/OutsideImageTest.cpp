#include "data/OutsideImage.h"

#include <gtest/gtest.h>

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
    auto* p = static_cast<juce::uint8*> (bytes.getData()) + offset;
    p[0] = juce::uint8 (value >> 24);
    p[1] = juce::uint8 (value >> 16);
    p[2] = juce::uint8 (value >> 8);
    p[3] = juce::uint8 (value);
    return bytes;
}
} // namespace

TEST (OutsideImage, DecodesOnlyImagesWithinTheLimitsTheirHeadersClaim)
{
    const auto png = encode (juce::PNGImageFormat(), 40, 30);
    const auto jpeg = encode (juce::JPEGImageFormat(), 40, 30);
    const juce::uint8 gifHeader[] = { 'G', 'I', 'F', '8', '9', 'a', 0x88, 0x13, 0x01, 0x00, 0, 0, 0 };
    juce::MemoryBlock big (2u << 20);
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool valid;
    };
    const Case cases[] = {
        { "png", png, true },
        { "jpeg, whose system decoder is not safe on damaged files", jpeg, false },
        { "png claiming a huge width", withBigEndian32 (png, 16, 100000), false },
        { "png claiming no height", withBigEndian32 (png, 20, 0), false },
        { "jpeg wider than allowed", encode (juce::JPEGImageFormat(), 2049, 2), false },
        { "png taller than allowed", encode (juce::PNGImageFormat(), 1, 2049), false },
        { "gif claiming 5000 pixels", juce::MemoryBlock (gifHeader, sizeof (gifHeader)), false },
        { "over a megabyte", big, false },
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

TEST (OutsideImage, SurvivesEveryTruncationAndDamagedByte)
{
    for (const auto& bytes : { encode (juce::PNGImageFormat(), 8, 8), encode (juce::JPEGImageFormat(), 8, 8) })
    {
        for (size_t length = 0; length < bytes.getSize(); ++length)
        {
            juce::String error;
            const auto image = data::readOutsideImage (bytes.getData(), length, error);
            if (image.isValid())
            {
                EXPECT_LE (image.getWidth(), 2048);
            }
        }

        juce::Random random (7);
        for (int round = 0; round < 200; ++round)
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
