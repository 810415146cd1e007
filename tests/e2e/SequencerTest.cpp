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
    ASSERT_TRUE (scenario.getAudio().isReady()) << "the sound capture pipe could not be made";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    // A kit to sound: "New Kit" fills every pad from the open built-in map.
    const auto firstPad = scenario.waitForControl ("Drum pad 1");
    ASSERT_TRUE (firstPad.isValid());
    scenario.parkPointer();
    const auto emptyKit = scenario.picture ("empty-kit");
    ASSERT_TRUE (scenario.click ("New Kit"));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (emptyKit, firstPad.bounds.reduced (6))) << "New Kit left pad 1 empty";
    EXPECT_TRUE (scenario.waitForStill (firstPad.bounds));

    auto kick = scenario.openSequencerLane (0);
    ASSERT_TRUE (kick.isValid()) << "the sequencer panel shows no kick row";
    EXPECT_TRUE (scenario.waitForStill (kick.bounds));
    scenario.picture ("sequencer-open");

    // Clicking the row's header selects it: the row opens and the band names the channel.
    const auto header = juce::Point<int> (kick.bounds.getX() - 30, kick.bounds.getCentreY());
    // On a loaded machine the row now and then shows a press in the program's input log without
    // its release, and nothing is selected; the click is given again only while the band has not
    // come, so a slow selection is never undone.
    auto bandCame = false;
    for (int attempt = 0; attempt < 3 && ! bandCame; ++attempt)
    {
        scenario.getX().click (header);
        bandCame = quarn_e2e::waitFor ([&] { return scenario.findControl ("Back to Sequence").isValid(); }, 10000);
    }
    ASSERT_TRUE (bandCame && scenario.waitForControl ("Back to Sequence").isValid()) << "the channel band did not come";
    kick = scenario.waitForControl ("sequencer-lane-0");
    EXPECT_TRUE (scenario.waitForStill (kick.bounds));
    scenario.picture ("kick-row-open");

    // Four steps, one click each, then play.
    for (const int step : { 0, 8, 16, 24 })
        scenario.getX().click (stepCentre (kick, step));
    scenario.parkPointer();
    const auto withFour = scenario.picture ("four-steps");
    // Playing walks the playhead over the row, and the row's pad sounds on its steps.
    scenario.getAudio().takePeak();
    ASSERT_TRUE (scenario.click ("Play"));
    EXPECT_TRUE (scenario.waitForChange (withFour, kick.bounds)) << "the playhead did not move over the row";
    EXPECT_TRUE (scenario.waitForSound())
        << "the row's pad did not sound while the sequence played";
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

    // Solo: the soloed kick row keeps sounding, while a solo on the empty snare row silences it.
    ASSERT_TRUE (scenario.click ("Play"));
    ASSERT_TRUE (scenario.click ("sequencer-solo-0"));
    scenario.getAudio().takePeak();
    EXPECT_TRUE (scenario.waitForSound()) << "the soloed kick row went quiet";
    const auto snare = scenario.waitForControl ("sequencer-lane-1");
    ASSERT_TRUE (snare.isValid());
    scenario.getX().click ({ snare.bounds.getX() - 30, snare.bounds.getCentreY() });
    ASSERT_TRUE (scenario.waitForControl ("Back to Sequence").isValid());
    juce::Thread::sleep (600); // the row opens in 0.15 s; its solo button takes clicks once it is open
    ASSERT_TRUE (scenario.click ("sequencer-solo-1"));
    scenario.parkPointer();
    juce::Thread::sleep (1500); // the last kick rings out
    scenario.getAudio().takePeak();
    juce::Thread::sleep (2500); // longer than the widest gap between two kicks
    EXPECT_LT (scenario.getAudio().takePeak(), 0.001f) << "the kick still sounded under the snare row's solo";
    scenario.picture ("snare-soloed");
    ASSERT_TRUE (scenario.click ("sequencer-solo-1"));
    EXPECT_TRUE (scenario.waitForSound()) << "un-soloing did not bring the kick back";
    ASSERT_TRUE (scenario.click ("Stop"));
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
