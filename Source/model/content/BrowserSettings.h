#pragma once

#include "data/DataGroup.h"
#include "data/DataGroupFactory.h"

namespace model
{
/** The content browser's settings, kept in "browser_settings.dat" in the maker's data folder. */
class BrowserSettings : public data::DataGroup
{
public:
    static constexpr const char* typeName = "BrowserSettings";
    static constexpr const char* fileName = "browser_settings.dat";
    static constexpr int fileVersion = 1;

    BrowserSettings();
    ~BrowserSettings() override;

    juce::String getDescription() const override;

    /** Loads "browser_settings.dat" from the folder; error is empty on success, and the
        group is left as it was on failure. */
    juce::String& loadFromFile (juce::String& error, const juce::File& vendorDataFolder);

    static juce::File getSettingsFile (const juce::File& vendorDataFolder);

    /** The stored content folder when it is an absolute path, else the empty file. */
    juce::File getContentFolder() const;

    data::SchemaUpdateList& getUpdateList() noexcept { return updateList; }

    data::DataValue showMustHaveSettingsPanel;
    data::DataValue mainContentFolder;
    data::DataValue authorExtraDetails;

private:
    data::SchemaUpdateList updateList;
};
} // namespace model
