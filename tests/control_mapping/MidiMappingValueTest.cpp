/*
 * Tests how a stored number becomes a MIDI message, and how a command's mapping follows such a
 * number. The number is the status byte times 256 plus the first data byte, so 0x90 * 256 + 36 =
 * 36900 reads as a note on, channel 1, note 36. In the binding test the value drives the mapping:
 * a new number moves it, -1 empties the slot, and once the handles are cleared further changes
 * have no effect.
 */
#include "control_mapping/MidiMappingValue.h"
#include "data/DataValue.h"

#include <gtest/gtest.h>

namespace
{
struct NoQueue : control_mapping::MIDIMapper::MessageThreadQueue
{
    void postMidiLearnMessage (control_mapping::MIDIMapper&, const juce::MidiMessage&) override {}
    void postCommandValue (control_mapping::MIDIMapper&, const control_mapping::MIDIMapper::Command*, float) override {}
};
} // namespace

TEST (MidiMappingValue, ReadsNoteOnsAndControllersOnly)
{
    // 0x10000 is one more than two bytes can hold, and the text "36900" has to read like the
    // number 36900.
    const struct { juce::var stored; bool ok; int status, data1; } cases[] = {
        { 0x90 * 256 + 36, true, 0x90, 36 }, { 0x9f * 256 + 127, true, 0x9f, 127 }, { 0xb0 * 256 + 7, true, 0xb0, 7 },
        { -1, false, 0, 0 },                 { 0x80 * 256 + 36, false, 0, 0 },      { 0xe0 * 256, false, 0, 0 },
        { 0x10000, false, 0, 0 },            { juce::var(), false, 0, 0 },          { "36900", true, 0x90, 36 },
    };

    for (const auto& c : cases)
    {
        juce::MidiMessage message;
        EXPECT_EQ (control_mapping::midiMessageFromVar (c.stored, message), c.ok) << c.stored.toString();
        if (c.ok)
        {
            EXPECT_EQ (message.getRawData()[0], c.status);
            EXPECT_EQ (message.getRawData()[1], c.data1);
            EXPECT_EQ (message.getRawData()[2], 0xff);
        }
        else
        {
            // A default-constructed juce::MidiMessage is an empty sysex, so this shows that a
            // refused value wrote no note or controller message.
            EXPECT_TRUE (message.isSysEx()) << c.stored.toString();
        }
    }
}

TEST (MidiMappingValue, BindingKeepsTheCommandMappedAsTheValueSays)
{
    NoQueue queue;
    control_mapping::MIDIMapper mapper (queue);
    mapper.registerCommand ("Test.command", control_mapping::CommandKind::trigger, [] (float) {});
    data::DataValue value ("test_midi_note", 0x90 * 256 + 40, 1);
    std::unique_ptr<control_mapping::MIDIMapper::MappingHandle> slot;
    data::CallbackHandles handles;
    const char owner = 0;

    const auto keyOf = [] (int note)
    { return control_mapping::MIDIMapper::getMappingKey (juce::MidiMessage::noteOn (1, note, (juce::uint8) 1)); };

    control_mapping::bindMidiMappingValue (mapper, "Test.command", value, slot, handles, &owner);
    EXPECT_TRUE (mapper.isMapped (keyOf (40)));
    ASSERT_NE (slot, nullptr);

    value.setValue (0x90 * 256 + 41, nullptr);
    EXPECT_FALSE (mapper.isMapped (keyOf (40)));
    EXPECT_TRUE (mapper.isMapped (keyOf (41)));

    value.setValue (-1, nullptr);
    EXPECT_EQ (slot, nullptr);
    EXPECT_FALSE (mapper.isMapped (keyOf (41)));

    value.setValue (0x90 * 256 + 42, nullptr);
    // Dropping the handles ends the following but not the mapping: 42 stays mapped until the slot
    // is reset.
    handles.clear();
    value.setValue (0x90 * 256 + 43, nullptr);
    EXPECT_TRUE (mapper.isMapped (keyOf (42)));
    EXPECT_FALSE (mapper.isMapped (keyOf (43)));
    slot.reset();
    EXPECT_FALSE (mapper.isMapped (keyOf (42)));
}
