#include "platform/gui/WindowEventPump.h"
#include "support/NativeWindow.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
struct ClickCounter final : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    int downs = 0, ups = 0;
};

/** A press and release sent to the window from a connection of our own, as another program's
    input would arrive; returns once the server has passed both on. */
bool sendClick (::Window target)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    for (const auto type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = target;
        event.xbutton.root = DefaultRootWindow (display);
        event.xbutton.x = event.xbutton.y = 20;
        event.xbutton.button = Button1;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        XSendEvent (display, target, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }

    XSync (display, False);
    XCloseDisplay (display);
    return true;
}
} // namespace

// The framework reads its display connection only when bytes wait on it. A question to the
// display asked outside its handler (here: where the pointer is, as paints and hover checks
// ask) reads the click into the client library's queue, and then nothing wakes the loop for it.
// The message loop does not run between the click and the pump's hand-over, so no other event
// can take the click in by chance: the server sent the click before the answer to the question,
// so the question's round trip always leaves it in the queue.
TEST (WindowEventPump, HandsOverEventsThatARoundTripLeftInTheQueue)
{
    if (! quarn_test::isDisplayAvailable())
        GTEST_SKIP() << quarn_test::absentFromMachine << "no X display";
    ASSERT_TRUE (quarn_test::screenIsAtLeastTheSmallestAssumed());

    ClickCounter content;
    content.setSize (100, 100);
    quarn_test::NativeWindow window (content);
    ASSERT_TRUE (window.show());
    quarn_test::pumpMessages (100);
    const auto target = reinterpret_cast<::Window> (window.getWindow().getPeer()->getNativeHandle());

    // Whatever the showing left in the queue goes first.
    platform::WindowEventPump::pumpQueuedEvents();
    content.downs = content.ups = 0;

    ASSERT_TRUE (sendClick (target));
    juce::Desktop::getMousePosition(); // the round trip that takes the click off the connection
    EXPECT_EQ (content.downs + content.ups, 0) << "nothing has handled the click yet";
    ASSERT_TRUE (platform::WindowEventPump::pumpQueuedEvents()) << "the round trip left the click in the queue";
    EXPECT_EQ (content.downs, 1);
    EXPECT_EQ (content.ups, 1);
    EXPECT_FALSE (platform::WindowEventPump::pumpQueuedEvents()) << "nothing is left in the queue";

    // A pump that follows the window does the same at its refresh.
    const platform::WindowEventPump pump (content);
    ASSERT_TRUE (sendClick (target));
    juce::Desktop::getMousePosition();
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return content.ups == 2; }, 2000));
    EXPECT_EQ (content.downs, 2);
}
