#pragma once

#include "analysis/SampleFeatures.h"

#include <memory>
#include <vector>

namespace analysis
{
class CategoryForwardPass;

/** A category decision: the winning id and the 14 values in category-id order. */
struct CategoryPrediction
{
    int category = 0;
    std::vector<float> values;
};

/** The drum-category network with its trained weights. dlib stays inside the source file:
    its network templates are heavy to compile; it reads the weights, and the network runs
    without it. Used by one thread at a time. */
class CategoryClassifier
{
public:
    /** Loads the weights built into the program. */
    CategoryClassifier();

    /** Loads a network of the same type from a file in dlib's serialisation; throws
        std::runtime_error when the file is missing, too large or not such a network. */
    explicit CategoryClassifier (const juce::File& weightsFile);

    ~CategoryClassifier();

    /** The probabilities of the 14 categories for frames of 67 band levels in dB. */
    CategoryPrediction classifyCategory (const SpectrogramRows& rows);

private:
    std::unique_ptr<CategoryForwardPass> network;
};

/** 1.0 at the category; the ids that stand for no category (14 and 3001) mean "notadrum". */
CategoryPrediction makeCategoryOneHot (int categoryId);

/** The values with the index of the largest (the lowest index on ties). */
CategoryPrediction argmax (const std::vector<float>& values);
} // namespace analysis
