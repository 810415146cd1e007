/*
 * Tests the stack of toast notifications: placement, colours, the limit on how many stay, expiry,
 * hovering and closing. The display is stepped directly and needs no stage, so fades advance only
 * by the time a test passes in. A toast that has faded out leaves the count first and is deleted
 * separately by deleteRemovedToasts(), after which pointers to it must not be used.
 */
#include "ToolkitTestHelpers.h"
#include "view/toolkit/ToastNotificationDisplay.h"

#include <gtest/gtest.h>

using toolkit_test::mouseEvent;
using Toast = view::ToastNotificationDisplay::ToastNotification;

namespace
{
struct ToastFixture : public ::testing::Test
{
    ToastFixture() { display.setBounds (0, 0, 600, 300); }

    void runFades()
    {
        // Twenty steps make 1 s, twice the 0.5 s that a fade takes.
        for (int i = 0; i < 20; ++i)
            display.step (0.05f);
    }

    view::ToastNotificationDisplay display;
};
} // namespace

TEST_F (ToastFixture, StacksUpwardFromTheBottomWithTheirTypeColours)
{
    display.showNotification (0, "Installed");
    display.showNotification (3, "Failed");
    display.showNotification (7, "Unknown");
    // The first toast sits at the bottom, 300 - 28 = 272. The next one is 28 pixels plus a 1 pixel
    // gap higher, at 243.
    EXPECT_EQ (display.getToast (0)->getBounds(), juce::Rectangle<int> (0, 272, 600, 28));
    EXPECT_EQ (display.getToast (1)->getY(), 243);
    EXPECT_EQ (display.getToast (0)->getAccentColour(), juce::Colour (0xff82c785));
    EXPECT_EQ (display.getToast (1)->getBackgroundColour(), juce::Colour (0xffffe7e0));
    EXPECT_EQ (display.getToast (2)->getBackgroundColour(), juce::Colour (0xff000000));
    EXPECT_EQ (display.getToast (0)->getCloseButton().getBounds(), juce::Rectangle<int> (578, 6, 16, 16));
    EXPECT_EQ (display.getToast (0)->getMessageLabel().getBounds(), juce::Rectangle<int> (12, 0, 554, 28));
}

TEST_F (ToastFixture, TheFifthMakesTheOldestFadeUnlessItIsHovered)
{
    for (int i = 0; i < 4; ++i)
        display.showNotification (1, "Message " + juce::String (i));
    auto* oldest = display.getToast (0);
    auto* second = display.getToast (1);
    // Hovering spares the oldest toast, so the count may rise to five.
    oldest->mouseEnter (mouseEvent (*oldest, { 5.0f, 5.0f }));
    display.showNotification (1, "Fifth");
    EXPECT_FALSE (oldest->isFading());
    EXPECT_EQ (display.getNumToasts(), 5);

    oldest->mouseExit (mouseEvent (*oldest, { -5.0f, -5.0f }));
    // With six toasts and room for four, the two oldest must go, including the one spared earlier.
    display.showNotification (1, "Sixth");
    EXPECT_TRUE (oldest->isFading());
    EXPECT_TRUE (second->isFading());
    EXPECT_FALSE (display.getToast (2)->isFading());
    runFades();
    display.deleteRemovedToasts();
    EXPECT_EQ (display.getNumToasts(), 4);
    EXPECT_EQ (display.getToast (0)->getMessageLabel().getText(), "Message 2");
}

TEST_F (ToastFixture, ExpiresAfterItsTimeAndHoveringStopsAFade)
{
    display.showNotification (2, "Careful");
    auto* toast = display.getToast (0);
    toast->expire();
    display.step (0.25f);
    EXPECT_NEAR (toast->getAlpha(), 0.5f, 0.01f);
    toast->mouseEnter (mouseEvent (*toast, { 5.0f, 5.0f }));
    EXPECT_FALSE (toast->isFading());
    EXPECT_FLOAT_EQ (toast->getAlpha(), 1.0f);
    // Hovering cancelled the fade rather than suspending it: a further second changes nothing
    // until expire() is called again.
    runFades();
    EXPECT_EQ (display.getNumToasts(), 1);

    toast->mouseExit (mouseEvent (*toast, { -5.0f, -5.0f }));
    EXPECT_FALSE (toast->isPaused());
    toast->expire();
    runFades();
    EXPECT_EQ (display.getNumToasts(), 0);
    display.deleteRemovedToasts();
}

TEST_F (ToastFixture, TheCloseButtonFadesItOutEvenWhileHovered)
{
    display.showNotification (1, "Done");
    auto* toast = display.getToast (0);
    toast->mouseEnter (mouseEvent (*toast, { 5.0f, 5.0f }));
    auto& close = toast->getCloseButton();
    close.mouseDown (mouseEvent (close, { 8.0f, 8.0f }));
    close.mouseUp (mouseEvent (close, { 8.0f, 8.0f }));
    EXPECT_TRUE (toast->isDismissed());
    EXPECT_TRUE (toast->isFading());
    // Once dismissed, a toast ignores hovering, whereas a fade begun by expiry is stopped by it.
    toast->mouseEnter (mouseEvent (*toast, { 5.0f, 5.0f }));
    EXPECT_TRUE (toast->isFading());
    runFades();
    EXPECT_EQ (display.getNumToasts(), 0);
}
