#include "XDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <juce_core/juce_core.h>

namespace quarn_e2e
{
namespace
{
/** Each step of real input lands in the program's own event queue before the next one. */
constexpr int inputSettleMilliseconds = 30;

int ignoreXError (Display*, XErrorEvent*) { return 0; }

pid_t getWindowProcessId (Display* display, Window window)
{
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return -1;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    pid_t result = -1;
    if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr && format == 32 && count == 1)
        result = static_cast<pid_t> (*reinterpret_cast<unsigned long*> (data));

    if (data != nullptr)
        XFree (data);

    return result;
}
} // namespace

XDriver::XDriver()
{
    display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    // A window that goes away between finding and asking about it is no reason to stop.
    XSetErrorHandler (&ignoreXError);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    hasXTest = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
}

XDriver::~XDriver()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

unsigned long XDriver::findWindowOf (pid_t processId) const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;

    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && attributes.c_class == InputOutput && attributes.width > 1 && getWindowProcessId (display, children[i]) == processId)
            found = children[i];
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

juce::Rectangle<int> XDriver::getWindowBounds (unsigned long window) const
{
    XWindowAttributes attributes {};
    if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return {};

    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

void XDriver::movePointer (juce::Point<int> screenPoint)
{
    XTestFakeMotionEvent (display, -1, screenPoint.x, screenPoint.y, CurrentTime);
    XSync (display, False);
    juce::Thread::sleep (inputSettleMilliseconds);
}

void XDriver::click (juce::Point<int> screenPoint)
{
    movePointer (screenPoint);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XSync (display, False);
    juce::Thread::sleep (inputSettleMilliseconds);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    juce::Thread::sleep (inputSettleMilliseconds);
}

void XDriver::drag (juce::Point<int> from, juce::Point<int> to)
{
    movePointer (from);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XSync (display, False);
    constexpr int steps = 10;
    for (int step = 1; step <= steps; ++step)
        movePointer (from + (to - from) * step / steps);

    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    juce::Thread::sleep (inputSettleMilliseconds);
}

juce::Image XDriver::takePicture() const
{
    const auto root = DefaultRootWindow (display);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, root, &attributes);
    auto* ximage = XGetImage (display, root, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                              AllPlanes, ZPixmap);
    if (ximage == nullptr)
        return {};

    juce::Image picture (juce::Image::RGB, attributes.width, attributes.height, false);
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto value = XGetPixel (ximage, x, y);
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((value & ximage->red_mask) >> 16),
                                                           (juce::uint8) ((value & ximage->green_mask) >> 8),
                                                           (juce::uint8) (value & ximage->blue_mask)));
            }
    }
    XDestroyImage (ximage);
    return picture;
}
} // namespace quarn_e2e
