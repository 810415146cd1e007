/*
 * Tests tweens and the updater that drives them. A tween belongs to a component and registers with
 * the updater found among its parents; the stage plays that part, and step() moves the registered
 * tweens on by a given time. The tests cover values and completion, what callbacks may do to
 * tweens during a step, moving between parents, and destruction in either order. The rest check
 * easing, fading, allocation and when the clock runs.
 */
#include "ToolkitTestHelpers.h"
#include "view/toolkit/FadeComponent.h"
#include "view/toolkit/Tween.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using toolkit_test::Stage;

namespace
{
// Both tweens share one owner, so adding or removing the widget affects the two together.
struct Widget final : public juce::Component
{
    view::Tween<float> a { *this }, b { *this };
};
} // namespace

TEST (Tween, StartReportsTheStartValueAtOnceAndRunsToItsEndThenStops)
{
    Stage stage;
    Widget widget;
    stage.addAndMakeVisible (widget);

    std::vector<float> seen;
    int completions = 0;
    // The update callback runs inside start(), before any step, so seen already holds 2.
    widget.a.start (2.0f, 4.0f, 0.1f, [&] (float& v) { seen.push_back (v); }, [&] (float&) { ++completions; });
    ASSERT_EQ (seen, std::vector<float> { 2.0f });
    EXPECT_TRUE (widget.a.isRunning());
    EXPECT_EQ (stage.getNumRegisteredTweens(), 1);

    stage.step (0.05f);
    EXPECT_FLOAT_EQ (seen.back(), 3.0f);
    // The total of 0.11 s overshoots the 0.1 s duration, yet the value stops at 4 rather than 4.2.
    stage.step (0.06f);
    EXPECT_FLOAT_EQ (seen.back(), 4.0f);
    EXPECT_EQ (completions, 1);
    EXPECT_FALSE (widget.a.isRunning());
    EXPECT_EQ (stage.getNumRegisteredTweens(), 0);

    // The finished tween gets no further updates: seen keeps its start, middle and end values.
    stage.step (0.05f);
    EXPECT_EQ (seen.size(), 3u);
}

TEST (Tween, WithoutAnUpdaterItWaitsThenAdvancesFromZeroOnceAdded)
{
    Widget widget;
    float last = -1.0f;
    widget.a.start (0.0f, 1.0f, 1.0f, [&] (float& v) { last = v; });

    Stage stage;
    // The widget is not on the stage yet, so this half second must not count towards its tween.
    stage.step (0.5f);
    EXPECT_EQ (last, 0.0f);

    stage.addAndMakeVisible (widget);
    stage.step (0.25f);
    EXPECT_FLOAT_EQ (last, 0.25f);

    // Leaving the stage drops the registration but not the run: the tween is paused in effect, and
    // still reports itself as running.
    stage.removeChildComponent (&widget);
    EXPECT_EQ (stage.getNumRegisteredTweens(), 0);
    EXPECT_TRUE (widget.a.isRunning());
}

TEST (Tween, StoppingAnotherTweenDuringAStepSkipsItAndRemovesItsEntry)
{
    Stage stage;
    Widget widget;
    stage.addAndMakeVisible (widget);

    int bSteps = 0;
    int aSteps = 0;
    widget.a.start (0.0f, 1.0f, 1.0f,
                    [&] (float&)
                    {
                        ++aSteps;
                        widget.b.stop();
                    });
    widget.b.start (0.0f, 1.0f, 1.0f, [&] (float&) { ++bSteps; });
    // Both start() calls have already run their callbacks once, so the counters are cleared to
    // count steps alone.
    aSteps = bSteps = 0;

    // The first tween is stepped before the second and stops it in its callback, so the second
    // must be skipped within the same pass.
    stage.step (0.1f);
    EXPECT_EQ (aSteps, 1);
    EXPECT_EQ (bSteps, 0);
    EXPECT_EQ (stage.getNumRegisteredTweens(), 1);

    stage.step (0.1f);
    EXPECT_EQ (aSteps, 2);
}

TEST (Tween, RestartingFromItsOwnCallbackKeepsOneEntry)
{
    Stage stage;
    Widget widget;
    stage.addAndMakeVisible (widget);

    int restarts = 0;
    std::function<void (float&)> onUpdate = [&] (float& v)
    {
        if (v >= 1.0f && restarts < 3)
        {
            ++restarts;
            // start() calls onUpdate again from within itself, but with 0, which fails the test
            // above and ends the recursion.
            widget.a.start (0.0f, 1.0f, 0.1f, onUpdate);
        }
    };
    widget.a.start (0.0f, 1.0f, 0.1f, onUpdate);

    for (int i = 0; i < 10; ++i)
    {
        // A step of 0.2 s outlasts the 0.1 s duration, so each one finishes a run. The first run
        // and three restarts need four of the ten steps.
        stage.step (0.2f);
        EXPECT_LE (stage.getNumRegisteredTweens(), 1);
    }
    EXPECT_EQ (restarts, 3);
    EXPECT_FALSE (widget.a.isRunning());
}

