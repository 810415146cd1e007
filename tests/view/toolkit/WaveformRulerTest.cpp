#include "ToolkitTestHelpers.h"
#include "view/Style.h"
#include "view/toolkit/WaveformRuler.h"

#include <gtest/gtest.h>

namespace
{
struct Spacing
{
    float secondsPer50;
    float step;
    int decimals;
    bool isFraction;
};

struct RulerFixture : public ::testing::Test
{
    RulerFixture() { stage.addAndMakeVisible (ruler); }

    void show (int width, float start, float length)
    {
        ruler.setBounds (0, 0, width, height);
        ruler.setVisibleStart (start);
        ruler.setVisibleLength (length);
    }

    /** The strongest alpha around x on one row: tick times add up in single precision, so a
        tick may land one pixel early. */
    int alphaNear (int x, int y) const
    {
        int alpha = 0;
        for (int i = juce::jmax (0, x - 1); i <= x + 1; ++i)
            alpha = juce::jmax (alpha, (int) ruler.getImage().getPixelAt (i, y).getAlpha());
        return alpha;
    }

    int tickAlpha (int x) const { return alphaNear (x, height - 1); }

    /** Major ticks are 8 pixels tall, minor ones 5. */
    bool isMajorTick (int x) const { return alphaNear (x, height - 7) == 255; }

    static constexpr int height = 30;
    toolkit_test::Stage stage;
    view::WaveformRuler ruler { view::Style::getInstance()->getFont (12.0f), juce::Colours::white };
};
} // namespace

TEST (WaveformRuler, TickSpacingTable)
{
    const std::vector<Spacing> cases {
        { 0.1f, 0.1f, 1, true },    { 0.25f, 0.5f, 0, true },  { 0.625f, 1.0f, 0, true }, { 0.012f, 0.02f, 1, true },
        { 0.003f, 0.005f, 2, true }, { 1.0f, 1.0f, 1, false },  { 3.2f, 4.0f, 1, false },  { 12.5f, 20.0f, 2, false },
    };
    for (const auto& c : cases)
    {
        const auto spacing = view::WaveformRuler::computeTickSpacing (c.secondsPer50);
        EXPECT_NEAR (spacing.step, c.step, c.step * 1.0e-5f) << c.secondsPer50;
        EXPECT_EQ (spacing.decimals, c.decimals) << c.secondsPer50;
        EXPECT_EQ (spacing.isFraction, c.isFraction) << c.secondsPer50;
    }
}

TEST_F (RulerFixture, TenthsOfASecondHaveLabelsEvery50PixelsAndHiddenMinorTicks)
{
    show (500, 0.0f, 1.0f);
    for (int x = 50; x < 500; x += 50)
    {
        EXPECT_EQ (tickAlpha (x), 255) << x;
        EXPECT_TRUE (isMajorTick (x)) << x;
    }
    EXPECT_EQ (tickAlpha (62), 0); // a minor tick 12.5 pixels on is transparent
    EXPECT_EQ (tickAlpha (0), 0);  // the tick exactly at the start is not drawn
}

TEST_F (RulerFixture, HalfSecondsShowHalfOpaqueMinorTicks)
{
    show (400, 0.0f, 2.0f);
    EXPECT_EQ (tickAlpha (100), 255);
    EXPECT_TRUE (isMajorTick (100));
    EXPECT_EQ (tickAlpha (25), 128);
    EXPECT_FALSE (isMajorTick (25));
    EXPECT_EQ (tickAlpha (12), 0);
}

TEST_F (RulerFixture, TheFirstTickAfterAStartNearAStepIsLabelled)
{
    show (400, 0.45f, 2.0f); // 0.9 of the 0.5 s step: the next tick is the major one at 0.5 s
    EXPECT_EQ (tickAlpha (10), 255);
    EXPECT_TRUE (isMajorTick (10));
}

TEST_F (RulerFixture, NoPositiveLengthOrADisabledParentDrawsNothing)
{
    show (400, 0.0f, 0.0f);
    EXPECT_TRUE (toolkit_test::isBlank (ruler.getImage()));
    EXPECT_TRUE (toolkit_test::isBlank (toolkit_test::snapshot (ruler)));

    ruler.setVisibleLength (2.0f);
    EXPECT_FALSE (toolkit_test::isBlank (toolkit_test::snapshot (ruler)));
    stage.setEnabled (false);
    EXPECT_TRUE (toolkit_test::isBlank (toolkit_test::snapshot (ruler)));
    stage.setEnabled (true);
    EXPECT_FALSE (toolkit_test::isBlank (toolkit_test::snapshot (ruler)));

    ruler.setSize (0, 0);
    EXPECT_FALSE (ruler.getImage().isValid());
}

TEST_F (RulerFixture, AStartFarBeyondTheStepEndsDrawing)
{
    show (400, 1.0e12f, 1.0e-3f);
    EXPECT_TRUE (toolkit_test::isBlank (ruler.getImage()));
    show (400, 1.0e6f, 0.5f); // t + minor == t in single precision: must not loop forever
    SUCCEED();
}
