#pragma once

#include "SettingComponent.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace control_mapping
{
class MIDIMapper;
}

namespace model
{
class Settings;
}

namespace view
{
class SettingsView;

/** Root-note names (middle C is "C3" here) and their notes, shared with the bottom bar. */
const std::vector<std::pair<juce::String, int>>& rootNoteChoices();

/** The default pad layouts offered; the ids are the pad layout ids of the drum kit. */
const std::vector<std::pair<juce::String, int>>& drumLayoutChoices();

/** Fills the panel with every global preference, in page order. */
void populateSettingsView (model::Settings& settings, SettingsView& view, control_mapping::MIDIMapper& mapper);

/** A row that shows the MIDI message a mapping key stores and learns a new one. */
std::unique_ptr<SettingComponent> createMidiLearnSetting (control_mapping::MIDIMapper& mapper, const juce::String& title,
                                                          data::DataValue& value);

/** "Note: 36(C2) Channel: 10", "CC: 7 Channel: 4", or "<none>" for other messages. */
juce::String describeMidiMessage (const juce::MidiMessage& message);

/** The stored mapping key of a learned message: -1 unless a sounding note-on or a controller. */
int midiMappingKey (const juce::MidiMessage& message);
} // namespace view
