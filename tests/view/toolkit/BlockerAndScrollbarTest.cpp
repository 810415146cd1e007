/*
 * Tests two separate toolkit parts: the shade that centres a component and reports clicks beside
 * it, and a scrollbar look whose thumb fades out. The scrollbar tests paint into a small image and
 * read one alpha value. The look remembers the thumb position and the hovering between paints, so
 * the order of paints and time steps within a test matters.
 */
#include "ToolkitTestHelpers.h"
#include "view/toolkit/BackgroundBlocker.h"
#include "view/toolkit/LookAndFeel_TesScrollbar.h"

#include <gtest/gtest.h>

using toolkit_test::mouseEvent;

TEST (BackgroundBlocker, CentresTheContentAndShrinksItIntoASmallHost)
{
    juce::Component content;
    // The position (5, 5) is ignored and the size alone counts: in 800 by 600 the content lands at
    // ((800 - 400) / 2, (600 - 400) / 2) = (200, 100). In 300 by 500 the width is cut to 300,
    // while the height still fits and is centred at y = 50.
    view::BackgroundBlocker blocker (content, { 5, 5, 400, 400 });
    blocker.setBounds (0, 0, 800, 600);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (200, 100, 400, 400));
    blocker.setBounds (0, 0, 300, 500);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 50, 300, 400));
    EXPECT_EQ (content.getParentComponent(), &blocker);
}

TEST (BackgroundBlocker, ReportsClicksOnTheShadeOnlyAndLeavesTheContentAlive)
{
    juce::Component root;
    root.setBounds (0, 0, 800, 600);
    auto content = std::make_unique<juce::Component>();
    int first = 0, second = 0;
    data::CallbackHandles handles;
    {
        // The blocker lives in an inner scope so that it goes before the content and the handles.
        // It must detach the content, which it does not own.
        view::BackgroundBlocker blocker (*content, { 0, 0, 400, 400 });
        root.addAndMakeVisible (blocker);
        blocker.setBounds (root.getLocalBounds());
        blocker.addOnClick (handles, [&first] { ++first; });
        blocker.addOnClick (handles, [&second] { ++second; });

        EXPECT_EQ (blocker.getComponentAt (10, 10), &blocker);
        // The content covers x from 200 to 600 and y from 100 to 500, so this point is not on the
        // shade.
        EXPECT_EQ (blocker.getComponentAt (400, 300), content.get());
        blocker.mouseDown (mouseEvent (blocker, { 10.0f, 10.0f }));
        EXPECT_EQ (first, 1);
        EXPECT_EQ (second, 1);

        const auto image = blocker.createComponentSnapshot ({ 0, 0, 10, 10 }, false);
        EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0xcc);
    }
    EXPECT_EQ (content->getParentComponent(), nullptr);
    handles.clear();
}

namespace
{
struct ScrollbarFixture : public ::testing::Test
{
    ScrollbarFixture() { bar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::white); }

    /** The alpha in the middle of the thumb after one paint. */
    int paintAndSample (int thumbStart, bool over = false, int thumbSize = 40)
    {
        // Each paint starts on a transparent image, so the sampled alpha comes from that paint
        // alone. The thumb is white, and only its opacity varies.
        juce::Image image (juce::Image::ARGB, 10, 100, true);
        juce::Graphics g (image);
        look.drawScrollbar (g, bar, 0, 0, 10, 100, true, thumbStart, thumbSize, over, false);
        return image.getPixelAt (5, thumbStart + thumbSize / 2).getAlpha();
    }

    juce::ScrollBar bar { true };
    view::LookAndFeel_TesScrollbar look;
};
} // namespace

TEST_F (ScrollbarFixture, AFreshBarStaysHiddenUntilHoveredOrScrolled)
{
    // The first paint has no earlier position to compare with and must not count as scrolling.
    EXPECT_EQ (paintAndSample (10), 0);
    EXPECT_EQ (paintAndSample (10), 0);
    EXPECT_EQ (paintAndSample (30), 255); // scrolled by the wheel without hovering
}

TEST_F (ScrollbarFixture, TheThumbStaysOpaqueForASecondThenFadesOutCubically)
{
    paintAndSample (10);
    EXPECT_EQ (paintAndSample (10, true), 255);
    look.step (0.9f);
    EXPECT_EQ (paintAndSample (10), 255);
    // At 0.9 s the fade was 1 - 0.9 / 1.5 = 0.4, above 0.33 and so still opaque. Now (0.2667 /
    // 0.33) cubed is about 0.53, an alpha near 135. The last step brings the total to 1.6 s, past
    // the end at 1.5.
    look.step (0.2f); // fade 1 - 1.1 / 1.5 = 0.2667
    const auto part = std::pow (0.2667f / 0.33f, 3.0f) * 255.0f;
    EXPECT_NEAR (paintAndSample (10), part, 3.0f);
    look.step (0.5f);
    EXPECT_EQ (paintAndSample (10), 0);

    look.setMinimumOpacity (0.5f);
    EXPECT_NEAR (paintAndSample (10), 128, 1);
}

TEST_F (ScrollbarFixture, AThumbOfTwoPixelsDrawsNothing)
{
    // Hovering would make a normal thumb opaque, so the zero here is due to its size.
    EXPECT_EQ (paintAndSample (10, true, 2), 0);
}
