/*
 * Checks that a HighlightComponent paints a frame only while it is lit and lets clicks through to
 * what lies below.
 */
#include "view/toolkit/HighlightComponent.h"
#include "view/toolkit/ToolkitTestHelpers.h"

#include <gtest/gtest.h>

TEST (HighlightComponent, FramesOnlyWhileLitAndNeverTakesClicks)
{
    toolkit_test::Stage stage;
    juce::Component below;
    view::HighlightComponent marker;
    stage.addAndMakeVisible (below);
    stage.addAndMakeVisible (marker);
    below.setBounds (0, 0, 100, 50);
    marker.setBounds (0, 0, 100, 50);

    EXPECT_TRUE (toolkit_test::isBlank (toolkit_test::snapshot (marker)));
    marker.setHighlighted (true);
    const auto lit = toolkit_test::snapshot (marker);
    // The point 50, 0 is on the top edge and 50, 25 in the middle, which stays clear even while
    // lit.
    EXPECT_GT (lit.getPixelAt (50, 0).getRed(), 240);
    EXPECT_EQ (lit.getPixelAt (50, 25).getAlpha(), 0);
    EXPECT_FALSE (marker.hitTest (50, 25));
    EXPECT_FALSE (marker.hitTest (50, 0)) << "not even on its frame";
}
