/*
 * Derives the program's data folders from the roaming folder that Folders supplies, without
 * creating them; the overloads taking a folder do the work.
 */
#include "AppDataFolders.h"

#include "platform/Folders.h"

namespace platform
{
juce::File getVendorDataFolder (const juce::File& roamingAppData)
{
    if (roamingAppData == juce::File())
        return {};

    return roamingAppData.getChildFile ("./Tessarin");
}

juce::File getVendorDataFolder()
{
    return getVendorDataFolder (Folders::getRoamingAppData());
}

juce::File getAppDataFolder (const juce::File& roamingAppData)
{
    // Passing the invalid File through unchanged lets checkDataFolder recognise it later; a child
    // path built from it would no longer compare equal.
    if (roamingAppData == juce::File())
        return {};

    return roamingAppData.getChildFile ("./Tessarin/Quarn");
}

juce::File getAppDataFolder()
{
    return getAppDataFolder (Folders::getRoamingAppData());
}

juce::Result checkDataFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return juce::Result::fail ("No application data folder is available");

    return juce::Result::ok();
}
} // namespace platform
