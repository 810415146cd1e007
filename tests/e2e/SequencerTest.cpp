#include "Scenario.h"

#include <gtest/gtest.h>

namespace
{
using quarn_e2e::Scenario;

/** The screen point of the middle of step `step` of a lane 8 beats long at 4 steps per beat. */
juce::Point<int> stepCentre (const quarn_e2e::Control& lane, int step)
{
    const float stepWidth = (float) lane.bounds.getWidth() / 32.0f;
    return { lane.bounds.getX() + (int) ((float) step * stepWidth + stepWidth / 2.0f), lane.bounds.getCentreY() };
}
} // namespace

TEST (Standalone, TheSequencerEditsPlaysAndUndoesTheKickRow)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    ASSERT_TRUE (scenario.click ("Sequencer"));
    auto kick = scenario.waitForControl ("sequencer-lane-0");
    ASSERT_TRUE (kick.isValid()) << "the sequencer panel shows no kick row";
    EXPECT_TRUE (scenario.waitForStill (kick.bounds));
    scenario.picture ("sequencer-open");

    // Clicking the row's header selects it: the row opens and the band names the channel.
    const auto header = juce::Point<int> (kick.bounds.getX() - 30, kick.bounds.getCentreY());
    scenario.getX().click (header);
    ASSERT_TRUE (scenario.waitForControl ("Back to Sequence").isValid()) << "the channel band did not come";
    kick = scenario.waitForControl ("sequencer-lane-0");
    EXPECT_TRUE (scenario.waitForStill (kick.bounds));
    scenario.picture ("kick-row-open");

    // Four steps, one click each, then play.
    for (const int step : { 0, 8, 16, 24 })
        scenario.getX().click (stepCentre (kick, step));
    scenario.parkPointer();
    const auto withFour = scenario.picture ("four-steps");
    // A fresh home has no kit to sound; the playhead walking over the row shows the sequence runs.
    ASSERT_TRUE (scenario.click ("Play"));
    EXPECT_TRUE (scenario.waitForChange (withFour, kick.bounds)) << "the playhead did not move over the row";
    scenario.picture ("playing");
    ASSERT_TRUE (scenario.click ("Stop"));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForStill (kick.bounds));
    const auto stopped = scenario.picture ("stopped");

    // Ctrl+Z takes the last step back out.
    ASSERT_TRUE (scenario.getX().pressKey ("z", juce::ModifierKeys::ctrlModifier));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (stopped, kick.bounds)) << "undo left the steps as they were";
    scenario.picture ("after-undo");
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
