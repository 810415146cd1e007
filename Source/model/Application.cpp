#include "Application.h"
#include "data/InputGuard.h"

namespace model
{
namespace
{
const juce::Identifier clipPlayerType ("ClipPlayer");


/** The clip player of a fresh application: sixteen channels, each targeting its own pad. */
juce::String defaultClipPlayerXml()
{
    juce::String channels;
    for (int i = 0; i < 16; ++i)
        channels << "<SequenceChannel next_uuid=\"0\" length_beats=\"8.0\" root_note=\"0\" target=\"" << i
                 << "\" target_category=\"NONE\" nudge=\"0.0\"/>";

    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<ClipPlayer bpm=\"120.0\" playback_mode=\"1\" playhead_beats=\"0.0\" play_state=\"0\""
           " host_bpm_sync=\"1\" host_bpm=\"120.0\" mute_notes=\"0\">"
           "<SequenceClip schema_version=\"2000\" name=\"\" length_beats=\"8.0\" step_resolution=\"16\""
           " ppq=\"960\" bpm_original=\"120.0\" mirror_edit=\"0\" global_shuffle=\"0.5\""
           " generate_sequence_option=\"1\" generate_pattern_option=\"1\">"
           + channels
           + "</SequenceClip></ClipPlayer>";
}
} // namespace

bool ensureDefaultClipPlayer (juce::ValueTree& application)
{
    if (application.getChildWithName (clipPlayerType).isValid())
        return true;

    const auto clipPlayer = juce::ValueTree::fromXml (defaultClipPlayerXml());
    if (! clipPlayer.isValid())
        return false;

    application.appendChild (clipPlayer, nullptr);
    return true;
}

Application::Application()
    : DataGroup (typeName, currentSchemaVersion),
      showSampleDetailsPanel ("show_sample_details_panel", true, data::notUndoable),
      showDrumsPanel ("show_drums_panel", true, data::notUndoable),
      showMapBrowserPanel ("show_map_browser_panel", false, data::notUndoable),
      showExportPanel ("show_export_panel", false, data::notUndoable),
      showSearchPanel ("show_search_panel", false, data::notUndoable),
      showSettingsPanel ("show_settings_panel", false, data::notUndoable),
      showMidiClipsPanel ("show_midi_clips_panel", false, data::notUndoable),
      showDrumkitBrowserPanel ("show_drumkit_browser_panel", false, data::notUndoable),
      showAdvancedSamplePanel ("show_advanced_sample_panel", false, data::notUndoable),
      advancedSamplePanelTab ("advanced_sample_panel_tab", 0, data::notUndoable),
      showSequencerPanel ("show_sequencer_panel", false, data::notUndoable),
      maximiseSequencerPanel ("maximise_sequencer_panel", false, data::notUndoable),
      showBrowserPanel ("show_browser_panel", false, data::notUndoable),
      pinBrowserPanel ("pin_browser_panel", true, data::notUndoable),
      showUserManagementPanel ("show_user_management_panel", false, data::notUndoable),
      showNotificationPanel ("show_notification_panel", false, data::notUndoable),
      showSequenceExportPanel ("show_sequence_export_panel", false, data::notUndoable),
      showSampleCategoryCorrectionPanel ("show_sample_category_correction_panel", false, data::notUndoable),
      showSimilarSamplesPanel ("show_similar_samples_panel", false, data::notUndoable),
      showExpansionBrowser ("show_expansion_browser", false, data::notUndoable),
      showAlternateControls ("show_alternate_controls", false, data::notUndoable),
      uiScale ("ui_scale", 1.0, data::notUndoable),
      windowWidth ("window_width", 1200, data::notUndoable),
      windowHeight ("window_height", 750, data::notUndoable),
      masterGain ("master_gain", 0.0, 0, std::make_unique<data::Limits> (-1.0f, 1.0f, 0.001f)),
      standaloneAudioChannelLayout ("standalone_audio_channel_layout", 2, data::notUndoable)
{
    for (auto* value : { &showSampleDetailsPanel, &showDrumsPanel, &showMapBrowserPanel, &showExportPanel,
                         &showSearchPanel, &showSettingsPanel, &showMidiClipsPanel, &showDrumkitBrowserPanel,
                         &showAdvancedSamplePanel, &advancedSamplePanelTab, &showSequencerPanel,
                         &maximiseSequencerPanel, &showBrowserPanel, &pinBrowserPanel, &showUserManagementPanel,
                         &showNotificationPanel, &showSequenceExportPanel, &showSampleCategoryCorrectionPanel,
                         &showSimilarSamplesPanel, &showExpansionBrowser, &showAlternateControls, &uiScale,
                         &windowWidth, &windowHeight, &masterGain, &standaloneAudioChannelLayout })
        addDataValue (value, value != &uiScale);
}

Application::~Application() = default;

juce::String Application::getDescription() const
{
    return "Main Quarn application.\n\nCHILDREN: DrumKit, Sample, ClipPlayer, Map";
}

void Application::updateSchema (juce::String& message, juce::ValueTree& stored)
{
    message = {};

    if (data::InputGuard::storedInt (stored.getProperty (data::DataGroup::schemaVersionKey, 0), 0) >= currentSchemaVersion)
        return;

    // Projects from before the sequencer get the clip player a fresh application has.
    if (! ensureDefaultClipPlayer (stored))
    {
        message = "Could not upgrade Application data to " + juce::String (currentSchemaVersion);
        return;
    }

    stored.setProperty (data::DataGroup::schemaVersionKey, currentSchemaVersion, nullptr);
}
} // namespace model
