#include "Scenario.h"

#include <gtest/gtest.h>

using quarn_e2e::Scenario;

namespace
{
/** Plays the pad by a click, twice, and gives the loudest level it reached. The wait for the
    hit keeps the peaks it takes: the block that first carries the hit is mostly its attack, the
    loudest part, and on a loaded machine one read of the pipe can hold the whole of it. */
float playAndMeasure (Scenario& scenario, const juce::String& pad)
{
    auto& audio = scenario.getAudio();
    auto loudest = 0.0f;
    for (int play = 0; play < 2; ++play)
    {
        quarn_e2e::waitFor ([] { juce::Thread::sleep (1500); return true; });
        audio.takePeak();
        if (! scenario.click (pad))
            return 0.0f;
        auto heard = 0.0f;
        if (! quarn_e2e::waitFor ([&] { heard = juce::jmax (heard, audio.takePeak()); return heard > 0.001f; }, 20000))
            return 0.0f;
        quarn_e2e::waitFor ([] { juce::Thread::sleep (1000); return true; });
        loudest = juce::jmax (loudest, heard, audio.takePeak());
    }
    return loudest;
}
} // namespace

TEST (Standalone, TypedGainMakesThePadQuieterAndUndoBringsItBack)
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

    // Selecting pad 1 shows its knobs; its level at 0 dB is the reference.
    const auto before = playAndMeasure (scenario, "Drum pad 1");
    ASSERT_GT (before, 0.0f) << "pad 1 played nothing";
    const auto gain = scenario.waitForControl ("Drum Gain");
    ASSERT_TRUE (gain.isValid());
    scenario.parkPointer();
    ASSERT_TRUE (scenario.waitForStill (gain.bounds));
    const auto atZero = scenario.picture ("gain-0db");

    ASSERT_TRUE (scenario.click ("Drum Gain"));
    scenario.getX().typeText ("-6");
    scenario.getX().pressKey ("Return");
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (atZero, gain.bounds)) << "the knob did not move";
    scenario.picture ("gain-minus-6db");

    const auto quieter = playAndMeasure (scenario, "Drum pad 1");
    EXPECT_GT (quieter, 0.0f);
    EXPECT_LT (quieter, before * 0.75f) << "-6 dB should halve the level";

    // Undo restores the gain: the knob looks as it did and the pad is as loud as before.
    scenario.parkPointer();
    ASSERT_TRUE (scenario.getX().pressKey ("z", juce::ModifierKeys::ctrlModifier));
    quarn_e2e::waitFor ([&] { return Scenario::looksTheSame (atZero, scenario.picture ("gain-undone"), gain.bounds); });
    const auto restored = playAndMeasure (scenario, "Drum pad 1");
    EXPECT_GT (restored, quieter * 1.3f) << "undo did not bring the level back";
    scenario.parkPointer();
    quarn_e2e::waitFor ([] { juce::Thread::sleep (2500); return true; });
    EXPECT_TRUE (Scenario::looksTheSame (atZero, scenario.picture ("gain-restored"), gain.bounds)) << "the knob does not read 0.00 db again";

    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
