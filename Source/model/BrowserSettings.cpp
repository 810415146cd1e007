/*
 * Fills the browser's settings group from a file in the vendor data folder by handing file,
 * version and update list to the shared settings loader.
 */
#include "BrowserSettings.h"

#include "model/SettingsFile.h"

namespace model
{
BrowserSettings::BrowserSettings() : DataGroup (typeName, firstSchemaVersion)
{
}

BrowserSettings::~BrowserSettings() = default;

juce::String BrowserSettings::getDescription() const
{
    return "Settings of the content browser.\n\nCHILDREN: none";
}

juce::File BrowserSettings::getSettingsFile (const juce::File& vendorDataFolder)
{
    // Without a folder there is no location to build on, so the empty File goes on to the loader.
    if (vendorDataFolder == juce::File())
        return {};

    return vendorDataFolder.getChildFile (fileName);
}

juce::String& BrowserSettings::loadFromFile (juce::String& error, const juce::File& vendorDataFolder)
{
    return loadGroupFromSettingsFile (error, *this, getSettingsFile (vendorDataFolder), fileVersion, updateList,
                                      getSenderToken());
}
} // namespace model
