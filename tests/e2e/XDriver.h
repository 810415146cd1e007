#pragma once

#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>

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

    /** The window's bounds on the screen, or empty when it is not there. */
    juce::Rectangle<int> getWindowBounds (unsigned long window) const;

    /** Moves the pointer to the screen point. */
    void movePointer (juce::Point<int> screenPoint);

    /** Moves the pointer to the screen point and clicks the left button there. */
    void click (juce::Point<int> screenPoint);

    /** Presses the left button at one point, moves to another and releases it there. */
    void drag (juce::Point<int> from, juce::Point<int> to);

    /** The whole screen as it is now. */
    juce::Image takePicture() const;

private:
    ::_XDisplay* display = nullptr;
    bool hasXTest = false;
};
} // namespace quarn_e2e
