/*
 * Checks a pair of streams that combine each byte with a repeating key by XOR, writing to and
 * reading from real files. The byte at file position i uses key byte i modulo the key length, and
 * the tests hold both directions to that rule across chunk sizes and seeks. writeInChunks and
 * readInChunks cycle through given sizes, so that chunk borders fall at many different places in
 * the key.
 */
#include <gtest/gtest.h>

#include "data/encryption/XOREncryptedStreams.h"
#include "support/TestHelpers.h"

#include <vector>

using data::encryption::XOREncryptedInputStream;
using data::encryption::XOREncryptedOutputStream;

namespace
{
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    // Copies the first byte of the int, which on a little-endian machine is its low byte, so the
    // values should lie between 0 and 255.
    for (const auto value : values)
        block.append (&value, 1);
    return block;
}

juce::MemoryBlock makePayload (size_t size)
{
    juce::MemoryBlock payload (size);
    // Byte 7 is 7 * 37 + 1 = 260, cut to 4. Without the i / 7 term the pattern would repeat every
    // 256 bytes and could hide a misplaced block.
    for (size_t i = 0; i < size; ++i)
        payload[i] = (char) ((i * 37 + i / 7) & 0xff);
    return payload;
}

/** Writes the payload through the scrambling stream in chunks of the given sizes, cycling them. */
void writeInChunks (const juce::File& file, const juce::MemoryBlock& key, const juce::MemoryBlock& payload,
                    std::initializer_list<size_t> chunkSizes)
{
    // A juce::FileOutputStream opens an existing file at its end, so an old file would be appended
    // to rather than replaced.
    file.deleteFile();
    juce::FileOutputStream destination (file);
    ASSERT_TRUE (destination.openedOk());
    XOREncryptedOutputStream scrambled (destination, key);

    std::vector<size_t> sizes (chunkSizes);
    size_t written = 0;
    for (size_t i = 0; written < payload.getSize(); ++i)
    {
        // The last chunk is cut to what is left: 1000 bytes in chunks of 1, 7, 64, 3 and 250 end
        // with 17 bytes in place of 64.
        const auto size = std::min (sizes[i % sizes.size()], payload.getSize() - written);
        ASSERT_TRUE (scrambled.write (static_cast<const char*> (payload.getData()) + written, size));
        written += size;
    }
}

juce::MemoryBlock readInChunks (juce::InputStream& stream, std::initializer_list<int> chunkSizes)
{
    std::vector<int> sizes (chunkSizes);
    juce::MemoryBlock result;
    // Also the upper limit for a chunk size, since read writes straight into this buffer.
    std::vector<char> chunk (256);
    for (size_t i = 0;; ++i)
    {
        const auto read = stream.read (chunk.data(), sizes[i % sizes.size()]);
        if (read <= 0)
            return result;
        result.append (chunk.data(), (size_t) read);
    }
}
} // namespace

TEST (XOREncryptedStreams, RoundTripWithAnyChunkSizes)
{
    const quarn_test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("account.dat");
    const auto key = bytesOf ({ 0x5a, 0x00, 0xff, 0x13, 0x81 });
    const auto payload = makePayload (1000);

    writeInChunks (file, key, payload, { 1, 7, 64, 3, 250 });

    juce::MemoryBlock stored;
    ASSERT_TRUE (file.loadFileAsData (stored));
    ASSERT_EQ (stored.getSize(), payload.getSize());
    EXPECT_NE (stored, payload);
    // Byte 7 uses key byte 7 % 5 = 2, which is 0xff. Where the key byte is 0, the stored byte
    // equals the plain one, so only the blocks as a whole are expected to differ.
    for (size_t i = 0; i < stored.getSize(); ++i)
        ASSERT_EQ ((juce::uint8) (stored[i] ^ payload[i]), (juce::uint8) key[i % key.getSize()]) << "byte " << i;

    juce::FileInputStream source (file);
    XOREncryptedInputStream unscrambled (source, key);
    EXPECT_EQ (unscrambled.getTotalLength(), 1000);
    EXPECT_EQ (readInChunks (unscrambled, { 3, 13, 1, 200 }), payload);
    EXPECT_TRUE (unscrambled.isExhausted());

    // The key may be applied only to bytes that were really read; applying it to the requested
    // length would alter this buffer.
    char untouched[4] = { 'a', 'b', 'c', 'd' };
    EXPECT_EQ (unscrambled.read (untouched, 4), 0);
    EXPECT_EQ (juce::String (untouched, 4), "abcd") << "a read at the end changes nothing";
}

