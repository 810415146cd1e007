/*
 * Plays the user on an X display: it finds the windows of a process, sends pointer and key input
 * through the XTest extension, drops files as an XDND source and copies the screen. Input goes to
 * the server and not to a window, so what it hits depends on pointer position, stacking and
 * keyboard focus. Clicks therefore move the pointer first, then settle the focus, then press. Each
 * input is followed by XSync and a short pause. One display connection is shared by all of it, and
 * it must be open before the other methods are used.
 */
#include "XDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>

namespace quarn_e2e
{
namespace
{
/** Each step of real input lands in the program's own event queue before the next one. */
constexpr int inputSettleMilliseconds = 30;

// Xlib's default handler ends the process on an error. With this one the failing call just reports
// failure, and its caller handles that. The handler holds for the whole process, not for one
// connection.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

bool isButtonHeld (Display* display, unsigned int button)
{
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    // The mask has one bit per button, in order from Button1Mask: button 3 shifts it by 2, which
    // gives Button3Mask.
    return XQueryPointer (display, DefaultRootWindow (display), &rootReturn, &child, &rootX, &rootY, &windowX, &windowY, &mask)
           && (mask & (Button1Mask << (button - 1))) != 0;
}

// XSync returns once the server has handled the event; the pause after it leaves the program time
// to take it from its own queue. The state is asked for after that, so a button still held here
// means the release did not take.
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

// The process that a window names as its owner, or -1 when it names none. The value is what the
// program itself wrote on the window.
pid_t getWindowProcessId (Display* display, Window window)
{
    // True asks for an existing atom only. If no client has ever used the name, no window can
    // carry the property.
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return -1;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    pid_t result = -1;
    // Xlib hands out 32-bit property items as an array of long, also where long has 64 bits, hence
    // the cast to unsigned long and not to a 32-bit type.
    if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr && format == 32 && count == 1)
        result = static_cast<pid_t> (*reinterpret_cast<unsigned long*> (data));

    if (data != nullptr)
        XFree (data);

    return result;
}
/** The XDND-aware window under the point, searched from the root down, as a drag source finds
    its target; 0 when there is none. */
Window findDropTarget (Display* display, juce::Point<int> screenPoint)
{
    const auto aware = XInternAtom (display, "XdndAware", False);
    auto window = DefaultRootWindow (display);
    // Starts at the root and goes one child deeper per round, for 16 levels at most.
    for (int depth = 0; depth < 16 && window != 0; ++depth)
    {
        int count = 0;
        if (auto* properties = XListProperties (display, window, &count))
        {
            const auto found = std::find (properties, properties + count, aware) != properties + count;
            XFree (properties);
            if (found)
                return window;
        }

        Window child = 0;
        int x = 0, y = 0;
        // Besides translating the point, this gives the child of the window that contains it. With
        // no such child it is 0, and the loop ends without a target.
        if (! XTranslateCoordinates (display, DefaultRootWindow (display), window, screenPoint.x, screenPoint.y, &x, &y, &child))
            return 0;
        window = child;
    }
    return 0;
}

juce::String toUriList (const juce::StringArray& paths)
{
    juce::String list;
    for (const auto& path : paths)
        list << "file://" << path.replace ("%", "%25").replace (" ", "%20") << "\r\n";
    return list;
}

void sendClientMessage (Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    // With format 32 the receiver reads the data as the five long values set below.
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events that client has selected.
    XSendEvent (display, target, False, NoEventMask, &event);
    XFlush (display);
}
} // namespace

XDriver::XDriver()
{
    // Null takes the display from the DISPLAY variable. If that fails, the pointer stays null and
    // the other methods must not be used, which is why the tests assert isOpen() first.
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

// Visible top-level windows of the process, in stacking order from the bottom up. Only direct
// children of the root are looked at, which is enough where no window manager puts frames around
// them.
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
        // Hidden windows, input-only windows and helpers one pixel wide are sorted out first, so
        // the owner is asked for on windows a user could see.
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
    // The front of the list is the lowest window in the stack, so menus and dialogs lying above
    // the main window are not picked.
    return windows.empty() ? 0 : windows.front();
}

// Puts the window above its siblings and waits up to 5 seconds until the server lists it there. It
// returns nothing on a time-out, so a caller that depends on the order has to check it.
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

