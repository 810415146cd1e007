/*
 * Holds one installed function that opens the device dialog and passes on its answer, or answers
 * false while none is installed.
 */
#include "StandaloneDevices.h"

#include <juce_core/juce_core.h>

namespace platform
{
namespace
{
std::function<bool()>& opener()
{
    static std::function<bool()> installed;
    return installed;
}
} // namespace

bool showStandaloneDeviceSettings()
{
    return opener() != nullptr && opener()();
}

void setStandaloneDeviceSettingsOpener (std::function<bool()> newOpener)
{
    opener() = std::move (newOpener);
}
} // namespace platform
