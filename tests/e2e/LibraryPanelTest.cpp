#include "Scenario.h"

#include <gtest/gtest.h>

namespace
{
using quarn_e2e::Scenario;

/** Whether the screen shows the white ring of the open map at the top of the badge's circle. */
bool wearsLoadedRing (const juce::Image& screen, const quarn_e2e::Control& badge)
{
    // The circle of a 200 × 150 badge spans 115 pixels from 5 below its top; the ring is its outer 6.
    const auto scale = static_cast<float> (badge.bounds.getHeight()) / 150.0f;
    const auto x = badge.bounds.getCentreX();
    const auto y = badge.bounds.getY() + juce::roundToInt (8.0f * scale);
    const auto pixel = screen.getPixelAt (x, y);
    return pixel.getRed() > 230 && pixel.getGreen() > 230 && pixel.getBlue() > 230;
}
} // namespace

TEST (Standalone, MapsPanelShowsTheOpenMapAndOpensItAgain)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    // The "Maps" button of the top bar goes by its tooltip.
    ASSERT_TRUE (scenario.click ("Create a new map or switch to a previous one"));
    ASSERT_TRUE (scenario.waitForControl ("Create New Map").isValid());
    const auto badge = scenario.waitForControl ("map-badge");
    ASSERT_TRUE (badge.isValid()) << "the built-in map has no badge";
    scenario.parkPointer();
    const auto panelArea = scenario.getWindowBounds();
    ASSERT_TRUE (scenario.waitForStill (panelArea));
    EXPECT_TRUE (wearsLoadedRing (scenario.picture ("library-open"), badge));

    // A content scan hides the grid behind its spinner, and a first start may begin one late: a click
    // that met the spinner is given again once the scan is over (the refresh button is back).
    auto opened = false;
    for (int attempt = 0; attempt < 3 && ! opened; ++attempt)
    {
        ASSERT_TRUE (scenario.waitForControl ("Refresh list").isValid());
        ASSERT_TRUE (scenario.click ("map-badge"));
        opened = quarn_e2e::waitFor ([&] { return ! scenario.findControl ("Create New Map").isValid(); }, 15000);
    }
    EXPECT_TRUE (opened);
    EXPECT_TRUE (scenario.waitForControl ("Map").isValid());
    scenario.picture ("map-again");
}
