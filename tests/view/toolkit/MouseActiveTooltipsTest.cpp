#include "ToolkitTestHelpers.h"
#include "support/TestHelpers.h"
#include "view/toolkit/MouseActiveTooltips.h"

#include <gtest/gtest.h>

using toolkit_test::mouseEvent;

// The framework's tooltip window polls the mouse whether it is near or not: the editor keeps
// one only while the mouse is active over it, and tips still come where it is.
TEST (MouseActiveTooltips, AWindowForTipsLivesOnlyWhileTheMouseIsActiveOverTheOwner)
{
    juce::Component owner, child;
    owner.setBounds (0, 0, 200, 200);
    child.setBounds (50, 50, 20, 20);
    owner.addAndMakeVisible (child);
    juce::LookAndFeel_V4 look;
    view::MouseActiveTooltips tips (owner, 700, look);

    EXPECT_EQ (tips.getWindow(), nullptr) << "no mouse has come: nothing polls it";

    const struct
    {
        const char* what;
        std::function<void()> wake;
    } wakers[] = {
        { "the mouse comes in", [&] { tips.mouseEnter (mouseEvent (owner, { 10.0f, 10.0f })); } },
        { "the mouse moves over a child", [&] { tips.mouseMove (mouseEvent (child, { 5.0f, 5.0f })); } },
        { "a button goes down", [&] { tips.mouseDown (mouseEvent (child, { 5.0f, 5.0f })); } },
        { "the wheel turns", [&] { tips.mouseWheelMove (mouseEvent (owner, { 10.0f, 10.0f }), {}); } },
    };

    for (const auto& waker : wakers)
    {
        SCOPED_TRACE (waker.what);
        waker.wake();
        ASSERT_NE (tips.getWindow(), nullptr);
        EXPECT_EQ (tips.getWindow()->getParentComponent(), &owner);
        EXPECT_EQ (&tips.getWindow()->getLookAndFeel(), &look);

        // No real mouse is over the owner here: its leaving is the leaving of the owner.
        tips.mouseExit (mouseEvent (child, { 300.0f, 300.0f }));
        EXPECT_EQ (tips.getWindow(), nullptr);
    }

    // A mouse at rest over the owner, no tip shown: the window goes a little after the tip would have come.
    tips.mouseMove (mouseEvent (owner, { 10.0f, 10.0f }));
    ASSERT_NE (tips.getWindow(), nullptr);
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return tips.getWindow() == nullptr; }, 20000));
}
