/*
 * Checks a picture button with a caption below it: its layout, its hover growth and the white
 * flash after a click. Mouse events go straight to the button, its hover detector or its picture,
 * and the stage then advances the animations by fixed amounts of time, so intermediate states can
 * be compared exactly. The overlay colour serves as the measure of how far the flash has faded.
 */
#include "ToolkitTestHelpers.h"
#include "view/StyleSheet.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/toolkit/RandomButton.h"

#include <gtest/gtest.h>

using toolkit_test::mouseEvent;

namespace
{
struct RandomButtonFixture : public ::testing::Test
{
    RandomButtonFixture()
    {
        stage.addAndMakeVisible (button);
        button.setBounds (0, 0, 100, 140);
    }

    /** What the flash layer currently paints its square with. */
    juce::Colour overlayColour() { return button.getOverlay().getIcon().getOutlineColour(); }

    toolkit_test::Stage stage;
    view::RandomButton button { "Drum Kit", view::makeIcon (view::EmbeddedIcon::folder), "Pick a random kit" };
};
} // namespace

TEST_F (RandomButtonFixture, HoverGrowsThePictureAndBrightensTheCaption)
{
    // At rest the picture is inset by 5 pixels within the 100 pixel square at the top; hovering
    // removes the inset. The caption gets the remaining 140 - 100 = 40 pixels.
    EXPECT_EQ (button.getIconButton().getBounds(), juce::Rectangle<int> (5, 5, 90, 90));
    EXPECT_EQ (button.getOverlay().getBounds(), juce::Rectangle<int> (5, 5, 90, 90));
    EXPECT_EQ (button.getCaption().getBounds(), juce::Rectangle<int> (0, 100, 100, 40));
    EXPECT_EQ (button.getCaption().getText(), "Drum Kit");
    EXPECT_EQ (button.getCaption().findColour (juce::TextEditor::textColourId), juce::Colour (view::style::colours::text::primary));

    button.getHoverDetector().mouseEnter (mouseEvent (button, { 50.0f, 120.0f }));
    stage.finishAnimations();
    EXPECT_EQ (button.getIconButton().getBounds(), juce::Rectangle<int> (0, 0, 100, 100));
    EXPECT_EQ (button.getCaption().findColour (juce::TextEditor::textColourId), juce::Colour (view::style::colours::text::highlight));

    button.getHoverDetector().mouseExit (mouseEvent (button, { -5.0f, -5.0f }));
    stage.step (0.1f); // halfway back at 5 per second
    EXPECT_NEAR (button.getHoverAmount(), 0.5f, 1.0e-4f);
    // Half the hover amount gives an inset of 2.5, which becomes 2 in whole pixels.
    EXPECT_EQ (button.getIconButton().getX(), 2);
}

// The square needs 100 of the 80 available pixels; the caption's height must end at zero, not at
// -20.
TEST_F (RandomButtonFixture, AShortButtonGivesTheCaptionNoHeight)
{
    button.setSize (100, 80);
    EXPECT_EQ (button.getCaption().getHeight(), 0);
}

TEST_F (RandomButtonFixture, AClickOnTheCaptionFlashesAndCallsOnClick)
{
    std::vector<bool> clicks;
    button.onClick = [&clicks] (bool b) { clicks.push_back (b); };

    button.mouseDown (mouseEvent (button, { 50.0f, 120.0f }));
    button.mouseUp (mouseEvent (button, { 50.0f, 120.0f }));
    EXPECT_EQ (clicks, (std::vector<bool> { true }));
    // The flash starts at about half opacity and fades linearly over one second, so 0.25 remains
    // after 0.5 seconds.
    EXPECT_EQ (overlayColour(), juce::Colour (0x80ffffff));

    stage.step (0.5f);
    EXPECT_NEAR (overlayColour().getFloatAlpha(), 0.25f, 0.01f);
    stage.step (0.5f);
    EXPECT_EQ (overlayColour(), juce::Colour (0x00ffffff));

    // A click on the picture child must reach the same callback as one on the caption.
    auto& picture = button.getIconButton();
    picture.mouseDown (mouseEvent (picture, { 40.0f, 40.0f }));
    picture.mouseUp (mouseEvent (picture, { 40.0f, 40.0f }));
    EXPECT_EQ (clicks.size(), 2u);
}

// With no callback set, a release inside still starts the flash.
TEST_F (RandomButtonFixture, WithoutOnClickAClickOnlyFlashes)
{
    button.mouseUp (mouseEvent (button, { 50.0f, 120.0f }));
    EXPECT_EQ (overlayColour(), juce::Colour (0x80ffffff));

    button.mouseUp (mouseEvent (button, { 50.0f, 200.0f })); // released outside: no press
    stage.finishAnimations();
    EXPECT_EQ (overlayColour(), juce::Colour (0x00ffffff));
}
