/*
 * Drives the running application through its user interface: it makes a kit, plays a pad, reverses
 * it in the advanced panel and undoes that with Ctrl+Z. Effects are judged from outside, by
 * captured sound and by comparing pictures of the pad's area. The pointer is parked before the
 * pictures that are compared, so that it does not lie over the pad.
 */
#include "Scenario.h"

#include <gtest/gtest.h>

using quarn_e2e::Scenario;

TEST (Standalone, TheAdvancedPanelReversesAPadAndUndoRestoresIt)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.getAudio().isReady()) << "the sound capture pipe could not be made";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    const auto pad = scenario.waitForControl ("Drum pad 1");
    ASSERT_TRUE (pad.isValid());
    scenario.parkPointer();
    const auto empty = scenario.picture ("empty-kit");
    ASSERT_TRUE (scenario.click ("New Kit"));
    scenario.parkPointer();
    ASSERT_TRUE (scenario.waitForChange (empty, pad.bounds.reduced (6)));
    EXPECT_TRUE (scenario.waitForStill (scenario.findControl ("Drum kit").bounds));

    // Selecting pad 1 plays it; the "Advanced" toggle of its details opens the panel.
    scenario.getAudio().takePeak();
    ASSERT_TRUE (scenario.click ("Drum pad 1"));
    EXPECT_TRUE (scenario.waitForSound()) << "pad 1 played nothing";
    ASSERT_TRUE (scenario.click ("Advanced"));
    const auto reverse = scenario.waitForControl ("Reverse");
    ASSERT_TRUE (reverse.isValid()) << "the advanced panel did not open";
    scenario.parkPointer();
    // The pad is looked up again because opening the panel may have moved it. Once it is still,
    // the picture taken next serves both to detect the reversal and to check the undo.
    const auto padArea = scenario.findControl ("Drum pad 1").bounds.reduced (6);
    ASSERT_TRUE (scenario.waitForStill (padArea));
    const auto forwards = scenario.picture ("advanced-open");

    // Reverse mirrors the pad's waveform, and the pad still plays.
    ASSERT_TRUE (scenario.click ("Reverse"));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (forwards, padArea)) << "the pad's waveform did not change";
    scenario.picture ("reversed");
    // A fixed pause of 1.5 seconds: the condition sleeps and then reports success.
    quarn_e2e::waitFor ([] { juce::Thread::sleep (1500); return true; });
    scenario.getAudio().takePeak();
    ASSERT_TRUE (scenario.click ("Drum pad 1"));
    EXPECT_TRUE (scenario.waitForSound()) << "the reversed pad played nothing";

    // One undo brings the waveform back as it was.
    scenario.parkPointer();
    ASSERT_TRUE (scenario.getX().pressKey ("z", juce::ModifierKeys::ctrlModifier));
    // Takes a new picture at each attempt, since the undo may need a moment to show.
    EXPECT_TRUE (quarn_e2e::waitFor ([&] { return Scenario::looksTheSame (forwards, scenario.picture ("undone"), padArea); }))
        << "undo did not restore the pad";

    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
