/*
 * Checks hover reports across nested, separate and destroyed components, and the trimming of
 * rectangles by padding. The hover cases call the detector's mouse handlers directly, with
 * positions relative to the component named in the event.
 */
#include "ToolkitTestHelpers.h"
#include "view/toolkit/HoverDetector.h"
#include "view/toolkit/PaddingBase.h"

#include <gtest/gtest.h>

using toolkit_test::mouseEvent;

TEST (HoverDetector, MovingIntoAChildReportsTrueTwiceAndLeavingBothFalseOnce)
{
    juce::Component parent, child;
    parent.setBounds (0, 0, 100, 100);
    child.setBounds (50, 50, 20, 20);
    parent.addAndMakeVisible (child);

    view::HoverDetector detector (parent);
    std::vector<bool> reports;
    data::CallbackHandles handles;
    detector.addOnHoverChanged (handles, [&] (bool h) { reports.push_back (h); });

    // The pointer leaves the parent at 55, 55, which is inside the child and so still within the
    // parent. The detector reports true here and again when the child is entered.
    detector.mouseExit (mouseEvent (parent, { 55.0f, 55.0f }));
    detector.mouseEnter (mouseEvent (child, { 5.0f, 5.0f }));
    EXPECT_EQ (reports, (std::vector<bool> { true, true }));

    // 60, 60 in the child is 110, 110 in the parent, outside both.
    detector.mouseExit (mouseEvent (child, { 60.0f, 60.0f }));
    EXPECT_EQ (reports.back(), false);
    EXPECT_FALSE (detector.isHovered());
}

TEST (HoverDetector, TwoSeparateComponentsAndOneDestroyed)
{
    juce::Component root;
    root.setBounds (0, 0, 200, 100);
    auto a = std::make_unique<juce::Component>();
    juce::Component b;
    a->setBounds (0, 0, 50, 50);
    b.setBounds (100, 0, 50, 50);
    root.addAndMakeVisible (*a);
    root.addAndMakeVisible (b);

    view::HoverDetector detector (*a);
    detector.addComponent (&b);

    // 70 lies in the gap between a, which ends at 50, and b, which starts at 100.
    detector.mouseExit (mouseEvent (*a, { 70.0f, 10.0f }));
    EXPECT_FALSE (detector.isHovered());
    detector.mouseEnter (mouseEvent (b, { 10.0f, 10.0f }));
    EXPECT_TRUE (detector.isHovered());

    // Destroyed while the detector still watches it; b must go on working alone.
    a.reset();
    detector.mouseEnter (mouseEvent (b, { 10.0f, 10.0f }));
    EXPECT_TRUE (detector.isHovered());
    detector.mouseExit (mouseEvent (b, { 80.0f, 10.0f }));
    EXPECT_FALSE (detector.isHovered());
}

TEST (Padding, TrimsByPixelsOrFractions)
{
    const view::PaddingAbsolute wide (30, 0, 2, 2);
    // Trimming 30 from a width of 20 stops at 0, while the left edge still moves from 10 to 40.
    EXPECT_EQ (wide.apply (juce::Rectangle<int> (10, 10, 20, 20)), juce::Rectangle<int> (40, 12, 0, 16));

    const view::PaddingProportional overlapping (0.6f, 0.6f, 0.0f, 0.0f);
    // The float form does not stop at zero: 10 - 6 - 6 gives -2.
    EXPECT_LT (overlapping.apply (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)).getWidth(), 0.0f);

    const view::PaddingProportional even (0.15f, 0.15f, 0.15f, 0.15f);
    // 0.15 of 10 is 1.5, which rounds to 2 for the position, and the size is 10 - 3 = 7.
    EXPECT_EQ (even.apply (juce::Rectangle<int> (0, 0, 10, 10)), juce::Rectangle<int> (2, 2, 7, 7));

    view::PaddingAbsolute disabled (3, 3, 3, 3);
    disabled.disabled = true;
    EXPECT_EQ (disabled.apply (juce::Rectangle<int> (1, 2, 3, 4)), juce::Rectangle<int> (1, 2, 3, 4));
    EXPECT_EQ (disabled.apply (juce::Rectangle<float> (1, 2, 3, 4)), juce::Rectangle<float> (1, 2, 3, 4));
}
