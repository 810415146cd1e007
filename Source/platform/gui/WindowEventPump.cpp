// The framework declares its display connection only for files that ask for the window system's
// headers, before its own header is first read: this file is therefore kept out of the
// precompiled headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowEventPump.h"

#if JUCE_LINUX || JUCE_BSD
 // The event loop's entry point for one connection has no public header; the framework's
 // hosting of plug-ins uses the same.
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace platform
{
// A refresh comes every 10-17 ms, soon enough that a caught release is taken before a person
// notices; the check reads one counter.
WindowEventPump::WindowEventPump (juce::Component& shownComponent)
    : refresh (&shownComponent, [] { pumpQueuedEvents(); })
{
}

bool WindowEventPump::pumpQueuedEvents()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    int connection = -1;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Both are plain reads of the connection's record: no request goes to the display.
        if (QLength (display) <= 0)
            return false;
        connection = ConnectionNumber (display);
    }

    // The handler reads every queued event and dispatches it, as when the connection wakes the loop.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
#else
    return false;
#endif
}
} // namespace platform