TEST (XOREncryptedStreams, OneWriteAndManySmallWritesGiveTheSameFile)
{
    const quarn_test::TemporaryFolder folder;
    const auto key = bytesOf ({ 1, 2, 3 });
    const auto payload = makePayload (10);

    writeInChunks (folder.getChildFile ("whole"), key, payload, { 10 });
    // Single-byte writes show whether the key position carries over from one write to the next.
    // Starting again each time would combine all ten bytes with the first key byte.
    writeInChunks (folder.getChildFile ("bytes"), key, payload, { 1 });

    juce::MemoryBlock whole, bytes;
    ASSERT_TRUE (folder.getChildFile ("whole").loadFileAsData (whole));
    ASSERT_TRUE (folder.getChildFile ("bytes").loadFileAsData (bytes));
    EXPECT_EQ (whole, bytes);
}

TEST (XOREncryptedStreams, SeeksKeepTheKeyAlignedWithTheFilePosition)
{
    const quarn_test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("seek.dat");
    const auto key = bytesOf ({ 9, 8, 7, 6, 5, 4, 3 });
    auto payload = makePayload (600);
    writeInChunks (file, key, payload, { 100 });

    {
        // Patch the middle of the file after seeking the writer back.
        juce::FileOutputStream destination (file);
        ASSERT_TRUE (destination.openedOk());
        XOREncryptedOutputStream scrambled (destination, key);
        // The stream opens at the end, position 600, where the key index is 600 % 7 = 5. Position
        // 301 needs index 0, so the seek has to move the key along with the file.
        ASSERT_TRUE (scrambled.setPosition (301));
        EXPECT_EQ (scrambled.getPosition(), 301);
        const char patch[] = "patched";
        ASSERT_TRUE (scrambled.write (patch, 7));
        // The plain payload gets the same 7 bytes, without the terminating zero, so it stays the
        // expected content of the file.
        payload.copyFrom (patch, 301, 7);
    }

    juce::FileInputStream source (file);
    XOREncryptedInputStream unscrambled (source, key);
    // These starts fall on key indexes 3, 5, 1 and 0. 437 lies behind the patch, while reading
    // from 299 runs through it. Each seek also has to bring the stream back from its end.
    for (const int start : { 437, 299, 1, 0 })
    {
        ASSERT_TRUE (unscrambled.setPosition (start));
        EXPECT_EQ (unscrambled.getPosition(), start);
        const auto read = readInChunks (unscrambled, { 5, 11 });
        EXPECT_EQ (read, juce::MemoryBlock (static_cast<const char*> (payload.getData()) + start, payload.getSize() - (size_t) start))
            << "from " << start;
    }
}

TEST (XOREncryptedStreams, TextThroughTheStreamInterfacesAndKeyEdgeCases)
{
    const quarn_test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("text.dat");

    struct Case
    {
        const char* name;
        juce::MemoryBlock key;
    };
    const Case cases[] = { { "one-byte key", bytesOf ({ 0xa5 }) }, { "empty key leaves bytes alone", {} } };

    for (const auto& c : cases)
    {
        file.deleteFile();
        {
            // Both streams live only in this block, so the buffered bytes have reached the file
            // before it is loaded below.
            juce::FileOutputStream destination (file);
            XOREncryptedOutputStream scrambled (destination, c.key);
            scrambled.writeString ("account \xc3\xa9");
            scrambled.writeInt (-12345);
        }

        juce::MemoryBlock stored;
        ASSERT_TRUE (file.loadFileAsData (stored));
        const auto plain = juce::String ("account \xc3\xa9");
        // One mask is enough for all positions because the key has a single byte, and 0 stands for
        // no change when the key is empty.
        const auto mask = c.key.isEmpty() ? 0 : (juce::uint8) c.key[0];
        for (size_t i = 0; i < plain.getNumBytesAsUTF8(); ++i)
            ASSERT_EQ ((juce::uint8) stored[i], (juce::uint8) (plain.toRawUTF8()[i] ^ mask)) << c.name;

        juce::FileInputStream source (file);
        XOREncryptedInputStream unscrambled (source, c.key);
        EXPECT_EQ (unscrambled.readString(), plain) << c.name;
        EXPECT_EQ (unscrambled.readInt(), -12345) << c.name;
    }
}
