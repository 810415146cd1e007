/*
 * Checks that StandardRandom repeats its sequence for the same seed, stays within its range and
 * keeps separate state for each thread, with draw taking a run of values from the calling thread.
 */
#include <gtest/gtest.h>

#include "platform/StandardRandom.h"

#include <thread>
#include <vector>

using platform::StandardRandom;

namespace
{
std::vector<int> draw (int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back (StandardRandom::next());
    return values;
}
}

TEST (StandardRandom, FollowsTheWellKnownSequenceOfSeedOne)
{
    StandardRandom::seed (1);
    EXPECT_EQ (draw (5), (std::vector<int> { 41, 18467, 6334, 26500, 19169 }));
}

TEST (StandardRandom, StaysInRangeAndRepeatsForTheSameSeed)
{
    StandardRandom::seed (825);
    const auto first = draw (10000);
    for (const auto value : first)
        ASSERT_TRUE (value >= 0 && value <= StandardRandom::maxValue);

    StandardRandom::seed (825);
    EXPECT_EQ (draw (10000), first);
}

TEST (StandardRandom, KeepsItsStatePerThread)
{
    StandardRandom::seed (825);
    const auto expected = draw (100);

    StandardRandom::seed (825);
    auto firstHalf = draw (50);
    std::thread other ([] {
        StandardRandom::seed (7);
        draw (1000);
    });
    // Joining here puts the other thread's seed and its 1000 draws entirely between the two
    // halves, so shared state would change values 51 to 100.
    other.join();
    const auto secondHalf = draw (50);

    firstHalf.insert (firstHalf.end(), secondHalf.begin(), secondHalf.end());
    EXPECT_EQ (firstHalf, expected);
}
