#pragma once

#include "data/InputGuard.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace analysis
{
/** The plain binary files that t-SNE programs commonly exchange, so a layout can be compared
    with theirs on the same data. All numbers are little-endian.
    Input: int N, int D, double theta, double perplexity, int output dimensions, int iterations,
    N × D doubles, and optionally an int seed. Output: int N, int output dimensions,
    N × dimensions doubles, N ints (the landmarks 0 to N − 1), N doubles (the costs). */
namespace tsneDataFile
{
    struct Input
    {
        int N = 0, D = 0;
        double theta = 0.5, perplexity = 25.0;
        int outputDimensions = 2, iterations = 1000;
        int seed = -1; // −1 when the file holds none
        std::vector<double> X;
    };

    /** At most 16 million points (or features per point) in at most 2 GiB. */
    constexpr data::InputLimits inputLimits { std::size_t (2) << 30, 1, 1 << 24 };

    /** Parses an input file's bytes; returns an empty text on success, else the reason. */
    juce::String parseInput (const void* bytes, std::size_t numBytes, Input& result);
    juce::String readInput (const juce::File&, Input& result);

    /** Writes an input file (with the seed when it is not −1) through a temporary one, so that
        other t-SNE programs can lay out the same data; returns an empty text on success. */
    juce::String writeInput (const juce::File&, const Input&);

    /** Writes an output file through a temporary one; returns an empty text on success. */
    juce::String writeOutput (const juce::File&, const double* Y, int N, int outputDimensions, const std::vector<double>& costs);
}
} // namespace analysis
