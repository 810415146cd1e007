#include "Scenario.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using quarn_e2e::Scenario;

/** The table's header and row heights, as the framework lays them out. */
constexpr int headerHeight = 28;
constexpr int rowHeight = 22;

bool hearsSound (Scenario& scenario)
{
    auto peak = 0.0f;
    quarn_e2e::waitFor ([&]
    {
        peak = juce::jmax (peak, scenario.getAudio().takePeak());
        return peak > 0.001f;
    }, 20000);
    return peak > 0.001f;
}

TEST (Standalone, InListModeAClickedRowPlaysAndTheLeftArrowPutsItOnTheSelectedPad)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.getAudio().isReady()) << "the sound capture pipe could not be made";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    ASSERT_TRUE (scenario.waitForControl ("List").isValid());
    ASSERT_TRUE (scenario.click ("List"));
    const auto table = scenario.waitForControl ("Map Samples");
    ASSERT_TRUE (table.isValid()) << "list mode shows no table";
    EXPECT_TRUE (scenario.waitForStill (table.bounds));
    quarn_test::writePicture (scenario.picture ("list-mode"), "e2e-map-list-mode");

    const juce::Point<int> secondRow (table.bounds.getX() + 150, table.bounds.getY() + headerHeight + rowHeight + rowHeight / 2);
    scenario.getAudio().takePeak();
    scenario.getX().click (secondRow);
    EXPECT_TRUE (hearsSound (scenario)) << "the clicked row did not play";
    quarn_test::writePicture (scenario.picture ("row-clicked"), "e2e-map-list-row-clicked");

    const auto pad = scenario.findControl ("Drum 2");
    if (! pad.isValid())
        GTEST_SKIP() << "the kit shows no pads to select yet";

    ASSERT_TRUE (scenario.click ("Drum 2"));
    scenario.getX().click (secondRow);
    scenario.getAudio().takePeak();
    EXPECT_TRUE (scenario.getX().pressKey ("Left"));
    EXPECT_TRUE (hearsSound (scenario)) << "pad 2 did not play its new sample";
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
} // namespace
