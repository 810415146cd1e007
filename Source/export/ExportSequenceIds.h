/*
 * Names the node type and properties under which the export settings are kept. ExportSequenceModel
 * hands the type to its DataGroup base and one property name to each of its values. Both sides
 * match on the text, not on the C++ name, so changing a string cuts the link to data stored under
 * the old one.
 */
#pragma once

#include <juce_core/juce_core.h>

/** The names of the export settings' tree type and values. */
namespace model::ids::exportSequence
{
inline const juce::Identifier type { "ExportSequence" };
inline const juce::Identifier exportType { "export_type" };
inline const juce::Identifier midiChannelsTarget { "midi_channels_target" };
inline const juce::Identifier midiRenderShuffle { "midi_render_shuffle" };
inline const juce::Identifier audioChannelsTarget { "audio_channels_target" };
inline const juce::Identifier audioNormalize { "audio_normalize" };
// The text writes "leadin" as one word, unlike the C++ name.
inline const juce::Identifier audioRenderLeadIn { "audio_render_leadin" };
inline const juce::Identifier audioRenderLoop { "audio_render_loop" };
inline const juce::Identifier audioRenderTail { "audio_render_tail" };
inline const juce::Identifier channelsToRender { "channels_to_render" };
inline const juce::Identifier exportFolder { "export_folder" };
inline const juce::Identifier midiRenderState { "midi_render_state" };
inline const juce::Identifier audioRenderState { "audio_render_state" };
inline const juce::Identifier showPathConfigPanel { "show_path_config_panel" };
} // namespace model::ids::exportSequence
