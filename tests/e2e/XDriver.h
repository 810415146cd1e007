#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/types.h>

#include <vector>

struct _XDisplay;

namespace quarn_e2e
{
/** Drives the X display as a user would: finds a program's top-level window, moves the
    pointer and clicks through the XTest extension, and takes pictures of the screen. */
class XDriver
{
public:
    XDriver();
    ~XDriver();

    XDriver (const XDriver&) = delete;
    XDriver& operator= (const XDriver&) = delete;

    /** Whether the display and its XTest extension could be opened. */
    bool isOpen() const noexcept { return display != nullptr && hasXTest; }

    /** The mapped top-level window of the process, or 0. */
    unsigned long findWindowOf (pid_t processId) const;

    /** Every mapped top-level window of the process, lowest first. */
    std::vector<unsigned long> findWindowsOf (pid_t processId) const;

    /** The window's bounds on the screen, or empty when it is not there. */
    juce::Rectangle<int> getWindowBounds (unsigned long window) const;

    /** Moves the pointer to the screen point. */
    void movePointer (juce::Point<int> screenPoint);

    /** Moves the pointer to the screen point and clicks the left button there. */
    void click (juce::Point<int> screenPoint);

    /** Moves the pointer to the screen point and clicks the right button there. */
    void rightClick (juce::Point<int> screenPoint);

    /** Two left clicks at the point, quickly enough to count as a double click. */
    void doubleClick (juce::Point<int> screenPoint);

    /** Presses the left button at one point, moves to another in steps and releases it there.
        Each step waits a while, so that a slow program sees every position on the way, as a
        hand's drag gives it: drag-and-drop and resizers start only after some movement. */
    void drag (juce::Point<int> from, juce::Point<int> to, int steps = 10, int millisecondsPerStep = 30);

    /** Drops the files at the screen point as a file manager does (the XDND protocol, the
        files as a "text/uri-list"): true once the window under the point has taken the drop
        and said it finished with it. */
    bool dropFiles (juce::Point<int> screenPoint, const juce::StringArray& paths);

    /** Turns the mouse wheel at the point: positive clicks scroll up, negative down. */
    void scroll (juce::Point<int> screenPoint, int clicks);

    /** Presses and releases one key, named as X names its key symbols ("Return", "space",
        "Left", "a", "F1", ...), with the modifier keys held; false when the name is unknown. */
    bool pressKey (const juce::String& keySymbolName, juce::ModifierKeys modifiers = {});

    /** Types the text key by key (printable ASCII; other characters are skipped). */
    void typeText (const juce::String& text);

    /** The whole screen as it is now. */
    juce::Image takePicture() const;

    /** Puts the window above the program's other windows, as a window manager does when the
        user clicks it. */
    void raiseWindow (unsigned long window);

    /** Gives the keyboard to the window at the point (a dialog's window), as a window manager
        would on a click; keys otherwise go to the window under the pointer. */
    void focusWindowAt (juce::Point<int> screenPoint);

private:
    void focusWindowUnderPointer();
    ::_XDisplay* display = nullptr;
    bool hasXTest = false;
};
} // namespace quarn_e2e
