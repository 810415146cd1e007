/*
 * Drives a button by handing it mouse events directly, then checks the clicks it reports, its
 * colours and its painted pixels. Apart from the segment test, each test passes its own local
 * button to the fixture's place, which sizes it and collects the reported states in clicks.
 * Colours are tweened, so a test steps or finishes the stage's animations before it reads a
 * settled one. Toggles are also bound to data values to check that changes travel both ways.
 */
#include "ToolkitTestHelpers.h"
#include "data/DataValue.h"
#include "view/Style.h"
#include "view/toolkit/Button.h"

#include <gtest/gtest.h>

using toolkit_test::centreOf;
using toolkit_test::mouseEvent;

namespace
{
struct ButtonFixture : public ::testing::Test
{
    void place (view::Button& b)
    {
        stage.addAndMakeVisible (b);
        b.setBounds (0, 0, 100, 28);
        // The button is a local of the test, so it is destroyed before the stage, the handles and
        // the vector that this callback writes to.
        b.addOnClick (handles, [this] (bool v) { clicks.push_back (v); });
    }

    toolkit_test::Stage stage;
    data::CallbackHandles handles;
    std::vector<bool> clicks;
};
} // namespace

TEST_F (ButtonFixture, APushButtonReportsThePressAndNothingOnRelease)
{
    view::Button push ("Push", false, {});
    place (push);
    const auto idle = toolkit_test::snapshot (push);

    push.mouseDown (mouseEvent (push, centreOf (push)));
    EXPECT_EQ (clicks, std::vector<bool> { true });
    stage.finishAnimations();
    EXPECT_EQ (push.getCurrentFill(), push.getColours().onFill);
    const auto pressed = toolkit_test::snapshot (push);

    // The release lies outside the 100 pixel wide button, and it must still add no second click.
    push.mouseUp (mouseEvent (push, { 200.0f, 5.0f }));
    stage.finishAnimations();
    EXPECT_EQ (clicks.size(), 1u);
    EXPECT_FALSE (push.getToggleState());
    EXPECT_FALSE (toolkit_test::isBlank (idle));
    EXPECT_TRUE (toolkit_test::differ (idle, pressed));
}

TEST_F (ButtonFixture, HoverAnimatesToTheBrighterSet)
{
    view::Button push ("Push", false, {});
    place (push);
    std::vector<bool> hovers;
    push.addOnHoverChanged (handles, [&] (bool h) { hovers.push_back (h); });

    push.mouseEnter (mouseEvent (push, centreOf (push)));
    // The tween is caught in flight at 0.05 s and must have arrived at 0.11 s, so a jump straight
    // to the hover colour would fail.
    stage.step (0.05f);
    EXPECT_NE (push.getCurrentFill(), juce::Colour (0xff4e5053));
    stage.step (0.06f);
    EXPECT_EQ (push.getCurrentFill(), juce::Colour (0xff4e5053));
    EXPECT_EQ (push.getCurrentText(), juce::Colour (0xffe3e4e6));
    push.mouseExit (mouseEvent (push, { -5.0f, -5.0f }));
    EXPECT_EQ (hovers, (std::vector<bool> { true, false }));
}

TEST_F (ButtonFixture, ABoundToggleWritesOnceAndFollowsOtherWriters)
{
    view::Button toggle ("Toggle", true, {});
    place (toggle);
    data::DataValue value ("show_drums_panel", false, 1);
    int modelCalls = 0;
    data::CallbackHandles modelHandles;
    value.addCallback (modelHandles, [&] (juce::var&) { ++modelCalls; }, &modelHandles);
    // Zeroed after registering, so that a call made by addCallback itself would not count as a
    // write.
    modelCalls = 0;

    toggle.bindValue (&value);
    EXPECT_TRUE (clicks.empty());

    // x = 300 is far outside the button, yet the toggle flips: a release counts wherever it lands.
    // The single model call shows that the bound value is written once, with no echo.
    toggle.mouseUp (mouseEvent (toggle, { 300.0f, 5.0f }));
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_TRUE ((bool) value.getValue());
    EXPECT_EQ (modelCalls, 1);
    EXPECT_EQ (clicks, std::vector<bool> { true });

    value.setValue (false, nullptr);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (clicks, (std::vector<bool> { true, false }));
    EXPECT_EQ (modelCalls, 2);

    data::DataValue number ("gain", 1.0);
    toggle.bindValue (&number);
    value.setValue (true, nullptr);
    EXPECT_TRUE (toggle.getToggleState());
}

TEST_F (ButtonFixture, SameStateDoesNothingAndAValueDestroyedFirstIsNotWritten)
{
    view::Button toggle ("Toggle", true, {});
    place (toggle);
    toggle.setToggleState (false, true, nullptr);
    EXPECT_TRUE (clicks.empty());

    {
        // The value dies at the end of this scope while the toggle is still bound to it. The
        // release below must flip the toggle without touching the dead value.
        data::DataValue value ("mute", false, 1);
        toggle.bindValue (&value);
    }
    toggle.mouseUp (mouseEvent (toggle, centreOf (toggle)));
    EXPECT_TRUE (toggle.getToggleState());
}

TEST_F (ButtonFixture, DisabledPaintsDimmedAndIgnoresTheMouse)
{
    view::Button push ("Push", false, {});
    place (push);
    const auto enabled = toolkit_test::snapshot (push);
    push.setEnabled (false);
    push.mouseDown (mouseEvent (push, centreOf (push)));
    EXPECT_TRUE (clicks.empty());
    EXPECT_TRUE (toolkit_test::differ (enabled, toolkit_test::snapshot (push)));
}

TEST_F (ButtonFixture, SegmentEndsJoinIntoOneBox)
{
    view::Button left ("L", true, {}), right ("R", true, {});
    // The style is a shared singleton, so the flag is put back right after the snapshot; otherwise
    // later tests would paint without shadows.
    view::Style::getInstance()->drawShadows = false;
    stage.addAndMakeVisible (left);
    stage.addAndMakeVisible (right);
    left.setBounds (0, 0, 60, 28);
    right.setBounds (60, 0, 60, 28);
    left.setShape (1);
    right.setShape (2);
    const auto image = stage.createComponentSnapshot ({ 0, 0, 120, 28 }, false, 1.0f);
    view::Style::getInstance()->drawShadows = true;

    const auto fill = left.getColours().offFill;
    const auto isFill = [&] (int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        // Nearly opaque and within 2 steps of the fill in red and blue, which leaves room for
        // blending and rounding.
        return c.getAlpha() > 0xf0 && std::abs (c.getRed() - fill.getRed()) <= 2 && std::abs (c.getBlue() - fill.getBlue()) <= 2;
    };
    // Columns 59 and 60 are the two sides of the seam and must be filled near the top edge, while
    // the outer corners stay rounded.
    EXPECT_TRUE (isFill (59, 4));
    EXPECT_TRUE (isFill (60, 4));
    EXPECT_FALSE (isFill (1, 1));
    EXPECT_FALSE (isFill (118, 1));
}
