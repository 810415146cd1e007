#include "XDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <juce_core/juce_core.h>

#include <cstdio>

namespace quarn_e2e
{
namespace
{
/** Each step of real input lands in the program's own event queue before the next one. */
constexpr int inputSettleMilliseconds = 30;

int ignoreXError (Display*, XErrorEvent*) { return 0; }

bool isButtonHeld (Display* display, unsigned int button)
{
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    return XQueryPointer (display, DefaultRootWindow (display), &rootReturn, &child, &rootX, &rootY, &windowX, &windowY, &mask)
           && (mask & (Button1Mask << (button - 1))) != 0;
}

void pressButton (Display* display, unsigned int button, bool down)
{
    XTestFakeButtonEvent (display, button, down ? True : False, CurrentTime);
    XSync (display, False);
    juce::Thread::sleep (inputSettleMilliseconds);

    // Tells whether a release the program never shows was lost before it reached the server.
    if (! down && isButtonHeld (display, button))
    {
        std::printf ("[ e2e      ] the X server still holds button %u after its release; released again\n", button);
        std::fflush (stdout);
        XTestFakeButtonEvent (display, button, False, CurrentTime);
        XSync (display, False);
        juce::Thread::sleep (inputSettleMilliseconds);
    }
}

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

std::vector<unsigned long> XDriver::findWindowsOf (pid_t processId) const
{
    std::vector<unsigned long> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return found;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && attributes.c_class == InputOutput && attributes.width > 1 && getWindowProcessId (display, children[i]) == processId)
            found.push_back (children[i]);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

unsigned long XDriver::findWindowOf (pid_t processId) const
{
    const auto windows = findWindowsOf (processId);
    return windows.empty() ? 0 : windows.front();
}

void XDriver::raiseWindow (unsigned long window)
{
    if (window == 0)
        return;
    XRaiseWindow (display, window);
    XSync (display, False);

    // The root's children are listed bottom to top: the raise has taken once it is the last.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        bool onTop = false;
        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0 && children != nullptr)
        {
            onTop = count > 0 && children[count - 1] == window;
            XFree (children);
        }
        if (onTop)
            return;
        juce::Thread::sleep (10);
    }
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

void XDriver::focusWindowAt (juce::Point<int> screenPoint)
{
    movePointer (screenPoint);
    focusWindowUnderPointer();
}

void XDriver::focusWindowUnderPointer()
{
    // Xvfb runs no window manager, and the framework counts its window as having the keyboard
    // only once X says so: a click gives it to the window clicked, as a click-to-focus manager
    // would. Once that window goes, keys follow the pointer again.
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (XQueryPointer (display, DefaultRootWindow (display), &rootReturn, &child, &rootX, &rootY, &windowX, &windowY, &mask)
        && child != None)
    {
        XSetInputFocus (display, child, RevertToPointerRoot, CurrentTime);
        XSync (display, False);
    }
}

void XDriver::click (juce::Point<int> screenPoint)
{
    movePointer (screenPoint);
    focusWindowUnderPointer();
    pressButton (display, 1, true);
    pressButton (display, 1, false);
}

void XDriver::rightClick (juce::Point<int> screenPoint)
{
    movePointer (screenPoint);
    // A right click opens menus, whose windows take no focus from a window manager: keys for them
    // follow the pointer.
    XSetInputFocus (display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync (display, False);
    pressButton (display, 3, true);
    pressButton (display, 3, false);
}

void XDriver::doubleClick (juce::Point<int> screenPoint)
{
    movePointer (screenPoint);
    focusWindowUnderPointer();
    // Kept well inside the double-click interval, however slow the settle pause is.
    for (int i = 0; i < 2; ++i)
    {
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
        juce::Thread::sleep (10);
    }
    juce::Thread::sleep (inputSettleMilliseconds);
}

void XDriver::drag (juce::Point<int> from, juce::Point<int> to, int steps, int millisecondsPerStep)
{
    steps = juce::jmax (1, steps);
    movePointer (from);
    pressButton (display, 1, true);
    for (int step = 1; step <= steps; ++step)
    {
        XTestFakeMotionEvent (display, -1, from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps,
                              CurrentTime);
        XSync (display, False);
        juce::Thread::sleep (juce::jmax (inputSettleMilliseconds, millisecondsPerStep));
    }

    pressButton (display, 1, false);
}

void XDriver::scroll (juce::Point<int> screenPoint, int clicks)
{
    movePointer (screenPoint);
    // X reports the wheel as buttons 4 (up) and 5 (down).
    const auto button = clicks > 0 ? 4u : 5u;
    for (int i = 0; i < std::abs (clicks); ++i)
    {
        pressButton (display, button, true);
        pressButton (display, button, false);
    }
}

bool XDriver::pressKey (const juce::String& keySymbolName, juce::ModifierKeys modifiers)
{
    const auto symbol = XStringToKeysym (keySymbolName.toRawUTF8());
    const auto code = symbol == NoSymbol ? 0 : XKeysymToKeycode (display, symbol);
    if (code == 0)
        return false;

    std::vector<KeyCode> held;
    for (const auto& [flag, name] : { std::pair { juce::ModifierKeys::shiftModifier, "Shift_L" },
                                      std::pair { juce::ModifierKeys::ctrlModifier, "Control_L" },
                                      std::pair { juce::ModifierKeys::altModifier, "Alt_L" } })
        if (modifiers.testFlags (flag))
            if (const auto modifierCode = XKeysymToKeycode (display, XStringToKeysym (name)); modifierCode != 0)
                held.push_back (modifierCode);

    for (auto modifierCode : held)
        XTestFakeKeyEvent (display, modifierCode, True, CurrentTime);

    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent (display, *it, False, CurrentTime);

    XSync (display, False);
    juce::Thread::sleep (inputSettleMilliseconds);
    return true;
}

void XDriver::typeText (const juce::String& text)
{
    for (auto character : text)
    {
        if (character < 0x20 || character > 0x7e)
            continue;

        // Key symbols of Latin-1 characters are their own codes; shifted ones need the shift key.
        const auto symbol = static_cast<KeySym> (character);
        const auto code = XKeysymToKeycode (display, symbol);
        if (code == 0)
            continue;

        const auto needsShift = XkbKeycodeToKeysym (display, code, 0, 0) != symbol;
        const auto shift = XKeysymToKeycode (display, XK_Shift_L);
        if (needsShift)
            XTestFakeKeyEvent (display, shift, True, CurrentTime);

        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        if (needsShift)
            XTestFakeKeyEvent (display, shift, False, CurrentTime);

        XSync (display, False);
        juce::Thread::sleep (inputSettleMilliseconds / 3);
    }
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
