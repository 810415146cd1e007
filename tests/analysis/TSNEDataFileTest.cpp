/*
 * Checks the reading and writing of the binary files that carry t-SNE input and results. makeInput
 * assembles input byte by byte, with a value count chosen apart from the header, so that
 * well-formed and contradictory data come from the same helper. The parser fills an Input and
 * returns an empty string, or returns an error text and leaves the Input alone. The output test
 * reads the file back field by field, and the last test sends an Input through writeInput and
 * readInput.
 */
#include <gtest/gtest.h>

#include "analysis/TSNEDataFile.h"
#include "support/TestHelpers.h"

#include <cmath>

namespace tsneDataFile = analysis::tsneDataFile;

namespace
{
// The header takes 4 + 4 + 8 + 8 + 4 + 4 = 32 bytes, followed by 8 bytes per value and 4 for the
// optional seed. The parameter for the number of values is not tied to N × D, which lets a test
// write too few or too many.
juce::MemoryBlock makeInput (int N, int D, double theta, double perplexity, int dims, int iterations, int values, bool withSeed)
{
    juce::MemoryOutputStream stream;
    stream.writeInt (N);
    stream.writeInt (D);
    stream.writeDouble (theta);
    stream.writeDouble (perplexity);
    stream.writeInt (dims);
    stream.writeInt (iterations);
    for (int i = 0; i < values; ++i)
        stream.writeDouble (i * 0.5);
    if (withSeed)
        stream.writeInt (42);
    return stream.getMemoryBlock();
}

// Copies the first bytes only; the size must not exceed that of the source.
juce::MemoryBlock truncated (const juce::MemoryBlock& bytes, size_t size)
{
    return { bytes.getData(), size };
}
}

TEST (TSNEDataFile, ReadsTheCommonInputForm)
{
    tsneDataFile::Input input;
    // Three points of two values make 32 + 48 = 80 bytes with nothing after them, and the missing
    // seed is reported as −1.
    const auto bytes = makeInput (3, 2, 0.5, 1.0, 2, 1000, 6, false);
    ASSERT_EQ (tsneDataFile::parseInput (bytes.getData(), bytes.getSize(), input), "");
    EXPECT_EQ (input.N, 3);
    EXPECT_EQ (input.D, 2);
    EXPECT_EQ (input.theta, 0.5);
    EXPECT_EQ (input.perplexity, 1.0);
    EXPECT_EQ (input.iterations, 1000);
    EXPECT_EQ (input.seed, -1);
    ASSERT_EQ (input.X.size(), 6u);
    // The values rise in steps of 0.5, so the last of the six is 2.5.
    EXPECT_EQ (input.X[5], 2.5);

    const auto seeded = makeInput (3, 2, 0.5, 1.0, 2, 1000, 6, true);
    // The same Input is filled again, so the seed of −1 from the first parse has to be replaced.
    ASSERT_EQ (tsneDataFile::parseInput (seeded.getData(), seeded.getSize(), input), "");
    EXPECT_EQ (input.seed, 42);
}

TEST (TSNEDataFile, RefusesDamagedAndTruncatedInput)
{
    // Cutting at 10 bytes ends inside theta, and at 50 inside the third value. One value too many
    // leaves 8 bytes, which cannot pass for a 4-byte seed. The huge counts test the arithmetic:
    // 2^20 × 2^12 is 2^32, which wraps to 0 in 32 bits, and 2000000000 squared times 8 bytes no
    // longer fits in 64 bits.
    const struct { juce::MemoryBlock bytes; const char* what; } cases[] = {
        { {}, "empty" },
        { truncated (makeInput (3, 2, 0.5, 1.0, 2, 1000, 6, false), 10), "cut in the header" },
        { truncated (makeInput (3, 2, 0.5, 1.0, 2, 1000, 6, false), 50), "cut in the values" },
        { makeInput (3, 2, 0.5, 1.0, 2, 1000, 5, false), "one value short" },
        { makeInput (3, 2, 0.5, 1.0, 2, 1000, 7, false), "one value too many" },
        { makeInput (-3, 2, 0.5, 1.0, 2, 1000, 0, false), "negative count" },
        { makeInput (0, 2, 0.5, 1.0, 2, 1000, 0, false), "no points" },
        { makeInput (2000000000, 2000000000, 0.5, 1.0, 2, 1000, 4, false), "counts far beyond the bytes" },
        { makeInput (1 << 20, 1 << 12, 0.5, 1.0, 2, 1000, 4, false), "product beyond the bytes" },
        { makeInput (3, 2, NAN, 1.0, 2, 1000, 6, false), "theta not a number" },
        { makeInput (3, 2, 0.5, -1.0, 2, 1000, 6, false), "negative perplexity" },
        { makeInput (3, 2, 0.5, 1.0, 2, -5, 6, false), "negative iterations" },
    };

    for (const auto& c : cases)
    {
        tsneDataFile::Input input;
        // A marker that a failed parse must not overwrite, not even when the header itself was
        // readable.
        input.N = 77;
        EXPECT_NE (tsneDataFile::parseInput (c.bytes.getData(), c.bytes.getSize(), input), "") << c.what;
        EXPECT_EQ (input.N, 77) << c.what;
    }
}

