#include "Scenario.h"

#include <gtest/gtest.h>

namespace
{
using quarn_e2e::Scenario;

/** Waits until the program has played something louder than silence. */
bool heardSound (Scenario& scenario)
{
    return quarn_e2e::waitFor ([&] { return scenario.getAudio().takePeak() > 0.001f; }, 20000);
}
} // namespace

TEST (Standalone, ANewKitFillsThePadsAndAClickPlaysOne)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.getAudio().isReady()) << "the sound capture pipe could not be made";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    const auto pad = scenario.waitForControl ("Drum pad 4");
    ASSERT_TRUE (pad.isValid());
    scenario.parkPointer();
    const auto empty = scenario.picture ("empty-kit");

    // "New Kit" fills every pad from the open built-in map; pad 4 then shows a waveform.
    ASSERT_TRUE (scenario.click ("New Kit"));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (empty, pad.bounds.reduced (6)));
    EXPECT_TRUE (scenario.waitForStill (scenario.findControl ("Drum kit").bounds));
    scenario.picture ("new-kit");

    // A click on the pad plays its sample.
    scenario.getAudio().takePeak();
    ASSERT_TRUE (scenario.click ("Drum pad 4"));
    EXPECT_TRUE (heardSound (scenario)) << "pad 4 played nothing";
    scenario.picture ("pad-4-played");

    // A right click mutes it: the next click is silent.
    ASSERT_TRUE (scenario.rightClick ("Drum pad 4"));
    quarn_e2e::waitFor ([] { juce::Thread::sleep (600); return true; });
    scenario.getAudio().takePeak();
    ASSERT_TRUE (scenario.click ("Drum pad 4"));
    quarn_e2e::waitFor ([] { juce::Thread::sleep (1500); return true; });
    EXPECT_LT (scenario.getAudio().takePeak(), 0.001f) << "a muted pad still played";
    scenario.picture ("pad-4-muted");

    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
