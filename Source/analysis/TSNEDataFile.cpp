/*
 * Converts t-SNE inputs and layouts to and from the binary exchange format. Reading loads a
 * size-limited file into memory and parses it there, checking header and length before any point
 * is stored. Writing streams the fields in the order parsing expects and replaces the target as a
 * whole. Every function reports through its returned text, empty meaning success.
 */
#include "analysis/TSNEDataFile.h"

#include "platform/WholeFileWriter.h"

namespace analysis::tsneDataFile
{
namespace
{
    constexpr std::size_t headerBytes = 4 + 4 + 8 + 8 + 4 + 4;

    /** A failed write leaves the old file as it was. */
    template <typename Writer>
    juce::String writeReplacing (const juce::File& file, Writer&& write)
    {
        const auto saved = platform::saveFileWhole (file, [&write, &file] (juce::OutputStream& stream)
        {
            return write (stream) ? juce::Result::ok() : juce::Result::fail ("Could not write " + file.getFullPathName());
        });
        return saved.getErrorMessage();
    }
}

juce::String parseInput (const void* bytes, std::size_t numBytes, Input& result)
{
    if (auto problem = data::InputGuard::checkSize (numBytes, inputLimits); problem.isNotEmpty())
        return problem;
    // The length check must come before the subtraction of headerBytes below, which is unsigned
    // and would wrap for a shorter file.
    if (bytes == nullptr || numBytes < headerBytes)
        return "The file is too short for a t-SNE input header.";

    // The stream reads the caller's bytes without copying them, so the fields must be read in file
    // order.
    juce::MemoryInputStream stream (bytes, numBytes, false);
    Input input;
    input.N = stream.readInt();
    input.D = stream.readInt();
    input.theta = stream.readDouble();
    input.perplexity = stream.readDouble();
    input.outputDimensions = stream.readInt();
    input.iterations = stream.readInt();

    if (input.N < 1 || input.N > inputLimits.maxCount)
        return "The number of points (" + juce::String (input.N) + ") is out of range.";
    if (input.D < 1 || input.D > inputLimits.maxCount)
        return "The number of features (" + juce::String (input.D) + ") is out of range.";
    if (! std::isfinite (input.theta) || input.theta < 0.0)
        return "Theta must be a finite number of at least 0.";
    if (! std::isfinite (input.perplexity) || input.perplexity < 0.0)
        return "The perplexity must be a finite number of at least 0.";
    if (input.iterations < 0)
        return "The number of iterations must not be negative.";

    // Widening before multiplying matters: two counts within the limit can overflow an int, while
    // their product times 8 is at most 2^51. With N = 3 and D = 2 the data takes 48 bytes, so the
    // file must have 80 bytes, or 84 with a seed.
    const auto numValues = (std::size_t) input.N * (std::size_t) input.D;
    const auto dataBytes = numValues * sizeof (double);
    const auto remaining = numBytes - headerBytes;
    if (remaining != dataBytes && remaining != dataBytes + 4)
        return "The file holds " + juce::String ((juce::int64) remaining) + " bytes of data where "
               + juce::String ((juce::int64) dataBytes) + " were expected.";

    // Allocated only once the length matches, so a false header cannot ask for more than the file
    // holds.
    input.X.resize (numValues);
    for (auto& value : input.X)
        value = stream.readDouble();
    if (remaining == dataBytes + 4)
        input.seed = stream.readInt();

    // Assigned last, so a failed parse leaves the caller's result untouched.
    result = std::move (input);
    return {};
}

juce::String readInput (const juce::File& file, Input& result)
{
    juce::MemoryBlock bytes;
    juce::String error;
    if (! data::InputGuard::readFile (file, inputLimits, bytes, error))
        return error;
    return parseInput (bytes.getData(), bytes.getSize(), result);
}

juce::String writeInput (const juce::File& file, const Input& input)
{
    // The counts are tested first because a negative one would turn into a huge size in the casts.
    if (input.N < 1 || input.D < 1 || input.X.size() != (std::size_t) input.N * (std::size_t) input.D)
        return "The points do not match their count and size.";

    return writeReplacing (file, [&] (juce::OutputStream& stream) {
        bool ok = stream.writeInt (input.N) && stream.writeInt (input.D) && stream.writeDouble (input.theta)
                  && stream.writeDouble (input.perplexity) && stream.writeInt (input.outputDimensions)
                  && stream.writeInt (input.iterations);
        // After a failed write, ok stays false and the remaining writes are skipped.
        for (const auto value : input.X)
            ok = ok && stream.writeDouble (value);
        // A seed of −1 is left out, and parsing such a file gives −1 again.
        if (input.seed != -1)
            ok = ok && stream.writeInt (input.seed);
        return ok;
    });
}

juce::String writeOutput (const juce::File& file, const double* Y, int N, int outputDimensions, const std::vector<double>& costs)
{
    return writeReplacing (file, [&] (juce::OutputStream& stream) {
        bool ok = stream.writeInt (N) && stream.writeInt (outputDimensions);
        for (std::size_t i = 0; i < (std::size_t) N * (std::size_t) outputDimensions; ++i)
            ok = ok && stream.writeDouble (Y[i]);
        for (int i = 0; i < N; ++i)
            ok = ok && stream.writeInt (i);
        // Missing costs are written as 0, keeping N entries in the block whatever the size of
        // costs.
        for (int i = 0; i < N; ++i)
            ok = ok && stream.writeDouble ((std::size_t) i < costs.size() ? costs[(std::size_t) i] : 0.0);
        return ok;
    });
}
} // namespace analysis::tsneDataFile
