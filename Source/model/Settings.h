#pragma once

#include "ModelIds.h"
#include "data/DataGroup.h"
#include "data/DataGroupFactory.h"

namespace model
{
/** The user's global preferences, shared by every plug-in instance through "settings.dat"
    in the program's data folder; not part of the host project and not undoable. */
class Settings : public data::DataGroup
{
public:
    static constexpr int currentSchemaVersion = 2021111000;
    static constexpr const char* fileName = "settings.dat";
    static constexpr int fileVersion = 1;

    Settings();
    ~Settings() override;

    juce::String getDescription() const override;
    void updateSchema (juce::String& message, juce::ValueTree& stored) override;

    /** Loads "settings.dat" from the program's data folder into this group; error is empty
        on success, and the group is left as it was on failure. */
    juce::String& loadFromFile (juce::String& error, const juce::File& dataFolder);

    /** Writes this group to "settings.dat" in the program's data folder, creating the folder
        when missing. A file that failed to load is kept until a setting has changed since, so
        merely opening and closing a view never replaces it with defaults. */
    juce::String& saveToFile (juce::String& error, const juce::File& dataFolder);

    /** Saves to the program's own data folder; empty on success. */
    juce::String saveToDisk();

    static juce::File getSettingsFile (const juce::File& dataFolder);

    data::SchemaUpdateList& getUpdateList() noexcept { return updateList; }

    data::DataValue activeDrumLayout;
    data::DataValue midiRootNote;
    data::DataValue newKitCategoryConfig;
    data::DataValue drumkitAutoGain;
    data::DataValue sequencerAlwaysVelocityEdit;
    data::DataValue sequencerHostSyncType;
    data::DataValue midiOutput;
    data::DataValue mapModeDefault;
    data::DataValue newKitMidiNote;
    data::DataValue clearAllMidiNote;
    data::DataValue undoMidiNote;
    data::DataValue redoMidiNote;
    data::DataValue randomizeDrumMidiNote;
    data::DataValue muteDrumMidiNote;
    data::DataValue lockDrumMidiNote;
    data::DataValue favoriteMapSample;
    data::DataValue midiMapNewSequence;
    data::DataValue shortcutPlaySelectedSample;
    data::DataValue shortcutHotswap;
    data::DataValue shortcutLoadIntoCategory;
    data::DataValue shortcutLoadIntoFreeSlot;
    data::DataValue shortcutZoomIn;
    data::DataValue shortcutZoomOut;
    data::DataValue shortcutWasdForMap;
    data::DataValue checkForUpdates;
    data::DataValue fastLoadUi;
    data::DataValue mapStartup;
    data::DataValue showCornerResizer;
    data::DataValue autoUiScaleWithResize;
    data::DataValue uiScale;
    data::DataValue embedAudioInSave;
    data::DataValue useOpenGl;
    /** The sample folders the user picked for maps on this computer, one per line: the only
        folders a map sample's file may be deleted from. */
    data::DataValue mapSampleFolders;

private:
    data::SchemaUpdateList updateList;
    juce::ValueTree valuesAtFailedLoad;
};
} // namespace model
