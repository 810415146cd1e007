#pragma once

namespace plugin
{
/** Lets the settings' device button open the stand-alone program's device dialog. */
void installStandaloneDeviceSettings();
} // namespace plugin
