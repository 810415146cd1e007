#include <gtest/gtest.h>

#include "model/Shuffle.h"

#include <cmath>
#include <limits>

namespace
{
struct ShuffleCase
{
    int position;
    int ticksPerBeat;
    double cellBeats;
    double amount;
    int expected;
};

constexpr auto intMax = std::numeric_limits<int>::max();

const ShuffleCase shuffleCases[] = {
    // An eighth-note cell at 960 ticks per beat, the player's and the export's grid.
    { 0, 960, 0.5, 0.75, 0 },
    { 240, 960, 0.5, 0.75, 360 },
    { 480, 960, 0.5, 0.75, 480 },
    { 720, 960, 0.5, 0.75, 840 },
    { 840, 960, 0.5, 0.75, 900 },
    { 3839, 960, 0.5, 0.75, 3840 },
    { 3600, 960, 0.5, 0.6, 3648 },
    { -240, 960, 0.5, 0.75, -360 },
    { 120, 960, 0.25, 0.75, 180 },
    // Straight time leaves every position alone.
    { 240, 960, 0.5, 0.5, 240 },
    { 7, 960, 0.5, 0.5, 7 },
    // Cells under one tick, cells over a beat and non-finite amounts are left unshuffled.
    { 240, 1, 0.5, 0.75, 240 },
    { 240, 0, 0.5, 0.75, 240 },
    { 240, 960, 2.0, 0.75, 240 },
    { 240, 960, 0.0, 0.75, 240 },
    { 240, 960, -0.5, 0.75, 240 },
    { 240, 960, 0.5, std::nan (""), 240 },
    { 240, 960, 0.5, std::numeric_limits<double>::infinity(), 240 },
    // The last cell before the int range ends cannot overflow.
    { intMax, 960, 0.5, 0.75, intMax },
};
} // namespace

TEST (Shuffle, MovesPositionsWithinTheirCell)
{
    for (const auto& c : shuffleCases)
        EXPECT_EQ (model::applyShuffle (c.position, c.ticksPerBeat, c.cellBeats, c.amount), c.expected)
            << "position " << c.position << ", " << c.ticksPerBeat << " ticks per beat, cell " << c.cellBeats
            << ", amount " << c.amount;
}

TEST (Shuffle, KeepsTheOrderOfPositionsWithinACell)
{
    for (const auto amount : { 0.5, 0.6, 0.75 })
    {
        int previous = model::applyShuffle (0, 960, 0.5, amount);

        for (int position = 1; position <= 960; ++position)
        {
            const auto shuffled = model::applyShuffle (position, 960, 0.5, amount);
            ASSERT_GE (shuffled, previous) << "amount " << amount << " at " << position;
            previous = shuffled;
        }

        EXPECT_EQ (model::applyShuffle (480, 960, 0.5, amount), 480) << "cell starts stay in place";
    }
}
