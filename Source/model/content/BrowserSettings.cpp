/*
 * Registers three browser values with the data group they belong to, works out where their file
 * lies in a given folder, and hands both to the shared settings loader.
 */
#include "BrowserSettings.h"

#include "model/SettingsFile.h"
#include "platform/PathText.h"

namespace model
{
BrowserSettings::BrowserSettings()
    : DataGroup (typeName, firstSchemaVersion),
      showMustHaveSettingsPanel ("show_must_have_settings_panel", false, 1),
      mainContentFolder ("main_content_folder", juce::String(), 1),
      authorExtraDetails ("author_extra_details", juce::String(), 1)
{
    // The base is constructed before these members, so they are registered in the body, once they
    // exist.
    addDataValue (&showMustHaveSettingsPanel, false);
    addDataValue (&mainContentFolder, true);
    addDataValue (&authorExtraDetails, true);
}

BrowserSettings::~BrowserSettings() = default;

juce::String BrowserSettings::getDescription() const
{
    return "Settings for the Tessarin Content Browser.\n\nCHILDREN: NONE";
}

juce::File BrowserSettings::getSettingsFile (const juce::File& vendorDataFolder)
{
    // Without a folder there is no path to build, so loadFromFile passes the loader an empty file.
    if (vendorDataFolder == juce::File())
        return {};

    return vendorDataFolder.getChildFile (fileName);
}

juce::File BrowserSettings::getContentFolder() const
{
    // Text that yields no absolute path becomes juce::File(), which callers must check for.
    return platform::PathText::toAbsoluteFile (mainContentFolder.getValue().toString()).value_or (juce::File());
}

juce::String& BrowserSettings::loadFromFile (juce::String& error, const juce::File& vendorDataFolder)
{
    return loadGroupFromSettingsFile (error, *this, getSettingsFile (vendorDataFolder), fileVersion, updateList,
                                      getSenderToken());
}
} // namespace model
