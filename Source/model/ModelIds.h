/*
 * Builds constant keys and does nothing else. A model hands its `type` to the DataGroup base and a
 * property key to each DataValue, as Note does, while code that reads a raw juce::ValueTree, such
 * as Note::compareByStart, finds the same entries through the same constants. As inline variables
 * they are one object per name across the program, however many sources include the header.
 * Identifiers compare by their text, so equal texts in two namespaces are equal keys, and the type
 * of the tree around them tells which is meant.
 */
#pragma once

#include <juce_core/juce_core.h>

/** The names of the top-level models' value-tree types and values, one namespace per model:
    `type` is the tree's type, the rest the properties its values are stored under. Host
    projects, kit, sequence and settings files carry these texts, so they stay exactly as
    they are, misspellings included.

    Like every juce::Identifier at namespace scope they are made during static
    initialisation; nothing that itself runs then may read them. */
namespace model::ids
{
namespace sample
{
// Compared with the tree's own type, as in hasType, and not stored as a property. The same goes
// for the `type` of the other namespaces.
inline const juce::Identifier type { "Sample" };
// Describes the pad's state and not its sound: PadAssignment::copyPad leaves it out, together with
// solo, mute and the play-on-change flag.
inline const juce::Identifier loadProgress { "load_progress" };
// A sample index is a position among one map's points, so it says little without this id beside
// it. PadAssignment::assign writes both in the same undo step.
inline const juce::Identifier libraryUuid { "library_uuid" };
// -1 together with an empty path is an empty pad. Either one alone is not enough: a pad with index
// -1 and a path still counts as holding a sample.
inline const juce::Identifier sampleIndex { "sample_index" };
// Not always a plain file path: a text that ResourcePath classes as downloadable names a cloud
// sample.
inline const juce::Identifier samplePath { "sample_path" };
// Stored as text, not as a number. A map point's colour becomes hex digits without a prefix, so a
// colour value of 255 is kept as "ff".
inline const juce::Identifier sampleColour { "sample_colour" };
// The C++ name is spelled correctly but the stored text says "catagory", so searching a saved file
// for "category" misses it. With a corrected text, the category of an already stored pad would
// read as absent.
inline const juce::Identifier sampleCategory { "sample_catagory" };
// When audition is asked for, PadAssignment::assign raises this before it writes the sample's
// values and lowers it after them, so those writes happen while it is true.
inline const juce::Identifier playSelectedSoundOnChange { "play_selected_sound_on_change" };
inline const juce::Identifier isLockedFromRandom { "is_locked_from_random" };
// On a sample change this follows its own option in PadAssignment::assign: it is reset, set from
// the category, or kept.
inline const juce::Identifier gain { "gain" };
inline const juce::Identifier shape { "shape" };
inline const juce::Identifier filter { "filter" };
inline const juce::Identifier pitch { "pitch" };
inline const juce::Identifier pan { "pan" };
inline const juce::Identifier shapeCurve { "shape_curve" };
inline const juce::Identifier filterResonance { "filter_resonance" };
inline const juce::Identifier pitchFine { "pitch_fine" };
inline const juce::Identifier mute { "mute" };
inline const juce::Identifier soloState { "solo_state" };
// Reaches further than its name says: while it is true, PadAssignment::assign also leaves out the
// sound and region resets when the pad gets a new sample.
inline const juce::Identifier lockControlsDuringRandomize { "lock_controls_during_randomize" };
inline const juce::Identifier audioOutputChannel { "audio_output_channel" };
inline const juce::Identifier fixedVelocity { "fixed_velocity" };
inline const juce::Identifier noteResponse { "note_response" };
inline const juce::Identifier release { "release" };
inline const juce::Identifier sampleStart { "sample_start" };
inline const juce::Identifier fadeInEnd { "fade_in_end" };
inline const juce::Identifier fadeOutStart { "fade_out_start" };
inline const juce::Identifier sampleEnd { "sample_end" };
inline const juce::Identifier reverse { "reverse" };
inline const juce::Identifier phaseFlip { "phase_flip" };
inline const juce::Identifier chokeGroup { "choke_group" };
// The randomize_ and velocity_mod_ families do not match one to one: this one has "velocity" where
// the other has "gain". A key of one family therefore cannot be made from the other by swapping
// the prefix.
inline const juce::Identifier randomizeVelocity { "randomize_velocity" };
inline const juce::Identifier randomizePan { "randomize_pan" };
inline const juce::Identifier randomizeShape { "randomize_shape" };
inline const juce::Identifier randomizeFilter { "randomize_filter" };
inline const juce::Identifier randomizePitch { "randomize_pitch" };
inline const juce::Identifier randomizeTime { "randomize_time" };
inline const juce::Identifier randomizePanMirrorStereo { "randomize_pan_mirror_stereo" };
inline const juce::Identifier velocityModGain { "velocity_mod_gain" };
inline const juce::Identifier velocityModPan { "velocity_mod_pan" };
inline const juce::Identifier velocityModShape { "velocity_mod_shape" };
inline const juce::Identifier velocityModFilter { "velocity_mod_filter" };
inline const juce::Identifier velocityModPitch { "velocity_mod_pitch" };
inline const juce::Identifier velocityModPitchSnap { "velocity_mod_pitch_snap" };
inline const juce::Identifier velocityModTime { "velocity_mod_time" };
inline const juce::Identifier midiOverrideNote { "midi_override_note" };
// Follows from the path when a sample is assigned or relocated: a downloadable path starts at the
// preview quality, any other path at full quality.
inline const juce::Identifier quality { "quality" };
} // namespace sample

namespace drumKit
{
inline const juce::Identifier type { "DrumKit" };
inline const juce::Identifier selectedDrums { "selected_drums" };
inline const juce::Identifier hoveredDrumIndex { "hovered_drum_index" };
inline const juce::Identifier hoverSelectedDrums { "hover_selected_drums" };
// This key and the next two say "hilight" in the C++ name and the stored text alike, so a search
// for "highlight" finds none of them.
inline const juce::Identifier hilightDrumCategories { "hilight_drum_categories" };
inline const juce::Identifier hilightToClear { "hilight_to_clear" };
inline const juce::Identifier hilightToDownloadHq { "hilight_to_download_hq" };
inline const juce::Identifier name { "name" };
// The settings tree has this key, midi_root_note and new_kit_category_config under the same texts.
// Code that is handed just the Identifier cannot tell a kit's value from a setting and has to look
// at the tree's type.
inline const juce::Identifier activeDrumLayout { "active_drum_layout" };
inline const juce::Identifier midiRootNote { "midi_root_note" };
inline const juce::Identifier newKitCategoryConfig { "new_kit_category_config" };
inline const juce::Identifier selectOnTrigger { "select_on_trigger" };
// Found only in trees stored by older versions, which the schema upgrade rewrites.
inline const juce::Identifier multiAudioOutput { "multi_audio_output" };
inline const juce::Identifier soloDrumIndex { "solo_drum_index" };
} // namespace drumKit

namespace settings
{
inline const juce::Identifier type { "Settings" };
inline const juce::Identifier activeDrumLayout { "active_drum_layout" };
inline const juce::Identifier midiRootNote { "midi_root_note" };
inline const juce::Identifier newKitCategoryConfig { "new_kit_category_config" };
inline const juce::Identifier drumkitAutoGain { "drumkit_auto_gain" };
inline const juce::Identifier sequencerAlwaysVelocityEdit { "sequencer_always_velocity_edit" };
inline const juce::Identifier sequencerHostSyncType { "sequencer_host_sync_type" };
inline const juce::Identifier midiOutput { "midi_output" };
inline const juce::Identifier mapModeDefault { "map_mode_default" };
inline const juce::Identifier newKitMidiNote { "new_kit_midi_note" };
inline const juce::Identifier clearAllMidiNote { "clear_all_midi_note" };
inline const juce::Identifier undoMidiNote { "undo_midi_note" };
inline const juce::Identifier redoMidiNote { "redo_midi_note" };
// The stored text says "randmomize", the C++ name does not. Looking up "randomize_drum_midi_note"
// would find nothing and fall back to a default, although the user's note is in the file.
inline const juce::Identifier randomizeDrumMidiNote { "randmomize_drum_midi_note" };
inline const juce::Identifier muteDrumMidiNote { "mute_drum_midi_note" };
inline const juce::Identifier lockDrumMidiNote { "lock_drum_midi_note" };
inline const juce::Identifier favoriteMapSample { "favorite_map_sample" };
inline const juce::Identifier midiMapNewSequence { "midi_map_new_sequence" };
inline const juce::Identifier shortcutPlaySelectedSample { "shortcut_play_selected_sample" };
inline const juce::Identifier shortcutHotswap { "shortcut_hotswap" };
inline const juce::Identifier shortcutLoadIntoCategory { "shortcut_load_into_category" };
inline const juce::Identifier shortcutLoadIntoFreeSlot { "shortcut_load_into_free_slot" };
inline const juce::Identifier shortcutZoomIn { "shortcut_zoom_in" };
inline const juce::Identifier shortcutZoomOut { "shortcut_zoom_out" };
inline const juce::Identifier shortcutWasdForMap { "shortcut_wasd_for_map" };
inline const juce::Identifier checkForUpdates { "check_for_updates" };
inline const juce::Identifier fastLoadUi { "fast_load_ui" };
inline const juce::Identifier mapStartup { "map_startup" };
inline const juce::Identifier showCornerResizer { "show_corner_resizer" };
inline const juce::Identifier autoUiScaleWithResize { "auto_ui_scale_with_resize" };
// A different property from application::uiScale, although both are stored as "ui_scale": one sits
// in the Settings tree, the other in the Application tree.
inline const juce::Identifier uiScale { "ui_scale" };
inline const juce::Identifier embedAudioInSave { "embed_audio_in_save" };
inline const juce::Identifier useOpenGl { "use_open_gl" };
inline const juce::Identifier mapSampleFolders { "map_sample_folders" };
} // namespace settings

namespace application
{
inline const juce::Identifier type { "Application" };
inline const juce::Identifier showSampleDetailsPanel { "show_sample_details_panel" };
inline const juce::Identifier showDrumsPanel { "show_drums_panel" };
inline const juce::Identifier showMapBrowserPanel { "show_map_browser_panel" };
inline const juce::Identifier showExportPanel { "show_export_panel" };
inline const juce::Identifier showSearchPanel { "show_search_panel" };
inline const juce::Identifier showSettingsPanel { "show_settings_panel" };
inline const juce::Identifier showMidiClipsPanel { "show_midi_clips_panel" };
inline const juce::Identifier showDrumkitBrowserPanel { "show_drumkit_browser_panel" };
inline const juce::Identifier showAdvancedSamplePanel { "show_advanced_sample_panel" };
inline const juce::Identifier advancedSamplePanelTab { "advanced_sample_panel_tab" };
inline const juce::Identifier showSequencerPanel { "show_sequencer_panel" };
// Written with an "s" in the stored text too, unlike the "randomize" keys of a sample.
inline const juce::Identifier maximiseSequencerPanel { "maximise_sequencer_panel" };
inline const juce::Identifier showBrowserPanel { "show_browser_panel" };
inline const juce::Identifier pinBrowserPanel { "pin_browser_panel" };
inline const juce::Identifier showUserManagementPanel { "show_user_management_panel" };
inline const juce::Identifier showNotificationPanel { "show_notification_panel" };
inline const juce::Identifier showSequenceExportPanel { "show_sequence_export_panel" };
inline const juce::Identifier showSampleCategoryCorrectionPanel { "show_sample_category_correction_panel" };
inline const juce::Identifier showSimilarSamplesPanel { "show_similar_samples_panel" };
// Lacks the "_panel" ending of keys such as show_browser_panel, so code that picked out the panel
// flags by the end of their text would pass over it.
inline const juce::Identifier showExpansionBrowser { "show_expansion_browser" };
inline const juce::Identifier showAlternateControls { "show_alternate_controls" };
inline const juce::Identifier uiScale { "ui_scale" };
inline const juce::Identifier windowWidth { "window_width" };
inline const juce::Identifier windowHeight { "window_height" };
inline const juce::Identifier masterGain { "master_gain" };
inline const juce::Identifier standaloneAudioChannelLayout { "standalone_audio_channel_layout" };
} // namespace application

namespace clipPlayer
{
inline const juce::Identifier type { "ClipPlayer" };
inline const juce::Identifier bpm { "bpm" };
inline const juce::Identifier playbackMode { "playback_mode" };
inline const juce::Identifier playheadBeats { "playhead_beats" };
inline const juce::Identifier playState { "play_state" };
inline const juce::Identifier hostBpmSync { "host_bpm_sync" };
// A property of its own beside "bpm", so storing the host's tempo does not overwrite the player's.
inline const juce::Identifier hostBpm { "host_bpm" };
inline const juce::Identifier hostPlayState { "host_play_state" };
inline const juce::Identifier hostBpmMultiplier { "host_bpm_multiplier" };
inline const juce::Identifier muteNotes { "mute_notes" };
} // namespace clipPlayer

namespace sequenceData
{
// The tree has a type here but no property keys. automationStepSequence and automationEnvelope are
// the same.
inline const juce::Identifier type { "SequenceData" };
} // namespace sequenceData

namespace sequenceClip
{
inline const juce::Identifier type { "SequenceClip" };
// Equal as an Identifier to drumKit::name, since both texts are "name".
inline const juce::Identifier name { "name" };
inline const juce::Identifier lengthBeats { "length_beats" };
inline const juce::Identifier stepResolution { "step_resolution" };
// Ties ticks to quarter notes. Note positions are counted in ticks, so with a ppq of 96 a note
// that starts at tick 192 lies two quarter notes into the clip.
inline const juce::Identifier ppq { "ppq" };
inline const juce::Identifier bpmOriginal { "bpm_original" };
inline const juce::Identifier mirrorEdit { "mirror_edit" };
inline const juce::Identifier selectedChannels { "selected_channels" };
inline const juce::Identifier globalShuffle { "global_shuffle" };
inline const juce::Identifier record { "record" };
inline const juce::Identifier generateSequenceOption { "generate_sequence_option" };
inline const juce::Identifier generatePatternOption { "generate_pattern_option" };
inline const juce::Identifier polyrhythmResetBeats { "polyrhythm_reset_beats" };
} // namespace sequenceClip

namespace sequenceChannel
{
// A stored channel can hold children of other types beside its notes, which is why
// Note::compareByStart checks the type of both trees before it reads a start.
inline const juce::Identifier type { "SequenceChannel" };
inline const juce::Identifier nextUuid { "next_uuid" };
// Same text as the clip's length, yet stored in the channel's own tree, so a channel can have a
// length that differs from its clip's.
inline const juce::Identifier lengthBeats { "length_beats" };
inline const juce::Identifier rootNote { "root_note" };
inline const juce::Identifier target { "target" };
inline const juce::Identifier targetCategory { "target_category" };
inline const juce::Identifier nudge { "nudge" };
inline const juce::Identifier lock { "lock" };
inline const juce::Identifier selectedAutomationTarget { "selected_automation_target" };
} // namespace sequenceChannel

namespace note
{
inline const juce::Identifier type { "Note" };
inline const juce::Identifier start { "start" };
inline const juce::Identifier end { "end" };
// The constant has the name of its own namespace. Past this line a bare `note` inside the
// namespace means the Identifier, and users outside write ids::note::note.
inline const juce::Identifier note { "note" };
inline const juce::Identifier velocity { "velocity" };
// A Note that has been given no id holds -1 here.
inline const juce::Identifier uuid { "uuid" };
} // namespace note

namespace automation
{
inline const juce::Identifier type { "Automation" };
inline const juce::Identifier targetDataValueId { "target_data_value_id" };
inline const juce::Identifier selectedModulator { "selected_modulator" };
inline const juce::Identifier finalModulationValue { "final_modulation_value" };
} // namespace automation

namespace automationStepSequence
{
// The step sequence, envelope and LFO types share the text prefix "AutomationModulator_", which
// their namespace names leave out. The types of their parts, AutomationStep and
// AutomationEnvelopePoint, do not have it.
inline const juce::Identifier type { "AutomationModulator_StepSequence" };
} // namespace automationStepSequence

namespace automationStep
{
inline const juce::Identifier type { "AutomationStep" };
inline const juce::Identifier noteId { "note_id" };
inline const juce::Identifier value { "value" };
} // namespace automationStep

namespace automationEnvelope
{
inline const juce::Identifier type { "AutomationModulator_Envelope" };
} // namespace automationEnvelope

namespace automationEnvelopePoint
{
inline const juce::Identifier type { "AutomationEnvelopePoint" };
inline const juce::Identifier xPos { "x_pos" };
inline const juce::Identifier yPos { "y_pos" };
inline const juce::Identifier curve { "curve" };
} // namespace automationEnvelopePoint

namespace automationLfo
{
inline const juce::Identifier type { "AutomationModulator_LFO" };
inline const juce::Identifier frequencyType { "frequency_type" };
inline const juce::Identifier frequencyBeats { "frequency_beats" };
// The capital H belongs to the key. Identifiers are case-sensitive, so "frequency_hz" would not
// find the value.
inline const juce::Identifier frequencyHz { "frequency_Hz" };
inline const juce::Identifier amplitude { "amplitude" };
// Same text as sample::shape, so the two Identifiers compare equal; here it is a property of the
// LFO.
inline const juce::Identifier shape { "shape" };
} // namespace automationLfo

namespace exportPathConfig
{
inline const juce::Identifier type { "ExportPathConfig" };
// This text and the next are written like tree types, in capitals without underscores, while the
// property texts of the other namespaces use underscores. "mixdown_path" would find nothing.
inline const juce::Identifier mixdownPath { "MixdownPath" };
inline const juce::Identifier stemsPath { "StemsPath" };
} // namespace exportPathConfig
} // namespace model::ids
