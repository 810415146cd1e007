/*
 * Sets up the application's stored values with their defaults and brings older stored trees up to
 * the current schema. The constructor builds the values and then registers them with the DataGroup
 * base. updateSchema() works on the raw tree instead: it has ensureDefaultClipPlayer() add a clip
 * player where none exists, and stamps the version only after that succeeded.
 */
#include "Application.h"
#include "data/InputGuard.h"

namespace model
{
namespace
{
/** The clip player of a fresh application: sixteen channels, each targeting its own pad. */
juce::String defaultClipPlayerXml()
{
    // Channel i targets pad i, so the targets run from 0 to 15. Each channel is 8 beats long, the
    // same length as the clip that holds it.
    juce::String channels;
    for (int i = 0; i < 16; ++i)
        channels << "<SequenceChannel next_uuid=\"0\" length_beats=\"8.0\" root_note=\"0\" target=\"" << i
                 << "\" target_category=\"NONE\" nudge=\"0.0\"/>";

    // The channels have to stay between the opening and closing SequenceClip tags, because they
    // are children of the clip and not of the player. Malformed text here would make
    // ensureDefaultClipPlayer() return false.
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
    // An existing clip player is kept as it is, whatever it contains, so calling this again never
    // adds a second one.
    if (application.getChildWithName (ids::clipPlayer::type).isValid())
        return true;

    // fromXml() gives an invalid tree when the text cannot be parsed; the application tree is then
    // still unchanged.
    const auto clipPlayer = juce::ValueTree::fromXml (defaultClipPlayerXml());
    if (! clipPlayer.isValid())
        return false;

    // The null undo manager keeps this step out of the undo history, so a user cannot undo the
    // upgrade and lose the clip player.
    application.appendChild (clipPlayer, nullptr);
    return true;
}

// The defaults here describe a fresh instance: the sample details and drums panels are shown, the
// browser panel is hidden but pinned, and the window is 1200 by 750. masterGain is the only value
// built without data::notUndoable, and the only one with limits, from -1 to 1 around its default
// of 0.
Application::Application()
    : DataGroup (ids::application::type, currentSchemaVersion),
      showSampleDetailsPanel (ids::application::showSampleDetailsPanel, true, data::notUndoable),
      showDrumsPanel (ids::application::showDrumsPanel, true, data::notUndoable),
      showMapBrowserPanel (ids::application::showMapBrowserPanel, false, data::notUndoable),
      showExportPanel (ids::application::showExportPanel, false, data::notUndoable),
      showSearchPanel (ids::application::showSearchPanel, false, data::notUndoable),
      showSettingsPanel (ids::application::showSettingsPanel, false, data::notUndoable),
      showMidiClipsPanel (ids::application::showMidiClipsPanel, false, data::notUndoable),
      showDrumkitBrowserPanel (ids::application::showDrumkitBrowserPanel, false, data::notUndoable),
      showAdvancedSamplePanel (ids::application::showAdvancedSamplePanel, false, data::notUndoable),
      advancedSamplePanelTab (ids::application::advancedSamplePanelTab, 0, data::notUndoable),
      showSequencerPanel (ids::application::showSequencerPanel, false, data::notUndoable),
      maximiseSequencerPanel (ids::application::maximiseSequencerPanel, false, data::notUndoable),
      showBrowserPanel (ids::application::showBrowserPanel, false, data::notUndoable),
      pinBrowserPanel (ids::application::pinBrowserPanel, true, data::notUndoable),
      showUserManagementPanel (ids::application::showUserManagementPanel, false, data::notUndoable),
      showNotificationPanel (ids::application::showNotificationPanel, false, data::notUndoable),
      showSequenceExportPanel (ids::application::showSequenceExportPanel, false, data::notUndoable),
      showSampleCategoryCorrectionPanel (ids::application::showSampleCategoryCorrectionPanel, false, data::notUndoable),
      showSimilarSamplesPanel (ids::application::showSimilarSamplesPanel, false, data::notUndoable),
      showExpansionBrowser (ids::application::showExpansionBrowser, false, data::notUndoable),
      showAlternateControls (ids::application::showAlternateControls, false, data::notUndoable),
      uiScale (ids::application::uiScale, 1.0, data::notUndoable),
      windowWidth (ids::application::windowWidth, 1200, data::notUndoable),
      windowHeight (ids::application::windowHeight, 750, data::notUndoable),
      masterGain (ids::application::masterGain, 0.0, 0, std::make_unique<data::Limits> (-1.0f, 1.0f, 0.001f)),
      standaloneAudioChannelLayout (ids::application::standaloneAudioChannelLayout, 2, data::notUndoable)
{
    // Registration goes by address, so a new member needs an entry here as well as in the
    // initialiser list. The second argument is false for uiScale alone; the test compares
    // pointers, not stored values.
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
    // Cleared first, so an empty message afterwards means that the tree was current already or
    // that the upgrade worked.
    message = {};

    // A tree without a version key reads as 0 and is upgraded. One with an equal or higher version
    // is left alone, so data from a newer schema is not stamped with this lower number.
    if (data::InputGuard::storedInt (stored.getProperty (data::DataGroup::schemaVersionKey, 0), 0) >= currentSchemaVersion)
        return;

    // Projects from before the sequencer get the clip player a fresh application has.
    if (! ensureDefaultClipPlayer (stored))
    {
        // Leaving before the version is stamped keeps the old number in the tree, so a later call
        // tries the upgrade again.
        message = "Could not upgrade Application data to " + juce::String (currentSchemaVersion);
        return;
    }

    stored.setProperty (data::DataGroup::schemaVersionKey, currentSchemaVersion, nullptr);
}
} // namespace model
