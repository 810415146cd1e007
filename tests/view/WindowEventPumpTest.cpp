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
TEST (WindowEventPump, HandsOverEventsThatARoundTripLeftInTheQueue)
{
    if (! quarn_test::isDisplayAvailable())
        GTEST_SKIP() << "no X display";

    ClickCounter content;
    content.setSize (100, 100);
    quarn_test::NativeWindow window (content);
    ASSERT_TRUE (window.show());
    quarn_test::pumpMessages (100);

    const auto target = reinterpret_cast<::Window> (window.getWindow().getPeer()->getNativeHandle());

    // Any other event for the window (a late expose or focus change on a loaded machine) wakes
    // the loop and hands the click over by chance; try again until the click is left stranded.
    bool stranded = false;
    for (int attempt = 0; attempt < 5 && ! stranded; ++attempt)
    {
        content.downs = content.ups = 0;
        ASSERT_TRUE (sendClick (target));
        juce::Desktop::getMousePosition(); // the round trip that takes the click off the connection
        quarn_test::pumpMessages (300);
        stranded = content.downs + content.ups == 0;
    }
    if (! stranded)
        GTEST_SKIP() << "other events kept waking the loop: the click was never left in the queue";

    const platform::WindowEventPump pump (content);
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return content.ups == 1; }, 2000));
    EXPECT_EQ (content.downs, 1);
    EXPECT_FALSE (platform::WindowEventPump::pumpQueuedEvents()) << "nothing is left in the queue";
}
