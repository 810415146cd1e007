/*
 * Checks three small controls: a caption that acts for an icon button, a bar for choosing a range
 * between 0 and 1, and a holder that puts a label under a control. The caption tests send mouse
 * events to the caption and read the results from the icon, since the icon holds the state and
 * runs the callback. The range bar tests convert pixels to values on a bar 200 pixels wide, so one
 * pixel is 0.005. The last test needs no mouse and compares the bounds after each change of size,
 * label or control.
 */
#include "ToolkitTestHelpers.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabelButton.h"
#include "view/toolkit/LabeledControl.h"
#include "view/toolkit/RangeBar.h"

#include <gtest/gtest.h>

using toolkit_test::mouseEvent;

namespace
{
const juce::Colour normal (0xffd0d2d6), hover (0xffffffff);

struct LabelButtonFixture : public ::testing::Test
{
    LabelButtonFixture()
    {
        stage.addAndMakeVisible (icon);
        stage.addAndMakeVisible (caption);
        icon.setBounds (0, 0, 20, 20);
        // The caption starts where the icon ends, so a small negative x in its coordinates lies
        // over the icon.
        caption.setBounds (20, 0, 80, 20);
        icon.addOnClick (handles, [this] (bool state) { clicks.push_back (state); });
    }

    toolkit_test::Stage stage;
    view::IconButton icon { view::makeIcon (view::EmbeddedIcon::gear), "Show settings" };
    // The caption works through the icon, so the icon must be declared first and outlive it.
    view::LabelButton caption { icon, normal, hover };
    data::CallbackHandles handles;
    std::vector<bool> clicks;
};

struct RangeBarFixture : public ::testing::Test
{
    RangeBarFixture()
    {
        stage.addAndMakeVisible (bar);
        bar.setBounds (0, 0, 200, 20);
        // The callback gets the range by reference; the vector stores a copy, so later changes do
        // not alter earlier reports.
        bar.onRangeChanged = [this] (juce::Range<float>& r) { reports.push_back (r); };
    }

    // Leaves the button down, so that a test can look at the state during the drag. The drag event
    // also carries the point where the press began.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        bar.mouseDown (mouseEvent (bar, from));
        bar.mouseDrag (mouseEvent (bar, to, false, from));
    }

    toolkit_test::Stage stage;
    view::RangeBar bar;
    std::vector<juce::Range<float>> reports;
};
} // namespace

TEST_F (LabelButtonFixture, PressingTheCaptionFlipsAToggleEveryTime)
{
    EXPECT_EQ (static_cast<view::TooltipSource&> (caption).getTooltip(), "Show settings");
    caption.mouseDown (mouseEvent (caption, { 5.0f, 5.0f }));
    caption.mouseDown (mouseEvent (caption, { 5.0f, 5.0f }));
    EXPECT_EQ (clicks, (std::vector<bool> { true, false }));
    EXPECT_FALSE (icon.getToggleState());
}

TEST_F (LabelButtonFixture, APushButtonIsClickedThroughItsCaption)
{
    icon.setToggleable (false);
    // A press on the caption is enough for a full click, while the icon itself reports on release.
    caption.mouseDown (mouseEvent (caption, { 5.0f, 5.0f }));
    EXPECT_EQ (clicks, (std::vector<bool> { true }));
}

TEST_F (LabelButtonFixture, HoverLightsBothAndMovingOntoTheIconKeepsItHovered)
{
    caption.mouseEnter (mouseEvent (caption, { 5.0f, 5.0f }));
    EXPECT_EQ (caption.findColour (juce::Label::textColourId), hover);
    stage.finishAnimations();
    EXPECT_GT (icon.getHoverAmount(), 0.9f);

    caption.mouseExit (mouseEvent (caption, { -10.0f, 5.0f })); // over the icon at x 10
    stage.finishAnimations();
    EXPECT_GT (icon.getHoverAmount(), 0.9f);

    // The caption's colour follows the icon's hover state, even when the change is made on the
    // icon.
    icon.setHovered (false, true);
    EXPECT_EQ (caption.findColour (juce::Label::textColourId), normal);
}

TEST_F (RangeBarFixture, APressBesideTheRangeCentresItClampedAndReportsOnce)
{
    bar.setRange ({ 0.4f, 0.6f });
    EXPECT_EQ (bar.getRangeRectangle().getX(), 80);
    // Pixel 10 is 0.05. Centring a range of length 0.2 there would start it at -0.05, so it is
    // moved to 0.0 to 0.2. The tolerance of 0.006 allows for about one pixel.
    bar.mouseDown (mouseEvent (bar, { 10.0f, 10.0f }));
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_NEAR (reports[0].getStart(), 0.0f, 0.006f);
    EXPECT_NEAR (reports[0].getEnd(), 0.2f, 0.006f);
    EXPECT_EQ (bar.getDragMode(), view::RangeBar::moveRange);
    bar.mouseUp (mouseEvent (bar, { 10.0f, 10.0f }));

    reports.clear();
    // Pixel 150 is 0.75, so the same length now gives 0.65 to 0.85 without clamping.
    bar.mouseDown (mouseEvent (bar, { 150.0f, 10.0f }));
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_NEAR (reports[0].getStart(), 0.65f, 0.006f);
    EXPECT_NEAR (reports[0].getEnd(), 0.85f, 0.006f);
}

