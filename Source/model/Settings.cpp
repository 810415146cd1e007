/*
 * Holds the global preferences as data values with defaults and moves them between memory and the
 * settings file. Loading goes through the shared settings-file helper, with updateSchema bringing
 * older stored trees up to the current version. A failed load leaves a snapshot of the values
 * behind, and saving checks it first, so an unreadable file is not overwritten by values nobody
 * changed. Load and save therefore depend on being called on the same object.
 */
#include "Settings.h"
#include "audio/ControllerManager.h"
#include "data/InputGuard.h"

#include "SettingsFile.h"
#include "platform/AppDataFolders.h"

namespace model
{
// These defaults apply until a file is loaded. Each value is marked as not undoable, and the
// learned MIDI notes start at -1, meaning that none is set.
Settings::Settings()
    : DataGroup (ids::settings::type, currentSchemaVersion),
      activeDrumLayout (ids::settings::activeDrumLayout, 2, data::notUndoable),
      midiRootNote (ids::settings::midiRootNote, 36, data::notUndoable),
      newKitCategoryConfig (ids::settings::newKitCategoryConfig, 0, data::notUndoable),
      drumkitAutoGain (ids::settings::drumkitAutoGain, true, data::notUndoable),
      sequencerAlwaysVelocityEdit (ids::settings::sequencerAlwaysVelocityEdit, false, data::notUndoable),
      sequencerHostSyncType (ids::settings::sequencerHostSyncType, 0, data::notUndoable),
      midiOutput (ids::settings::midiOutput, false, data::notUndoable),
      mapModeDefault (ids::settings::mapModeDefault, 0, data::notUndoable),
      newKitMidiNote (ids::settings::newKitMidiNote, -1, data::notUndoable),
      clearAllMidiNote (ids::settings::clearAllMidiNote, -1, data::notUndoable),
      undoMidiNote (ids::settings::undoMidiNote, -1, data::notUndoable),
      redoMidiNote (ids::settings::redoMidiNote, -1, data::notUndoable),
      randomizeDrumMidiNote (ids::settings::randomizeDrumMidiNote, -1, data::notUndoable),
      muteDrumMidiNote (ids::settings::muteDrumMidiNote, -1, data::notUndoable),
      lockDrumMidiNote (ids::settings::lockDrumMidiNote, -1, data::notUndoable),
      favoriteMapSample (ids::settings::favoriteMapSample, -1, data::notUndoable),
      midiMapNewSequence (ids::settings::midiMapNewSequence, -1, data::notUndoable),
      shortcutPlaySelectedSample (ids::settings::shortcutPlaySelectedSample, juce::String(), data::notUndoable),
      shortcutHotswap (ids::settings::shortcutHotswap, juce::String(), data::notUndoable),
      shortcutLoadIntoCategory (ids::settings::shortcutLoadIntoCategory, juce::String(), data::notUndoable),
      shortcutLoadIntoFreeSlot (ids::settings::shortcutLoadIntoFreeSlot, juce::String(), data::notUndoable),
      shortcutZoomIn (ids::settings::shortcutZoomIn, "=+", data::notUndoable),
      shortcutZoomOut (ids::settings::shortcutZoomOut, "-", data::notUndoable),
      shortcutWasdForMap (ids::settings::shortcutWasdForMap, false, data::notUndoable),
      checkForUpdates (ids::settings::checkForUpdates, true, data::notUndoable),
      fastLoadUi (ids::settings::fastLoadUi, true, data::notUndoable),
      mapStartup (ids::settings::mapStartup, juce::String(), data::notUndoable),
      showCornerResizer (ids::settings::showCornerResizer, false, data::notUndoable),
      autoUiScaleWithResize (ids::settings::autoUiScaleWithResize, true, data::notUndoable),
      uiScale (ids::settings::uiScale, 1.0, data::notUndoable, std::make_unique<data::Limits> (0.5f, 3.0f, 0.001f, "x")),
      embedAudioInSave (ids::settings::embedAudioInSave, true, data::notUndoable),
      useOpenGl (ids::settings::useOpenGl, false, data::notUndoable),
      mapSampleFolders (ids::settings::mapSampleFolders, juce::String(), data::notUndoable)
{
    // Being a member is not enough to belong to the group: a new setting needs an entry here as
    // well as an initializer above.
    for (auto* value : { &activeDrumLayout, &midiRootNote, &newKitCategoryConfig, &drumkitAutoGain,
                         &sequencerAlwaysVelocityEdit, &sequencerHostSyncType, &midiOutput, &mapModeDefault,
                         &newKitMidiNote, &clearAllMidiNote, &undoMidiNote, &redoMidiNote, &randomizeDrumMidiNote,
                         &muteDrumMidiNote, &lockDrumMidiNote, &favoriteMapSample, &midiMapNewSequence,
                         &shortcutPlaySelectedSample, &shortcutHotswap, &shortcutLoadIntoCategory,
                         &shortcutLoadIntoFreeSlot, &shortcutZoomIn, &shortcutZoomOut, &shortcutWasdForMap,
                         &checkForUpdates, &fastLoadUi, &mapStartup, &showCornerResizer, &autoUiScaleWithResize,
                         &uiScale, &embedAudioInSave, &useOpenGl, &mapSampleFolders })
        addDataValue (value, true);
}

Settings::~Settings() = default;

juce::String Settings::getDescription() const
{
    return "Application Settings\n\nCHILDREN: NONE";
}

// Works in steps, each reading the version stamp afresh, so a tree without a stamp passes through
// both in one call. Stored with undoMidiNote 5 and no version, it ends with -1 and the current
// stamp. Any other version is left as it is.
void Settings::updateSchema (juce::String& message, juce::ValueTree& stored)
{
    if (data::InputGuard::storedInt (stored.getProperty (data::DataGroup::schemaVersionKey, 0), 0) == 0)
    {
        // Before versioning, learned notes were stored in a form that no longer means a note.
        for (const auto* key : { &ids::settings::newKitMidiNote, &ids::settings::clearAllMidiNote, &ids::settings::undoMidiNote,
                                 &ids::settings::redoMidiNote, &ids::settings::randomizeDrumMidiNote,
                                 &ids::settings::muteDrumMidiNote, &ids::settings::lockDrumMidiNote })
            if (stored.hasProperty (*key))
                stored.setProperty (*key, -1, nullptr);

        // This stamp is what lets the next check pick the tree up.
        stored.setProperty (data::DataGroup::schemaVersionKey, firstSchemaVersion, nullptr);
    }

    // Nothing changed in the stored form between the first stamp and this one.
    if (data::InputGuard::storedInt (stored.getProperty (data::DataGroup::schemaVersionKey, 0), 0) == firstSchemaVersion)
        stored.setProperty (data::DataGroup::schemaVersionKey, currentSchemaVersion, nullptr);

    message = {};
}

juce::File Settings::getSettingsFile (const juce::File& dataFolder)
{
    // No folder gives no file, rather than a path made of the file name alone.
    return dataFolder == juce::File() ? juce::File() : dataFolder.getChildFile (fileName);
}

juce::String& Settings::loadFromFile (juce::String& error, const juce::File& dataFolder)
{
    const auto file = getSettingsFile (dataFolder);
    loadGroupFromSettingsFile (error, *this, file, fileVersion, updateList, getSenderToken());

    // Only a file that exists but failed to load is protected; a missing one leaves no snapshot,
    // so the first save can create it. The copy must be a deep one, because a plain ValueTree
    // shares its data and would follow every later change, always comparing equal.
    const auto unreadable = error.isNotEmpty() && file.existsAsFile();
    valuesAtFailedLoad = unreadable ? getValueTree().createCopy() : juce::ValueTree();
    return error;
}

juce::String& Settings::saveToFile (juce::String& error, const juce::File& dataFolder)
{
    // Compares values, not whether anything was touched: after a failed load, changing uiScale
    // from 1.0 to 1.5 lets the save through, but setting it back to 1.0 before saving refuses it
    // again.
    if (valuesAtFailedLoad.isValid() && getValueTree().isEquivalentTo (valuesAtFailedLoad))
        return error = "Settings file could not be read; it is kept until a setting changes.";

    if (dataFolder != juce::File() && ! dataFolder.exists())
        dataFolder.createDirectory();

    // The snapshot is dropped only after a successful write. From then on the file is this group's
    // own, and saving the same values again is allowed; after a failed write the protection stays.
    saveGroupToSettingsFile (error, *this, getSettingsFile (dataFolder), fileVersion);
    if (error.isEmpty())
        valuesAtFailedLoad = {};
    return error;
}

// Returning by value matters here, since saveToFile hands back a reference to the local error
// text.
juce::String Settings::saveToDisk()
{
    juce::String error;
    return saveToFile (error, platform::getAppDataFolder());
}
} // namespace model
