#include "Settings.h"
#include "audio/ControllerManager.h"
#include "data/InputGuard.h"

#include "SettingsFile.h"
#include "platform/AppDataFolders.h"

namespace model
{
namespace
{


// Before versioning, learned notes were stored in a form that no longer means a note.
const char* const unversionedLearnedNoteKeys[] = { "new_kit_midi_note", "clear_all_midi_note", "undo_midi_note",
                                                   "redo_midi_note", "randmomize_drum_midi_note",
                                                   "mute_drum_midi_note", "lock_drum_midi_note" };
} // namespace

Settings::Settings()
    : DataGroup (typeName, currentSchemaVersion),
      activeDrumLayout ("active_drum_layout", 2, data::notUndoable),
      midiRootNote ("midi_root_note", 36, data::notUndoable),
      newKitCategoryConfig ("new_kit_category_config", 0, data::notUndoable),
      drumkitAutoGain ("drumkit_auto_gain", true, data::notUndoable),
      sequencerAlwaysVelocityEdit ("sequencer_always_velocity_edit", false, data::notUndoable),
      sequencerHostSyncType ("sequencer_host_sync_type", 0, data::notUndoable),
      midiOutput ("midi_output", false, data::notUndoable),
      mapModeDefault ("map_mode_default", 0, data::notUndoable),
      newKitMidiNote ("new_kit_midi_note", -1, data::notUndoable),
      clearAllMidiNote ("clear_all_midi_note", -1, data::notUndoable),
      undoMidiNote ("undo_midi_note", -1, data::notUndoable),
      redoMidiNote ("redo_midi_note", -1, data::notUndoable),
      randomizeDrumMidiNote ("randmomize_drum_midi_note", -1, data::notUndoable),
      muteDrumMidiNote ("mute_drum_midi_note", -1, data::notUndoable),
      lockDrumMidiNote ("lock_drum_midi_note", -1, data::notUndoable),
      favoriteMapSample ("favorite_map_sample", -1, data::notUndoable),
      midiMapNewSequence ("midi_map_new_sequence", -1, data::notUndoable),
      shortcutPlaySelectedSample ("shortcut_play_selected_sample", juce::String(), data::notUndoable),
      shortcutHotswap ("shortcut_hotswap", juce::String(), data::notUndoable),
      shortcutLoadIntoCategory ("shortcut_load_into_category", juce::String(), data::notUndoable),
      shortcutLoadIntoFreeSlot ("shortcut_load_into_free_slot", juce::String(), data::notUndoable),
      shortcutZoomIn ("shortcut_zoom_in", "=+", data::notUndoable),
      shortcutZoomOut ("shortcut_zoom_out", "-", data::notUndoable),
      shortcutWasdForMap ("shortcut_wasd_for_map", false, data::notUndoable),
      checkForUpdates ("check_for_updates", true, data::notUndoable),
      fastLoadUi ("fast_load_ui", true, data::notUndoable),
      mapStartup ("map_startup", juce::String(), data::notUndoable),
      showCornerResizer ("show_corner_resizer", false, data::notUndoable),
      autoUiScaleWithResize ("auto_ui_scale_with_resize", true, data::notUndoable),
      uiScale ("ui_scale", 1.0, data::notUndoable, std::make_unique<data::Limits> (0.5f, 3.0f, 0.001f, "x")),
      embedAudioInSave ("embed_audio_in_save", true, data::notUndoable),
      useOpenGl ("use_open_gl", false, data::notUndoable),
      mapSampleFolders ("map_sample_folders", juce::String(), data::notUndoable)
{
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

void Settings::updateSchema (juce::String& message, juce::ValueTree& stored)
{
    if (data::InputGuard::storedInt (stored.getProperty (data::DataGroup::schemaVersionKey, 0), 0) == 0)
    {
        for (const auto* key : unversionedLearnedNoteKeys)
            if (stored.hasProperty (key))
                stored.setProperty (key, -1, nullptr);

        stored.setProperty (data::DataGroup::schemaVersionKey, firstSchemaVersion, nullptr);
    }

    // Nothing changed in the stored form between the first stamp and this one.
    if (data::InputGuard::storedInt (stored.getProperty (data::DataGroup::schemaVersionKey, 0), 0) == firstSchemaVersion)
        stored.setProperty (data::DataGroup::schemaVersionKey, currentSchemaVersion, nullptr);

    message = {};
}

juce::File Settings::getSettingsFile (const juce::File& dataFolder)
{
    return dataFolder == juce::File() ? juce::File() : dataFolder.getChildFile (fileName);
}

juce::String& Settings::loadFromFile (juce::String& error, const juce::File& dataFolder)
{
    const auto file = getSettingsFile (dataFolder);
    loadGroupFromSettingsFile (error, *this, file, fileVersion, updateList, getSenderToken());

    const auto unreadable = error.isNotEmpty() && file.existsAsFile();
    valuesAtFailedLoad = unreadable ? getValueTree().createCopy() : juce::ValueTree();
    return error;
}

juce::String& Settings::saveToFile (juce::String& error, const juce::File& dataFolder)
{
    if (valuesAtFailedLoad.isValid() && getValueTree().isEquivalentTo (valuesAtFailedLoad))
        return error = "Settings file could not be read; it is kept until a setting changes.";

    if (dataFolder != juce::File() && ! dataFolder.exists())
        dataFolder.createDirectory();

    saveGroupToSettingsFile (error, *this, getSettingsFile (dataFolder), fileVersion);
    if (error.isEmpty())
        valuesAtFailedLoad = {};
    return error;
}

juce::String Settings::saveToDisk()
{
    juce::String error;
    return saveToFile (error, platform::getAppDataFolder());
}
} // namespace model
