#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/** Hands the framework window-system events that would otherwise wait for the next one.

    On Linux the framework reads events from the display connection only when the connection
    has bytes waiting. Any round trip to the display made outside that handler (a paint asking
    where the pointer is, a repaint collecting the notices of its earlier blits) moves the events
    that arrived meanwhile into the client library's own queue, where nothing wakes the loop for
    them. A button's release caught that way waits for the next event from the display, often the
    next pointer move, and the click seems lost. A short timer looks at that queue and, when it
    holds events, runs the framework's own handler for them. Elsewhere the class does nothing.

    One instance per process is enough; hold it through a juce::SharedResourcePointer. */
class WindowEventPump final : private juce::Timer
{
public:
    WindowEventPump();
    ~WindowEventPump() override;

    /** Runs the framework's handler now if events wait in the queue; true if it ran. */
    bool pumpQueuedEvents();

private:
    void timerCallback() override { pumpQueuedEvents(); }

    JUCE_DECLARE_NON_COPYABLE (WindowEventPump)
};
} // namespace platform
