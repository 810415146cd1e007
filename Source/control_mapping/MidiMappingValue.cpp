/*
 * Turns a mapping stored as a number back into a MIDI message, and remaps a command through
 * MIDIMapper when the stored value changes.
 */
#include "MidiMappingValue.h"

#include "data/DataValue.h"

namespace control_mapping
{
bool midiMessageFromVar (const juce::var& stored, juce::MidiMessage& out)
{
    const juce::uint8 noData = 0;
    out = juce::MidiMessage::createSysExMessage (&noData, 0);

    // Settings read back from their file hold the number as text, which converts the same.
    const auto m = static_cast<juce::int64> (stored);
    if (m < 0 || m > 0xffff)
        return false;

    // 36924 is 144 * 256 + 60: a note-on, channel 1, note 60.
    const auto status = static_cast<int> (m / 256);
    const auto kind = status & 0xf0;
    if (kind != 0x90 && kind != 0xb0)
        return false;

    // The number holds no third byte; a nonzero one makes a note status count as a note-on, which
    // addMapping() requires.
    out = juce::MidiMessage (status, static_cast<int> (m % 256), 0xff);
    return true;
}

void bindMidiMappingValue (MIDIMapper& mapper, const juce::String& commandName, data::DataValue& value,
                           std::unique_ptr<MIDIMapper::MappingHandle>& handleSlot, data::CallbackHandles& handles,
                           const void* ownerTag)
{
    // The callback keeps references to the mapper and the handle slot, so both must outlive the
    // subscription.
    value.addCallback (handles,
                       [&mapper, commandName, &handleSlot] (juce::var& stored)
                       {
                           juce::MidiMessage message;
                           if (midiMessageFromVar (stored, message))
                               mapper.addMapping (commandName, message, handleSlot);
                           else
                               handleSlot.reset();
                       },
                       ownerTag);
}
} // namespace control_mapping
