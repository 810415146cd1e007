/*
 * Builds the two-line device text that the login request bodies carry.
 */
#include "DeviceDescription.h"

#include "platform/HostName.h"

namespace online
{
juce::String getDeviceDescription()
{
    return platform::getHostName() + "\n" + devicePlatformText;
}
} // namespace online
