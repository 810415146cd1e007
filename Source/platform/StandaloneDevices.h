#pragma once

#include <functional>

namespace platform
{
/** Opens the stand-alone program's own audio and MIDI device dialog. False where there is
    none: in a plug-in build, inside a host, or before the program's window exists. */
bool showStandaloneDeviceSettings();

/** The program's wrapper installs what opens that dialog; until then there is none. */
void setStandaloneDeviceSettingsOpener (std::function<bool()> opener);
} // namespace platform