TEST (TSNEDataFile, WritesTheCommonOutputForm)
{
    quarn_test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("result.dat");
    const std::vector<double> Y { 1.0, 2.0, 3.0, 4.0 };
    // Two points in two dimensions, with one cost for each point.
    ASSERT_EQ (tsneDataFile::writeOutput (file, Y.data(), 2, 2, { 0.25, 0.5 }), "");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // Two counts, four coordinates, one integer per point and one cost per point: 64 bytes in all.
    ASSERT_EQ (bytes.getSize(), 4u + 4u + 4 * 8u + 2 * 4u + 2 * 8u);
    juce::MemoryInputStream stream (bytes, false);
    EXPECT_EQ (stream.readInt(), 2);
    EXPECT_EQ (stream.readInt(), 2);
    for (const auto y : Y)
        EXPECT_EQ (stream.readDouble(), y);
    // The integers between the coordinates and the costs number the points from 0.
    EXPECT_EQ (stream.readInt(), 0);
    EXPECT_EQ (stream.readInt(), 1);
    EXPECT_EQ (stream.readDouble(), 0.25);
    EXPECT_EQ (stream.readDouble(), 0.5);

    // The parent folder does not exist, so the failure has to be returned as text.
    EXPECT_NE (tsneDataFile::writeOutput (folder.getChildFile ("missing/result.dat"), Y.data(), 2, 2, {}), "");
}

TEST (TSNEDataFile, WrittenInputReadsBackTheSame)
{
    quarn_test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("points.dat");

    // −1 stands for no seed and 825 for a stored one. Both rounds use the same path, so the second
    // write has to replace the first file; appended bytes would break the size check.
    for (const auto seed : { -1, 825 })
    {
        tsneDataFile::Input written;
        written.N = 3;
        written.D = 2;
        written.theta = 0.25;
        written.perplexity = 0.5;
        written.iterations = 17;
        written.seed = seed;
        // 1e300 would overflow a float, so it survives only if the values are stored in double
        // precision.
        written.X = { 1.0, -2.0, 0.125, 1e300, -0.0, 7.5 };
        ASSERT_EQ (tsneDataFile::writeInput (file, written), "");

        tsneDataFile::Input read;
        ASSERT_EQ (tsneDataFile::readInput (file, read), "");
        EXPECT_EQ (read.N, 3);
        EXPECT_EQ (read.D, 2);
        EXPECT_EQ (read.theta, 0.25);
        EXPECT_EQ (read.perplexity, 0.5);
        // The number of output dimensions was not set on the written Input, yet it has to read
        // back as 2.
        EXPECT_EQ (read.outputDimensions, 2);
        EXPECT_EQ (read.iterations, 17);
        EXPECT_EQ (read.seed, seed);
        EXPECT_EQ (read.X, written.X);
    }

    tsneDataFile::Input mismatched;
    mismatched.N = 3;
    mismatched.D = 2;
    // One value where 3 × 2 are declared: the writer has to refuse what the reader could not
    // accept.
    mismatched.X = { 1.0 };
    EXPECT_NE (tsneDataFile::writeInput (file, mismatched), "");
}
