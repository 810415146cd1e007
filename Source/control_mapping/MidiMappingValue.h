#pragma once

#include "control_mapping/MIDIMapper.h"
#include "data/CallbackList.h"

#include <memory>

namespace data
{
class DataValue;
}

namespace control_mapping
{
/** Reads a learned mapping as stored in the settings: an int status * 256 + first data byte.
    True only for a note-on or controller; anything else (-1 for "not mapped", other statuses) leaves an empty system-exclusive message in out. */
bool midiMessageFromVar (const juce::var& stored, juce::MidiMessage& out);

/** Keeps the command mapped to whatever message the settings value stores, now and after
    every change; a value that holds no mapping removes it. The subscription goes into the
    caller's handles under its owner tag. Message thread. */
void bindMidiMappingValue (MIDIMapper& mapper, const juce::String& commandName, data::DataValue& value,
                           std::unique_ptr<MIDIMapper::MappingHandle>& handleSlot, data::CallbackHandles& handles,
                           const void* ownerTag);
} // namespace control_mapping
