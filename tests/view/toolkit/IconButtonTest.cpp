/*
 * Drives a view::IconButton with hand-made mouse events and checks its callbacks, toggle state,
 * icon colours and opacity. The fixture's click callback appends each reported state to clicks, so
 * the tests can tell a silent change from a reported one. Hover and press effects are animated:
 * tests call stage.finishAnimations() or stage.step() before they read values that take time to
 * settle. The last test builds its own button with two icons, which the fixture's single-icon
 * button cannot cover.
 */
#include "ToolkitTestHelpers.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/toolkit/IconButton.h"

#include <gtest/gtest.h>

using toolkit_test::centreOf;
using toolkit_test::mouseEvent;

namespace
{
struct IconButtonFixture : public ::testing::Test
{
    IconButtonFixture()
    {
        stage.addAndMakeVisible (button);
        button.setBounds (0, 0, 28, 28);
        // The vector keeps the order and the value of each report, so both a missing and a doubled
        // callback would show.
        button.addOnClick (handles, [this] (bool v) { clicks.push_back (v); });
    }

    toolkit_test::Stage stage;
    view::IconButton button { view::makeIcon (view::EmbeddedIcon::gear), "Settings" };
    data::CallbackHandles handles;
    std::vector<bool> clicks;
};
} // namespace

TEST_F (IconButtonFixture, APushButtonReportsOnReleaseInsideOnly)
{
    button.setToggleable (false);
    button.mouseDown (mouseEvent (button, centreOf (button)));
    stage.finishAnimations();
    // The press is visible as a full toggle amount, but nothing is reported until the release.
    EXPECT_FLOAT_EQ (button.getToggleAmount(), 1.0f);
    EXPECT_TRUE (clicks.empty());

    button.mouseUp (mouseEvent (button, centreOf (button)));
    EXPECT_EQ (clicks, std::vector<bool> { true });
    // The amount is back at zero right after the release, without another animation step.
    EXPECT_FLOAT_EQ (button.getToggleAmount(), 0.0f);

    button.mouseDown (mouseEvent (button, centreOf (button)));
    // The button is 28 pixels wide and high, so (40, 40) is outside. Letting go there cancels the
    // click, and the count stays at one from the release above.
    button.mouseDrag (mouseEvent (button, { 40.0f, 40.0f }));
    stage.finishAnimations();
    button.mouseUp (mouseEvent (button, { 40.0f, 40.0f }));
    EXPECT_EQ (clicks.size(), 1u);
    EXPECT_FLOAT_EQ (button.getToggleAmount(), 0.0f);
}

TEST_F (IconButtonFixture, ARightReleaseIsARightClickOnlyWhenSomeoneListens)
{
    button.setToggleable (false);
    // The last argument makes this a right-button event. With no right-click listener it counts as
    // an ordinary click; once one is added, the same release goes to that listener and clicks
    // stays as it was.
    button.mouseUp (mouseEvent (button, centreOf (button), true));
    EXPECT_EQ (clicks.size(), 1u);

    int rightClicks = 0;
    button.addOnRightClick (handles, [&] (bool) { ++rightClicks; });
    button.mouseUp (mouseEvent (button, centreOf (button), true));
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks.size(), 1u);
}

TEST_F (IconButtonFixture, ToggledOnSilentlyCannotBeClickedOffButCanBeSet)
{
    button.setToggledOnSilently();
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (clicks.empty());

    // A user's click cannot turn this state off and reports nothing, whereas setToggleState from
    // code can change it.
    button.mouseUp (mouseEvent (button, centreOf (button)));
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (clicks.empty());

    button.setToggleState (false, true, false);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_TRUE (clicks.empty());

    // The third argument decides whether the callback runs: the call with false above left clicks
    // empty, this one adds an entry.
    button.setToggleState (true, true, true);
    EXPECT_EQ (clicks, std::vector<bool> { true });
}

TEST_F (IconButtonFixture, ColoursFollowTheStatesAndKeepFillAndOutlineApart)
{
    // The order shows in the checks below: the first colour is for on, the second for off and the
    // fourth for off while hovered.
    button.setFillColours (juce::Colour (0xff00ff00), juce::Colour (0xff0000ff), juce::Colour (0xffffffff),
                           juce::Colour (0xff808080));
    EXPECT_EQ (button.getIcon().getFillColour(), juce::Colour (0xff0000ff));

    const auto off = toolkit_test::snapshot (button);
    button.mouseEnter (mouseEvent (button, centreOf (button)));
    stage.finishAnimations();
    EXPECT_EQ (button.getIcon().getFillColour(), juce::Colour (0xff808080));
    const auto hovered = toolkit_test::snapshot (button);
    // This release switches the button on. The mouse then has to leave, or the hovered colour
    // would be read instead of the plain on colour.
    button.mouseUp (mouseEvent (button, centreOf (button)));
    button.mouseExit (mouseEvent (button, { -5.0f, -5.0f }));
    stage.finishAnimations();
    EXPECT_EQ (button.getIcon().getFillColour(), juce::Colour (0xff00ff00));
    const auto on = toolkit_test::snapshot (button);

    EXPECT_FALSE (toolkit_test::isBlank (off));
    EXPECT_TRUE (toolkit_test::differ (off, hovered));
    EXPECT_TRUE (toolkit_test::differ (off, on));

    // Asking for the outline's colour as fill must not merge the two groups.
    button.setFillColours (juce::Colour (0xff000000), juce::Colour (0xff000000), juce::Colour (0xff000000),
                           juce::Colour (0xff000000));
    button.setOutlineColours (juce::Colour (0xffffffff), juce::Colour (0xffffffff), juce::Colour (0xffffffff),
                              juce::Colour (0xffffffff));
    EXPECT_EQ (button.getIcon().getFillColour(), juce::Colour (0xff000000));
    EXPECT_EQ (button.getIcon().getOutlineColour(), juce::Colour (0xffffffff));
}

TEST_F (IconButtonFixture, DisabledDimsAndHiddenIgnoresClicks)
{
    button.setEnabled (false);
    EXPECT_NEAR (button.getIcon().getOpacity(), 0.3f, 1.0e-6f);
    const auto disabled = toolkit_test::snapshot (button);
    button.setEnabled (true);
    EXPECT_TRUE (toolkit_test::differ (disabled, toolkit_test::snapshot (button)));

    // Hiding this way leaves the component visible to the framework and sets the icon's opacity to
    // zero, so the button itself must ignore the release that follows.
    button.setShown (false, true);
    EXPECT_TRUE (button.isVisible());
    EXPECT_FLOAT_EQ (button.getIcon().getOpacity(), 0.0f);
    button.mouseUp (mouseEvent (button, centreOf (button)));
    EXPECT_TRUE (clicks.empty());
}

TEST (IconButton, TwoDrawablesShowTheFirstExactlyWhileOn)
{
    toolkit_test::Stage stage;
    view::IconButton button (view::makeIcon (view::EmbeddedIcon::pause), view::makeIcon (view::EmbeddedIcon::play), "Play");
    stage.addAndMakeVisible (button);
    EXPECT_FALSE (button.getIcon().isVisible());
    EXPECT_TRUE (button.getSecondIcon().isVisible());

    button.setToggleState (true, false, false);
    // The icons swap with a delay: after 0.04 the second one is still shown, after 0.06 in all the
    // first has taken its place.
    stage.step (0.04f);
    EXPECT_FALSE (button.getIcon().isVisible());
    stage.step (0.02f);
    EXPECT_TRUE (button.getIcon().isVisible());
    EXPECT_FALSE (button.getSecondIcon().isVisible());
}
