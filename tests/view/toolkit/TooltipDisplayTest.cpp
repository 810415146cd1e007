/*
 * Tests the tooltip display as a state machine fed by poll(), which is told the component under
 * the pointer. Two clocks are at work: the waits before showing and hiding read the fixture's now,
 * while opacity moves only when the stage is stepped. A test can therefore change state without
 * any fading, or finish a fade without time passing for the waits. The last test checks text
 * wrapping and tooltip placement on their own.
 */
#include "ToolkitTestHelpers.h"
#include "view/toolkit/TooltipDisplay.h"

#include <gtest/gtest.h>

namespace
{
struct Source final : public juce::Component, public view::TooltipSource
{
    explicit Source (const juce::String& text) : view::TooltipSource (text) {}
};

// The clock counts nanoseconds, so 500 * ms is half a second.
constexpr std::int64_t ms = 1000000;

struct TooltipFixture : public ::testing::Test
{
    TooltipFixture()
    {
        stage.addAndMakeVisible (display);
        display.setBounds (0, 370, 400, 30);
        display.setClock ([this] { return now; });
        for (auto* c : { &first, &second })
            stage.addAndMakeVisible (c);
        stage.addAndMakeVisible (plain);
        // Builds a chain below first, which is the only tooltip source in it: child is one level
        // down, grandchild two and greatGrandchild three.
        first.addAndMakeVisible (child);
        child.addAndMakeVisible (grandchild);
        grandchild.addAndMakeVisible (greatGrandchild);
    }

    void pollAt (juce::Component* c, std::int64_t time)
    {
        // The time must be set before polling, because the display reads it through the clock
        // callback.
        now = time;
        display.poll (c);
    }

    toolkit_test::Stage stage;
    // The sources are declared after the display, so they are destroyed before it.
    std::int64_t now = 0;
    view::TooltipDisplay display { juce::Font (18.0f), juce::Colour (0xffd0d2d6) };
    Source first { "First help" }, second { "Second help" };
    juce::Component plain, child, grandchild, greatGrandchild;
};
} // namespace

TEST_F (TooltipFixture, ShowsAfterHalfASecondOfRestAndFadesIn)
{
    pollAt (&first, 0);
    EXPECT_EQ (display.getState(), view::TooltipDisplay::waitingToShow);
    pollAt (&first, 500 * ms);
    EXPECT_EQ (display.getState(), view::TooltipDisplay::waitingToShow); // exactly 0.5 s is not enough
    pollAt (&first, 600 * ms);
    EXPECT_EQ (display.getState(), view::TooltipDisplay::showing);
    EXPECT_EQ (display.getShownText(), "First help");
    // The state changes to showing while the opacity is still near zero; the fade takes 0.1 s of
    // stepping.
    EXPECT_LT (display.getOpacity(), 0.01f);
    stage.step (0.05f);
    EXPECT_NEAR (display.getOpacity(), 0.5f, 0.01f);
    stage.step (0.06f);
    EXPECT_FLOAT_EQ (display.getOpacity(), 1.0f);
}

TEST_F (TooltipFixture, FindsSourcesUpToTwoLevelsAbove)
{
    pollAt (&grandchild, 0);
    EXPECT_EQ (display.getSource(), &first);
    pollAt (&plain, 10 * ms);
    pollAt (&greatGrandchild, 2000 * ms);
    EXPECT_EQ (display.getSource(), &first); // still the pending first, not found from three levels down
    // Polling null counts as leaving. The pending tooltip had become due by 2000 ms, so there is
    // something to hide.
    display.poll (nullptr);
    EXPECT_EQ (display.getState(), view::TooltipDisplay::waitingToHide);
}

TEST_F (TooltipFixture, SwitchesAtOnceBetweenSourcesAndFadesOutAfterLeaving)
{
    pollAt (&first, 0);
    pollAt (&first, 600 * ms);
    stage.finishAnimations();
    // Only 100 ms after the first tooltip appeared, the second replaces it with no new wait and no
    // drop in opacity.
    pollAt (&second, 700 * ms);
    EXPECT_EQ (display.getShownText(), "Second help");
    EXPECT_FLOAT_EQ (display.getOpacity(), 1.0f);

    // The shown source passes a new text on without another poll; a change to a source that is not
    // shown has no effect.
    second.setTooltip ("Changed");
    EXPECT_EQ (display.getShownText(), "Changed");
    first.setTooltip ("Unseen");
    EXPECT_EQ (display.getShownText(), "Changed");

    pollAt (&plain, 800 * ms);
    EXPECT_EQ (display.getState(), view::TooltipDisplay::waitingToHide);
    // Leaving at 800 ms starts a half-second wait. At 1300 ms exactly 500 ms have passed, which is
    // not yet enough; 1 ms more is.
    pollAt (&plain, 1300 * ms);
    EXPECT_EQ (display.getState(), view::TooltipDisplay::waitingToHide);
    pollAt (&plain, 1301 * ms);
    EXPECT_EQ (display.getState(), view::TooltipDisplay::hidden);
    stage.finishAnimations();
    EXPECT_FLOAT_EQ (display.getOpacity(), 0.0f);
    EXPECT_EQ (display.getSource(), nullptr);
}

TEST_F (TooltipFixture, APendingTooltipStillShowsAfterMovingToAPlainComponent)
{
    pollAt (&first, 0);
    pollAt (&plain, 200 * ms);
    // The wait still counts from 0, giving 600 ms. Had the move at 200 ms restarted it, only 400
    // ms would have passed and nothing would show.
    pollAt (&plain, 600 * ms);
    EXPECT_EQ (display.getState(), view::TooltipDisplay::showing);
    EXPECT_EQ (display.getShownText(), "First help");
}

TEST_F (TooltipFixture, ADestroyedSourceVanishesAtOnce)
{
    auto doomed = std::make_unique<Source> ("Panel help");
    stage.addAndMakeVisible (*doomed);
    pollAt (doomed.get(), 0);
    pollAt (doomed.get(), 600 * ms);
    stage.finishAnimations();
    // Destroying the source hides the tooltip without a poll or an animation step.
    doomed.reset();
    EXPECT_EQ (display.getState(), view::TooltipDisplay::hidden);
    EXPECT_TRUE (display.getShownText().isEmpty());
    EXPECT_EQ (display.getSource(), nullptr);
}

TEST (LookAndFeel_ToolTip, WrapsLongTextAndOpensAwayFromTheFarHalf)
{
    view::LookAndFeel_ToolTip look;
    const juce::String longText ("A long help text that explains in some detail what this control does and when "
                                 "to use it, which is more than fits on a single line of four hundred pixels.");
    const auto layout = look.layoutTooltipText (longText, juce::Colours::white);
    EXPECT_LE (layout.getWidth(), 400.0f);
    EXPECT_GT (layout.getNumLines(), 1);

    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    // The point lies left of and above the parent's centre, so the box opens right and down,
    // offset by 24 and 6. For { 900, 700 } it opens left and up, ending at 900 - 12 and 700 - 6.
    const auto nearTopLeft = look.getTooltipBounds ("Help", { 100, 100 }, parent);
    EXPECT_EQ (nearTopLeft.getPosition(), juce::Point<int> (124, 106));
    const auto nearBottomRight = look.getTooltipBounds ("Help", { 900, 700 }, parent);
    EXPECT_EQ (nearBottomRight.getRight(), 888);
    EXPECT_EQ (nearBottomRight.getBottom(), 694);
}
