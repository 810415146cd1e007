#pragma once

#include "ResourcePath.h"

#include <juce_core/juce_core.h>

#include <random>

namespace model
{
/** The random numbers of one generation command: a float draw in [0, 1) for velocities and
    jitter, and a Mersenne Twister for shuffling the steps. Seeded at random by default; a
    fixed seed makes a command repeatable. */
class SequenceRandom
{
public:
    SequenceRandom();
    explicit SequenceRandom (std::uint32_t seed);

    /** Uniform in [0, 1); never reaches 1. */
    float nextFloat();

    std::mt19937& getStepEngine() noexcept { return stepEngine; }

private:
    juce::Random floats;
    std::mt19937 stepEngine;
};

/** What "From Browser" generation needs of the content browser: a random stored sequence,
    or an empty reference when there is none. The browser model found under the model root
    answers it. */
class RandomSequenceSource
{
public:
    virtual ~RandomSequenceSource() = default;
    virtual ResourcePath getRandomSequence() = 0;
};

/** Values of a clip's "generate_sequence_option". */
enum GenerateSequenceOption : int
{
    generateFromBrowserOption = 1,
    generateRandomChaosOption = 12,
    generateVariationOption = 20
};
/** The name the generation drop-downs give an option ("From Browser", "Random Chaos",
    "Variation"); empty for any other value. */
juce::String getGenerateOptionName (int option);

/** Why a channel's randomize icon loads nothing under this pattern generation option, as the
    user is told; empty under "From Browser", the one option it loads a stored channel with. */
juce::String getRandomChannelLoadRefusal (int generatePatternOption);

/** What a randomize icon that found no stored channel says: the categories of the pads it
    looked for (category keys; empty keys are pads without a sample), or, while the content
    folder has not been read, that no stored sequence is known yet. */
juce::String getNoStoredChannelText (const juce::StringArray& categoryKeys, bool contentRead);
} // namespace model
