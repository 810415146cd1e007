#pragma once

namespace platform
{
/** Opens the stand-alone program's own audio and MIDI device dialog. False where there is
    none: in a plug-in build, inside a host, or before the program's window exists. */
bool showStandaloneDeviceSettings();
} // namespace platform
