#include "CategoryForwardPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The convolutions are most of the network's time. Where the processor has wider vectors they
// run on them; each filter's sum keeps one order on either width (no lane adds into another, no
// fused multiply-add), so both give the same results. Not under ThreadSanitizer: the loader runs
// the choosing function before the sanitizer has started, and its instrumented reads crash there.
#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define QUARN_THREAD_SANITIZER 1
 #endif
#endif
#if defined(__SANITIZE_THREAD__)
 #define QUARN_THREAD_SANITIZER 1
#endif

#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(QUARN_THREAD_SANITIZER)
 #define QUARN_WIDER_VECTORS __attribute__ ((target_clones ("avx2", "default")))
#else
 #define QUARN_WIDER_VECTORS
#endif

namespace analysis
{
namespace
{
using namespace categoryNetworkSizes;

constexpr int paddedInputColumns = inputColumns + 2 * padding;
constexpr int paddedInputRows = inputRows + 2 * padding;
constexpr int paddedPooled1Columns = pooled1Columns + 2 * padding;
constexpr int paddedPooled1Rows = pooled1Rows + 2 * padding;

#if defined(__GNUC__) || defined(__clang__)
/** Eight filters' sums side by side; the loads of weights need no alignment. */
using Lanes = float __attribute__ ((vector_size (32)));
using UnalignedLanes = float __attribute__ ((vector_size (32), aligned (4)));
constexpr int lanesPerFilters = filters / 8;

/** The sums of two neighbouring outputs over one run of inputs: `count` input values (and the
    neighbour's, `partnerOffset` further on), each meeting its own 32 weights. The 2 × 32 sums
    stay in registers; a value pair that is zero (rectified inputs often are) adds nothing and
    is passed over. */
QUARN_WIDER_VECTORS
void accumulatePair (const float* values, int partnerOffset, int count, const float* weights, Lanes* first, Lanes* second)
{
    auto a0 = first[0], a1 = first[1], a2 = first[2], a3 = first[3];
    auto b0 = second[0], b1 = second[1], b2 = second[2], b3 = second[3];

    for (int j = 0; j < count; ++j)
    {
        const auto a = values[j], b = values[j + partnerOffset];

        const auto* w = reinterpret_cast<const UnalignedLanes*> (weights + j * filters);
        const Lanes w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
        a0 += a * w0;
        a1 += a * w1;
        a2 += a * w2;
        a3 += a * w3;
        b0 += b * w0;
        b1 += b * w1;
        b2 += b * w2;
        b3 += b * w3;
    }

    first[0] = a0;
    first[1] = a1;
    first[2] = a2;
    first[3] = a3;
    second[0] = b0;
    second[1] = b1;
    second[2] = b2;
    second[3] = b3;
}

void storeSums (const Lanes (&sums)[lanesPerFilters], float* out)
{
    std::memcpy (out, sums, sizeof (float) * filters);
}
#else
using Lanes = float[8];
constexpr int lanesPerFilters = filters / 8;

void accumulatePair (const float* values, int partnerOffset, int count, const float* weights, Lanes* first, Lanes* second)
{
    auto* a = &first[0][0];
    auto* b = &second[0][0];

    for (int j = 0; j < count; ++j)
        for (int f = 0; f < filters; ++f)
        {
            a[f] += values[j] * weights[j * filters + f];
            b[f] += values[j + partnerOffset] * weights[j * filters + f];
        }
}

void storeSums (const Lanes (&sums)[lanesPerFilters], float* out)
{
    std::memcpy (out, sums, sizeof (float) * filters);
}
#endif

/** The rectified maximum of four sums per filter, each with the filter's bias. */
inline void poolFour (const float (&sums)[4][filters], const float* biases, float* pooled)
{
    for (int f = 0; f < filters; ++f)
    {
        const auto best = std::max (std::max (sums[0][f] + biases[f], sums[1][f] + biases[f]),
                                    std::max (sums[2][f] + biases[f], sums[3][f] + biases[f]));
        pooled[f] = std::max (best, 0.0f);
    }
}

/** The four sums of one pooling window: two rows of two neighbours, each over `kernel` runs of
    `runLength` inputs `rowStride` apart. */
void sumWindow (const float* topLeft, int rowStride, int partnerOffset, int runLength,
                                    const float* weights, float (&sums)[4][filters])
{
    for (int dy = 0; dy < 2; ++dy)
    {
        Lanes first[lanesPerFilters] {}, second[lanesPerFilters] {};

        for (int ky = 0; ky < kernel; ++ky)
            accumulatePair (topLeft + (dy + ky) * rowStride, partnerOffset, runLength, weights + ky * runLength * filters,
                            first, second);

        storeSums (first, sums[2 * dy]);
        storeSums (second, sums[2 * dy + 1]);
    }
}

/** First convolution (one input plane), rectified and pooled: only the outputs pooling keeps
    are computed. Writes [row][column][filter] into the padded pooled plane. */
void convolveFirst (const float* input, const float* filterWeights, const float* biases, float* pooled)
{
    for (int row = 0; row < pooled1Rows; ++row)
        for (int column = 0; column < pooled1Columns; ++column)
        {
            float sums[4][filters];
            sumWindow (input + 2 * row * paddedInputColumns + 2 * column, paddedInputColumns, 1, kernel, filterWeights, sums);
            poolFour (sums, biases, pooled + ((row + padding) * paddedPooled1Columns + column + padding) * filters);
        }
}

/** Second convolution over the 32 pooled planes, rectified and pooled, written in the order
    the fully connected layer reads it: [filter][row][column]. Along a row of the padded pooled
    planes the five columns' 32 values are one run of 160. */
void convolveSecond (const float* pooled1, const float* filterWeights, const float* biases, float* pooled2)
{
    for (int row = 0; row < pooled2Rows; ++row)
        for (int column = 0; column < pooled2Columns; ++column)
        {
            float sums[4][filters];
            sumWindow (pooled1 + (2 * row * paddedPooled1Columns + 2 * column) * filters, paddedPooled1Columns * filters,
                       filters, kernel * filters, filterWeights, sums);

            float best[filters];
            poolFour (sums, biases, best);

            for (int f = 0; f < filters; ++f)
                pooled2[(f * pooled2Rows + row) * pooled2Columns + column] = best[f];
        }
}

/** outputs = inputs × weights + biases, rectified when asked; zero inputs are passed over. */
void connect (const float* inputs, int numInputs, const float* weights, const float* biases, int numOutputs,
              bool rectify, float* outputs)
{
    std::fill (outputs, outputs + numOutputs, 0.0f);

    for (int i = 0; i < numInputs; ++i)
        if (const auto value = inputs[i]; value != 0.0f)
        {
            const auto* row = weights + (size_t) i * (size_t) numOutputs;
            for (int o = 0; o < numOutputs; ++o)
                outputs[o] += value * row[o];
        }

    for (int o = 0; o < numOutputs; ++o)
        outputs[o] = rectify ? std::max (outputs[o] + biases[o], 0.0f) : outputs[o] + biases[o];
}
} // namespace

CategoryForwardPass::CategoryForwardPass (std::shared_ptr<const CategoryWeights> w)
    : weights (std::move (w)),
      input ((size_t) (paddedInputRows * paddedInputColumns), 0.0f),
      pooled1 ((size_t) (paddedPooled1Rows * paddedPooled1Columns * filters), 0.0f),
      pooled2 ((size_t) hidden1Inputs),
      hiddenA ((size_t) hidden1),
      hiddenB ((size_t) hidden2)
{
}

std::array<float, categoryNetworkSizes::outputs> CategoryForwardPass::run (const SpectrogramRows& rows)
{
    // Rows of the network's input are bands, columns frames, values (dB + 80) / 80; the
    // padding around stays zero, as the convolution's padding is.
    for (int band = 0; band < inputRows; ++band)
        for (int frame = 0; frame < inputColumns; ++frame)
        {
            const auto inFrame = (size_t) frame < rows.size();
            const auto level = inFrame && (size_t) band < rows[(size_t) frame].size() ? rows[(size_t) frame][(size_t) band]
                                                                                     : featureConstants::floorDb;
            input[(size_t) ((band + padding) * paddedInputColumns + frame + padding)] = (level + 80.0f) / 80.0f;
        }

    const auto& w = *weights;
    convolveFirst (input.data(), w.filters1.data(), w.biases1.data(), pooled1.data());
    convolveSecond (pooled1.data(), w.filters2.data(), w.biases2.data(), pooled2.data());
    connect (pooled2.data(), hidden1Inputs, w.weights1.data(), w.biases1Hidden.data(), hidden1, true, hiddenA.data());
    connect (hiddenA.data(), hidden1, w.weights2.data(), w.biases2Hidden.data(), hidden2, true, hiddenB.data());

    std::array<float, outputs> values {};
    connect (hiddenB.data(), hidden2, w.weights3.data(), w.biases3Out.data(), outputs, false, values.data());

    const auto largest = *std::max_element (values.begin(), values.end());
    auto sum = 0.0f;

    for (auto& value : values)
    {
        value = std::exp (value - largest);
        sum += value;
    }

    for (auto& value : values)
        value /= sum;

    return values;
}
} // namespace analysis
