// The note editor's steps: where a click lands, what a note on a step covers, where a mirrored edit goes.
#include "model/StepEditGrid.h"

#include <gtest/gtest.h>

TEST (StepEditGrid, ABeatFallsInTheStepThatStartsAtOrBeforeIt)
{
    model::StepEditGrid grid;
    grid.stepsPerBeat = 4;

    struct Case { double beat; int step; };
    for (const auto& c : { Case { 0.0, 0 }, Case { 0.24, 0 }, Case { 0.25, 1 }, Case { 1.99, 7 }, Case { -0.01, -1 } })
        EXPECT_EQ (grid.stepAtBeat (c.beat), c.step) << c.beat;

    EXPECT_EQ (grid.stepStartTick (5), 1200);
    EXPECT_EQ (grid.noteEndTick (5), 1439) << "a note fills its step and ends before the next";
    EXPECT_EQ (grid.getNumVisibleSteps(), 32);

    grid.stepsPerBeat = 3;
    EXPECT_EQ (grid.stepStartTick (2), 640);
    EXPECT_EQ (grid.noteEndTick (2), 959);
}

TEST (StepEditGrid, AMirroredEditReachesTheSamePlaceInEveryWholePeriodInView)
{
    struct Case
    {
        int stepsPerBeat;
        double visibleEnd;
        int period;
        int step;
        std::vector<int> mirrored;
    };
    const Case cases[] = {
        { 4, 8.0, 0, 3, {} },                         // off
        { 4, 8.0, 1, 5, { 1, 9, 13, 17, 21, 25, 29 } },
        { 4, 8.0, 2, 3, { 11, 19, 27 } },
        { 4, 8.0, 4, 17, { 1 } },                     // a step in the second period reaches the first
        { 4, 6.0, 4, 1, {} },                         // a period and a half in view: only whole periods count
        { 4, 2.0, 4, 1, {} },                         // less than a period in view
        { 2, 8.0, 2, 0, { 4, 8, 12 } },
    };

    for (const auto& c : cases)
    {
        model::StepEditGrid grid;
        grid.stepsPerBeat = c.stepsPerBeat;
        grid.visibleEnd = c.visibleEnd;
        grid.mirrorPeriod = c.period;
        EXPECT_EQ (grid.mirroredSteps (c.step), c.mirrored) << c.stepsPerBeat << " " << c.visibleEnd << " " << c.period << " " << c.step;
    }
}

TEST (StepEditGrid, ALengthDragSnapsToTheNearestStepAndKeepsOne)
{
    struct Case { float steps; int snapped; };
    for (const auto& c : { Case { 0.0f, 1 }, Case { 0.4f, 1 }, Case { 1.49f, 1 }, Case { 1.5f, 2 }, Case { 7.6f, 8 }, Case { -3.0f, 1 } })
        EXPECT_EQ (model::StepEditGrid::snapLengthSteps (c.steps), c.snapped) << c.steps;
}
