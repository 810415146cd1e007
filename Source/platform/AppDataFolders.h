#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The user's roaming application-data folder's child "Tessarin", not created. An invalid
    (default) juce::File when the platform gives no folder. */
juce::File getVendorDataFolder();
juce::File getVendorDataFolder (const juce::File& roamingAppData);

/** The program's data folder, "Tessarin/Quarn" in the roaming application-data folder,
    not created. An invalid (default) juce::File when the platform gives no folder. */
juce::File getAppDataFolder();
juce::File getAppDataFolder (const juce::File& roamingAppData);

/** Whether files may be written into the folder: fails for the invalid folder that stands
    for "no data folder", so that nothing lands relative to the working directory. */
juce::Result checkDataFolder (const juce::File& folder);
} // namespace platform
