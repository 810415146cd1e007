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
    next pointer move, and the click seems lost. At every refresh of the window (the framework's
    own refresh clock, which runs while the window is open anyway) the pump looks at that queue
    and, when it holds events, runs the framework's own handler for them: an idle window wakes
    for nothing of ours. Elsewhere the class does nothing. */
class WindowEventPump final
{
public:
    /** Pumps at every refresh of whichever window shows the component, as long as both live. */
    explicit WindowEventPump (juce::Component& shownComponent);

    /** Runs the framework's handler now if events wait in the queue; true if it ran. */
    static bool pumpQueuedEvents();

private:
    juce::VBlankAttachment refresh;

    JUCE_DECLARE_NON_COPYABLE (WindowEventPump)
};
} // namespace platform
