#pragma once

#include "analysis/SampleFeatures.h"

#include <array>
#include <memory>
#include <vector>

namespace analysis
{
/** The sizes of the drum-category network (see CategoryNetwork.h): two 5 × 5 convolutions of
    32 filters, each padded to keep its size and followed by rectification and 2 × 2 pooling,
    then three fully connected layers of 120, 84 and 14. */
namespace categoryNetworkSizes
{
inline constexpr int inputRows = featureConstants::numBands;
inline constexpr int inputColumns = featureConstants::numFrames;
inline constexpr int filters = 32;
inline constexpr int kernel = 5;
inline constexpr int padding = kernel / 2;
inline constexpr int pooled1Rows = inputRows / 2, pooled1Columns = inputColumns / 2;
inline constexpr int pooled2Rows = pooled1Rows / 2, pooled2Columns = pooled1Columns / 2;
inline constexpr int hidden1Inputs = filters * pooled2Rows * pooled2Columns;
inline constexpr int hidden1 = 120, hidden2 = 84, outputs = 14;
} // namespace categoryNetworkSizes

/** The trained values of the category network, laid out for CategoryForwardPass: the
    filters output-innermost ([row][column][input][output]), so that one input value meets
    all 32 filters in one run of memory; the fully connected weights [input][output]. */
struct CategoryWeights
{
    std::vector<float> filters1, biases1, filters2, biases2;
    std::vector<float> weights1, biases1Hidden, weights2, biases2Hidden, weights3, biases3Out;
};

/** Runs the category network on one spectrogram at a time with buffers kept from sample to
    sample: no image-to-column copies (the second convolution's would be 1.4 MB a sample, more
    than a core's cache), only the convolution outputs that pooling keeps, the weights shared
    read-only between the passes that use them. Used by one thread at a time. */
class CategoryForwardPass
{
public:
    explicit CategoryForwardPass (std::shared_ptr<const CategoryWeights>);

    /** The 14 probabilities for frames of band levels in dB, fitted to 26 × 67 as the network
        was built for (missing levels are the floor). */
    std::array<float, categoryNetworkSizes::outputs> run (const SpectrogramRows& rows);

private:
    std::shared_ptr<const CategoryWeights> weights;
    std::vector<float> input, pooled1, pooled2, hiddenA, hiddenB;
};
} // namespace analysis
