#pragma once

#include <juce_core/juce_core.h>

namespace online
{
/** What the login requests tell the service about this computer: the host name, a line
    feed and the platform. Never fails; a host name the system cannot give leaves the
    first line empty. Safe from any thread. */
juce::String getDeviceDescription();

/** The platform line of the description. */
inline constexpr const char* devicePlatformText = "Linux (Desktop)";
} // namespace online