TEST (Tween, LoopingRestartsAtTheStartAndNeverCompletes)
{
    Stage stage;
    Widget widget;
    stage.addAndMakeVisible (widget);

    std::vector<float> seen;
    widget.a.startLooping (0.0f, 1.0f, 0.1f, [&] (float& v) { seen.push_back (v); });
    for (int i = 0; i < 4; ++i)
        stage.step (0.06f);

    // 0.06 s of 0.1 s gives 0.6. The next step reaches 0.12 s and restarts at exactly 0; the
    // excess 0.02 s is not carried over.
    const std::vector<float> expected { 0.0f, 0.6f, 0.0f, 0.6f, 0.0f };
    ASSERT_EQ (seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (seen[i], expected[i], 1.0e-5f);
    EXPECT_TRUE (widget.a.isRunning());
}

TEST (Tween, ColourKeepsItsChannelsWhileItsAlphaFallsLinearly)
{
    Stage stage;
    juce::Component widget;
    stage.addAndMakeVisible (widget);
    view::Tween<juce::Colour> tween (widget);

    juce::Colour seen;
    // The end colour is transparent black. Blending the channels as well would turn white grey on
    // the way; here only alpha moves, to 255 / 2 rounded up to 128.
    tween.start (juce::Colours::white, juce::Colour(), 1.0f, [&] (juce::Colour& c) { seen = c; });
    stage.step (0.5f);
    EXPECT_EQ (seen.getAlpha(), 128);
    EXPECT_EQ (seen.getRed(), 255);
    EXPECT_EQ (seen.getGreen(), 255);
    EXPECT_EQ (seen.getBlue(), 255);
}

TEST (Tween, BoolKeepsItsStartUntilTheEnd)
{
    Stage stage;
    juce::Component widget;
    stage.addAndMakeVisible (widget);
    view::Tween<bool> delay (widget);

    bool value = true;
    bool done = false;
    // value starts as true, so the false seen later proves that start() delivered the start value.
    delay.start (false, true, 0.2f, [&] (bool& v) { value = v; }, [&] (bool&) { done = true; });
    stage.step (0.1f);
    EXPECT_FALSE (value);
    stage.step (0.15f);
    EXPECT_TRUE (value);
    EXPECT_TRUE (done);
}

TEST (Tween, EasingAndFades)
{
    EXPECT_FLOAT_EQ (view::easeInOutQuad (0.0f), 0.0f);
    // The first half follows 2t², giving 0.125 at 0.25. The second half mirrors it: 1 - 2 * 0.25²
    // = 0.875.
    EXPECT_FLOAT_EQ (view::easeInOutQuad (0.25f), 0.125f);
    EXPECT_FLOAT_EQ (view::easeInOutQuad (0.5f), 0.5f);
    EXPECT_FLOAT_EQ (view::easeInOutQuad (0.75f), 0.875f);
    EXPECT_FLOAT_EQ (view::easeInOutQuad (1.0f), 1.0f);

    // The colour's own alpha of 0x40 is not used: at full value the fade paints opaque red, and
    // the tween's value alone sets the opacity.
    view::FadeComponent fade (juce::Colour (0x40ff0000));
    fade.setSize (4, 4);
    EXPECT_EQ (toolkit_test::snapshot (fade).getPixelAt (1, 1), juce::Colour (0xffff0000));
    fade.tween.setValue (0.5f);
    EXPECT_EQ (toolkit_test::snapshot (fade).getPixelAt (1, 1).getAlpha(), 128);
    fade.tween.setValue (0.0f);
    EXPECT_TRUE (toolkit_test::isBlank (toolkit_test::snapshot (fade)));
}

TEST (Tween, AnUpdaterDestroyedFirstLeavesItsTweensIdleInsteadOfDangling)
{
    // Declared outside the inner scope so that the widget outlives the stage it was registered
    // with.
    Widget widget;
    {
        Stage stage;
        stage.addAndMakeVisible (widget);
        widget.a.start (0.0f, 1.0f, 1.0f, [] (float&) {});
        widget.b.start (0.0f, 1.0f, 1.0f, [] (float&) {});
        stage.removeChildComponent (&widget);
        stage.addAndMakeVisible (widget);
    }
    EXPECT_EQ (widget.getParentComponent(), nullptr);
    // Neither call may reach the destroyed stage. One tween is stopped and the other restarted, so
    // the next stage registers exactly one.
    widget.a.stop();
    widget.b.start (0.0f, 1.0f, 1.0f, [] (float&) {});

    Stage another;
    another.addAndMakeVisible (widget);
    EXPECT_EQ (another.getNumRegisteredTweens(), 1);
}

TEST (Tween, SteppingRunningTweensAllocatesNothing)
{
    Stage stage;
    Widget widget;
    stage.addAndMakeVisible (widget);
    float sum = 0.0f;
    widget.a.start (0.0f, 1.0f, 10.0f, [&sum] (float& v) { sum += v; });
    widget.b.startLooping (0.0f, 1.0f, 0.5f, [&sum] (float& v) { sum += v; });

    // Counting begins after both starts, leaving their setup out. The 100 steps cover 3.3 s, so
    // the looping tween wraps several times while the 10 s one keeps running.
    quarn_test::ScopedAllocationCount count;
    for (int i = 0; i < 100; ++i)
        stage.step (0.033f);
    EXPECT_EQ (count.stop(), 0);
    EXPECT_GT (sum, 0.0f);
}

TEST (Tween, TheUpdatersClockRunsOnlyWhileSomethingMoves)
{
    Stage stage;
    Widget widget;
    stage.addAndMakeVisible (widget);
    EXPECT_FALSE (stage.isTicking()) << "an idle view wakes for nothing";

    widget.a.start (0.0f, 1.0f, 0.1f, [] (float&) {});
    widget.b.start (0.0f, 1.0f, 0.3f, [] (float&) {});
    EXPECT_TRUE (stage.isTicking());

    // Ends the 0.1 s tween but not the 0.3 s one; the second step takes the total to 0.4 s and
    // ends that too.
    stage.step (0.2f);
    EXPECT_TRUE (stage.isTicking()) << "one tween still runs";
    stage.step (0.2f);
    EXPECT_FALSE (stage.isTicking());

    widget.a.start (0.0f, 1.0f, 0.1f, [] (float&) {});
    EXPECT_TRUE (stage.isTicking());
    widget.a.stop();
    EXPECT_FALSE (stage.isTicking()) << "a stopped tween stops the clock too";
}
