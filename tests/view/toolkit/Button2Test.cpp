/*
 * Tests the toolkit button alone and in a group: press and release, the fading highlight,
 * exclusive selection, and the layout of icon, text and corners. Selection and clicks take effect
 * at once, while getSelectedAmount follows as an animation, so the tests advance the stage before
 * expecting it to reach zero.
 */
#include "ToolkitTestHelpers.h"
#include "view/toolkit/Button2.h"
#include "view/toolkit/Button2Group.h"
#include "view/toolkit/EmbeddedIcons.h"

#include <gtest/gtest.h>

using toolkit_test::centreOf;
using toolkit_test::mouseEvent;

namespace
{
const view::Button2::Colours colours { juce::Colour (0xff808080), juce::Colour (0xff202020), juce::Colour (0xffffffff),
                                       juce::Colour (0xff303030), juce::Colour (0xff000000), juce::Colour (0xffd0d0d0) };
}

TEST (Button2, APushButtonShowsOnWhilePressedAndClicksOnReleaseInside)
{
    toolkit_test::Stage stage;
    view::Button2 button ("Go");
    stage.addAndMakeVisible (button);
    button.setBounds (0, 0, 80, 28);
    data::CallbackHandles handles;
    int clicks = 0;
    button.addOnClick (handles, [&] (bool) { ++clicks; });

    // Until colours are set the button paints nothing.
    EXPECT_TRUE (toolkit_test::isBlank (toolkit_test::snapshot (button)));
    button.setColours (colours);
    const auto idle = toolkit_test::snapshot (button);

    button.mouseDown (mouseEvent (button, centreOf (button)));
    EXPECT_EQ (button.getCurrentBackground(), colours.backgroundOn);
    EXPECT_TRUE (toolkit_test::differ (idle, toolkit_test::snapshot (button)));

    button.mouseUp (mouseEvent (button, centreOf (button)));
    EXPECT_EQ (clicks, 1);
    // The highlight outlasts the release: it is still fading after 0.1 s and gone after 0.16 s.
    stage.step (0.1f);
    EXPECT_GT (button.getSelectedAmount(), 0.0f);
    stage.step (0.06f);
    EXPECT_EQ (button.getSelectedAmount(), 0.0f);

    button.mouseDown (mouseEvent (button, centreOf (button)));
    // The release at x = 200 is outside the 80 px wide button, which cancels the click.
    button.mouseUp (mouseEvent (button, { 200.0f, 5.0f }));
    EXPECT_EQ (clicks, 1);
}

TEST (Button2, AGroupKeepsOneSelected)
{
    toolkit_test::Stage stage;
    view::Button2 a ("A"), b ("B");
    for (auto* button : { &a, &b })
    {
        stage.addAndMakeVisible (*button);
        // Both buttons share the same bounds. That does no harm, as events are sent to a button
        // directly and no hit test takes place.
        button->setBounds (0, 0, 50, 20);
        button->setColours (colours);
    }
    view::Button2Group group;
    group.setButtons ({ &a, &b });
    data::CallbackHandles handles;
    int clicks = 0;
    a.addOnClick (handles, [&] (bool) { ++clicks; });

    // Selecting through the group changes the state without calling the click listeners.
    group.select (&a);
    EXPECT_TRUE (a.isSelected());
    EXPECT_EQ (clicks, 0);

    // Clicking the selected button does not deselect it, but its listeners are still called.
    a.mouseDown (mouseEvent (a, centreOf (a)));
    a.mouseUp (mouseEvent (a, centreOf (a)));
    EXPECT_TRUE (a.isSelected());
    EXPECT_EQ (clicks, 1);

    b.mouseDown (mouseEvent (b, centreOf (b)));
    b.mouseUp (mouseEvent (b, centreOf (b)));
    EXPECT_TRUE (b.isSelected());
    EXPECT_FALSE (a.isSelected());
    // The old button is deselected at once, while its highlight still fades.
    EXPECT_GT (a.getSelectedAmount(), 0.0f);
    stage.finishAnimations();
    EXPECT_EQ (a.getSelectedAmount(), 0.0f);

    view::Button2 stranger ("C");
    // A button that is not in the group is ignored, and the current selection stays.
    group.select (&stranger);
    EXPECT_TRUE (b.isSelected());
}

TEST (Button2, IconAndTextAreCentredAsOneRowAndCornersFollowTheMask)
{
    view::Button2 button ("Text");
    button.setIcon (view::makeIcon (view::EmbeddedIcon::folder));
    button.setColours (colours);
    button.setBounds (0, 0, 200, 30);
    const auto content = button.getContentWidth();
    // The row is an 18 px icon, a 6 px gap and the label. With a label 40 px wide the content
    // would be 64, starting at (200 - 64) / 2 = 68, and the label at 68 + 24 = 92.
    EXPECT_EQ (content, 18 + 6 + button.getLabel()->getWidth());
    EXPECT_EQ (button.getLabel()->getX(), (200 - content) / 2 + 18 + 6);

    button.setCornerRadius (8.0f);
    // The mask names the corners to be rounded, so the top ones are cut away and the bottom ones
    // keep the background up to the last pixel.
    button.setShape (view::Button2::topLeft | view::Button2::topRight);
    const auto image = toolkit_test::snapshot (button);
    EXPECT_TRUE (image.getPixelAt (0, 0).isTransparent());
    EXPECT_TRUE (image.getPixelAt (199, 0).isTransparent());
    EXPECT_EQ (image.getPixelAt (0, 29), colours.background);
    EXPECT_EQ (image.getPixelAt (199, 29), colours.background);
}