// The window's area in screen coordinates, or an empty rectangle when it is 0, gone or not
// visible.
juce::Rectangle<int> XDriver::getWindowBounds (unsigned long window) const
{
    XWindowAttributes attributes {};
    if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return {};

    int x = 0, y = 0;
    Window child = 0;
    // A window's own x and y are relative to its parent. Translating its corner (0, 0) to the root
    // gives the screen position at any depth.
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

void XDriver::movePointer (juce::Point<int> screenPoint)
{
    // The -1 stands for the screen the pointer is already on.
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
    // Asked of the root, the child is the top-level window under the pointer. Over the bare root
    // there is none, and the focus stays where it was.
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
    // The server must have the new focus before the press opens a menu.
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
        // Sent directly, because pressButton() pauses after each press and each release, which
        // would add up between the two clicks.
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
        juce::Thread::sleep (10);
    }
    juce::Thread::sleep (inputSettleMilliseconds);
}

// Holds the left button from one point to the other in even steps. At least one step is made, so a
// count of 0 or less jumps straight to the end. The focus is left alone.
void XDriver::drag (juce::Point<int> from, juce::Point<int> to, int steps, int millisecondsPerStep)
{
    steps = juce::jmax (1, steps);
    movePointer (from);
    pressButton (display, 1, true);
    for (int step = 1; step <= steps; ++step)
    {
        // Multiplying before dividing keeps the rounding small and makes the last step land
        // exactly on the end point. From 10 to 20 in 4 steps the positions are 12, 15, 17 and 20.
        XTestFakeMotionEvent (display, -1, from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps,
                              CurrentTime);
        XSync (display, False);
        // A requested pause shorter than the settle time is raised to it.
        juce::Thread::sleep (juce::jmax (inputSettleMilliseconds, millisecondsPerStep));
    }

    pressButton (display, 1, false);
}

// Acts as the source of a drag under the XDND protocol: enter, position, the target reading the
// list, a second position, then the drop. It returns true once the target has reported the drop
// finished, and false when there is no target or a stage takes longer than 10 seconds.
bool XDriver::dropFiles (juce::Point<int> screenPoint, const juce::StringArray& paths)
{
    const auto target = findDropTarget (display, screenPoint);
    if (target == 0)
        return false;

    const auto atom = [this] (const char* name) { return XInternAtom (display, name, False); };
    const auto uriList = atom ("text/uri-list");
    const auto selection = atom ("XdndSelection");
    const auto copy = atom ("XdndActionCopy");
    const auto status = atom ("XdndStatus"), finished = atom ("XdndFinished");
    const auto data = toUriList (paths);

    // The source is a window of its own that never shows: it owns the selection the target reads.
    const auto source = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    // The selection must have its owner before the enter message goes out, as the target may ask
    // for the list as soon as it hears of the drag.
    XSetSelectionOwner (display, selection, source, CurrentTime);
    movePointer (screenPoint);

    const auto position = [&] (juce::Point<int> at)
    { sendClientMessage (display, target, atom ("XdndPosition"), (long) source, 0, (long) ((at.x << 16) | (at.y & 0xffff)), CurrentTime, (long) copy); };

    // Answers the target until the wanted message comes (with None: until it has been given
    // the file list); false when that does not happen in time.
    auto filesServed = false;
    // Requests for the list are answered whatever message is awaited. A target may ask before it
    // sends its status or again after the drop, and it would hang without an answer. Each call has
    // 10 seconds of its own.
    const auto serveUntil = [&] (Atom wanted)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            // The flag outlives a single call: if the list was already read while the first status
            // was awaited, this returns at once.
            if (wanted == None && filesServed)
                return true;

            // Nothing queued: wait until the server sends something, or the time is up.
            if (XPending (display) == 0)
            {
                // The socket is polled only after XPending() found nothing, since events Xlib has
                // already read into its queue would not wake the poll.
                pollfd connection { ConnectionNumber (display), POLLIN, 0 };
                const auto now = juce::Time::getMillisecondCounter();
                ::poll (&connection, 1, now < deadline ? (int) (deadline - now) : 0);
                continue;
            }

            XEvent event {};
            XNextEvent (display, &event);
            if (event.type == SelectionRequest && event.xselectionrequest.owner == source)
            {
                const auto& request = event.xselectionrequest;
                XEvent reply {};
                reply.xselection.type = SelectionNotify;
                reply.xselection.display = display;
                reply.xselection.requestor = request.requestor;
                reply.xselection.selection = request.selection;
                reply.xselection.target = request.target;
                reply.xselection.time = request.time;
                // None tells the requestor that the conversion was refused. It stays so for
                // formats other than the file list, and the reply is sent all the same.
                reply.xselection.property = None;
                if (request.target == uriList && request.property != None)
                {
                    XChangeProperty (display, request.requestor, request.property, uriList, 8, PropModeReplace,
                                     reinterpret_cast<const unsigned char*> (data.toRawUTF8()), (int) data.getNumBytesAsUTF8());
                    reply.xselection.property = request.property;
                    filesServed = true;
                }
                XSendEvent (display, request.requestor, False, NoEventMask, &reply);
                XFlush (display);
            }
            else if (event.type == ClientMessage && event.xclient.message_type == wanted)
            {
                return true;
            }
        }
        return false;
    };

    // The top byte of the second value names protocol version 3. Its lowest bit is 0, which says
    // that the types offered all fit into this message, here just the file list.
    sendClientMessage (display, target, atom ("XdndEnter"), (long) source, 3L << 24, (long) uriList, None, None);
    position (screenPoint);
    auto dropped = serveUntil (status);
    // A second position once the target holds the file list: its components hear the drag
    // enter. The list's answer reaches the target before this message, as both are sent to it.
    if (dropped)
        dropped = serveUntil (None);
    if (dropped)
    {
        position (screenPoint + juce::Point<int> (1, 1));
        dropped = serveUntil (status);
    }
    if (dropped)
    {
        sendClientMessage (display, target, atom ("XdndDrop"), (long) source, 0, CurrentTime, 0, 0);
        // The list can still be read in this stage, so the source window has to live until the
        // target has finished.
        dropped = serveUntil (finished);
    }
    else
    {
        // Ends a drag that got stuck before the drop, so that the target does not go on showing
        // it.
        sendClientMessage (display, target, atom ("XdndLeave"), (long) source, 0, 0, 0, 0);
    }

    XDestroyWindow (display, source);
    XSync (display, False);
    return dropped;
}