TEST_F (RangeBarFixture, EdgesStopTwoPercentFromEachOther)
{
    bar.setRange ({ 0.4f, 0.6f });
    EXPECT_EQ (bar.hitTestX (81), view::RangeBar::leftEdge);
    EXPECT_EQ (bar.hitTestX (118), view::RangeBar::rightEdge);
    EXPECT_EQ (bar.hitTestX (100), view::RangeBar::moveRange);
    EXPECT_EQ (bar.hitTestX (50), view::RangeBar::noDrag);

    // The left edge is pulled towards 0.95 but stops at 0.58, which is 0.02 below the right edge
    // at 0.6.
    drag ({ 80.0f, 10.0f }, { 190.0f, 10.0f });
    EXPECT_NEAR (bar.getRange().getStart(), 0.58f, 0.006f);
    EXPECT_NEAR (bar.getRange().getEnd(), 0.6f, 0.006f);
    bar.mouseUp (mouseEvent (bar, { 190.0f, 10.0f }));

    drag ({ 120.0f, 10.0f }, { 0.0f, 10.0f });
    EXPECT_NEAR (bar.getRange().getEnd(), 0.6f, 0.006f);
    // Pixel 300 would be 1.5; the right edge stops at 1.0.
    drag ({ 120.0f, 10.0f }, { 300.0f, 10.0f });
    EXPECT_NEAR (bar.getRange().getEnd(), 1.0f, 0.006f);
}

TEST_F (RangeBarFixture, MovingDownNarrowsAroundThePointerAndUpWidens)
{
    bar.setRange ({ 0.4f, 0.6f });
    // Moving 100 pixels down shrinks the length from 0.2 to 0.05. The pointer stays at 0.5, so the
    // start is 0.5 - 0.025 = 0.475.
    drag ({ 100.0f, 10.0f }, { 100.0f, 110.0f });
    EXPECT_NEAR (bar.getRange().getLength(), 0.05f, 1e-6f);
    EXPECT_NEAR (bar.getRange().getStart(), 0.475f, 1e-6f);
    bar.mouseUp (mouseEvent (bar, { 100.0f, 110.0f }));

    bar.setRange ({ 0.4f, 0.6f });
    // Here the pointer also moves to 0.95. A length of 0.8 around it would reach 1.35, so the
    // range ends up as 0.2 to 1.0.
    drag ({ 100.0f, 10.0f }, { 190.0f, -40.0f });
    EXPECT_NEAR (bar.getRange().getLength(), 0.8f, 1e-5f);
    EXPECT_NEAR (bar.getRange().getEnd(), 1.0f, 1e-6f); // shifted back inside, keeping its length
    // No mouseUp was sent, so this shows that disabling the bar ends a drag in progress.
    bar.setEnabled (false);
    EXPECT_EQ (bar.getDragMode(), view::RangeBar::noDrag);
}

TEST (LabeledControl, TheCaptionSitsBelowAndTheControlTakesTheRest)
{
    view::LabeledControl labeled;
    labeled.setText ("Gain");
    auto* control = new juce::Component();
    // The holder takes ownership; the raw pointer is kept just to read the bounds. An empty layout
    // function gives the control the whole area above the label.
    labeled.setControl (std::unique_ptr<juce::Component> (control), {});
    labeled.setBounds (0, 0, 60, 10);
    EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (0, 0, 60, 0));
    // The label keeps its height of 16 and its bottom edge at 10, so it starts at -6 and the
    // control gets a height of zero, not a negative one.
    EXPECT_EQ (labeled.getLabel().getBounds(), juce::Rectangle<int> (0, -6, 60, 16));

    labeled.setSize (60, 50);
    labeled.setCompactLabel();
    EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (0, 0, 60, 40));

    auto* replacement = new juce::Component();
    // The area is 60 by 40 here, and taking 5 off each side leaves 50 by 30. The new control is
    // laid out at once, and the old one is no longer a child.
    labeled.setControl (std::unique_ptr<juce::Component> (replacement), [] (auto area) { return area.reduced (5); });
    EXPECT_EQ (replacement->getBounds(), juce::Rectangle<int> (5, 5, 50, 30));
    EXPECT_EQ (labeled.getNumChildComponents(), 2);

    const auto enabled = labeled.getLabel().findColour (juce::Label::textColourId);
    labeled.setEnabled (false);
    EXPECT_EQ (labeled.getLabel().findColour (juce::Label::textColourId), enabled.withAlpha ((juce::uint8) 0x4c));
}
