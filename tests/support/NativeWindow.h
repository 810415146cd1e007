#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn_test
{
/** Sets X up the way JUCE does for a program it owns: multi-threaded Xlib and an X error
    handler that does not end the program. Call before JUCE is initialised. */
void prepareXForNativeWindows();

/** Whether an X display is there to open windows on. */
bool isDisplayAvailable();

/** A real top-level window on the desktop, showing a component that it does not own. */
class NativeWindow
{
public:
    explicit NativeWindow (juce::Component& content);
    ~NativeWindow();

    NativeWindow (const NativeWindow&) = delete;
    NativeWindow& operator= (const NativeWindow&) = delete;

    /** Shows the window and waits until the X server has it mapped; false on time-out. */
    bool show();

    /** Hides the window and waits until the X server has it unmapped; false on time-out. */
    bool hide();

    /** Resizes the window and waits until the X server has it at that size; false on time-out. */
    bool resize (int width, int height);

    /** The window's size as the X server has it, in physical pixels; empty when not on screen. */
    juce::Rectangle<int> getXBounds() const;

    /** Whether the X server has the window mapped. */
    bool isMappedInX() const;

    juce::Component& getWindow() noexcept { return *window; }

private:
    std::unique_ptr<juce::Component> window;
};
} // namespace quarn_test