// A positive count scrolls up, a negative one down, and 0 just moves the pointer. Each click of
// the wheel is a full press and release.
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

// Presses one key by its X name, such as "z" or "Return", with the modifiers held around it. It
// returns false, with nothing pressed, when the name is unknown or the keyboard has no such key.
bool XDriver::pressKey (const juce::String& keySymbolName, juce::ModifierKeys modifiers)
{
    const auto symbol = XStringToKeysym (keySymbolName.toRawUTF8());
    const auto code = symbol == NoSymbol ? 0 : XKeysymToKeycode (display, symbol);
    if (code == 0)
        return false;

    // Keeps the modifier keys in the order they go down. One without a key on this keyboard is
    // left out, and the main key is pressed all the same.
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
    // Released in reverse, as a hand would: for Shift and Ctrl with Z, Ctrl comes up before Shift.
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
        // Printable ASCII only. Line breaks and tabs are skipped as well, so a form is sent with
        // pressKey ("Return").
        if (character < 0x20 || character > 0x7e)
            continue;

        // Key symbols of Latin-1 characters are their own codes; shifted ones need the shift key.
        const auto symbol = static_cast<KeySym> (character);
        const auto code = XKeysymToKeycode (display, symbol);
        if (code == 0)
            continue;

        // Compares with what the key gives unshifted. On a US layout "a" is found at once and
        // needs no shift, while "@" sits on the key that gives "2" and does.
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

// Copies the whole screen, not one window, so positions in the picture are screen coordinates. The
// image is null when the server gives no data.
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
        // In a scope of its own, so that access to the pixels has ended before the picture is
        // returned.
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto value = XGetPixel (ximage, x, y);
                // The shifts fit a visual with red in bits 16 to 23, green in 8 to 15 and blue in
                // 0 to 7: the value 0xb03a2e gives red 0xb0, green 0x3a and blue 0x2e.
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((value & ximage->red_mask) >> 16),
                                                           (juce::uint8) ((value & ximage->green_mask) >> 8),
                                                           (juce::uint8) (value & ximage->blue_mask)));
            }
    }
    XDestroyImage (ximage);
    return picture;
}
} // namespace quarn_e2e
