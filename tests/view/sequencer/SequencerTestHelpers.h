/*
 * Builds mouse events, component pictures and MIDI file bytes in memory, so that sequencer tests
 * need neither a real mouse nor a file on disk.
 */
#pragma once

#include "model/SequenceFixtures.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sequencer_test
{
/** A mouse event on the component, as the component sees it. */
inline juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, bool right = false,
                                 juce::Point<float> downPosition = { -1.0f, -1.0f })
{
    const auto now = juce::Time::getCurrentTime();
    const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    // A negative x means that no separate press point was given: the event then counts as not
    // dragged, because the press and current positions are equal.
    const auto down = downPosition.x < 0.0f ? position : downPosition;
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, down, now, 1, position != down };
}

inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}

/** Standard MIDI file bytes: one track of 96-tick beats, note on/off pairs at the given beats. */
inline juce::MemoryBlock midiFileWith (const std::vector<std::tuple<int, double, float>>& notesAtBeats)
{
    juce::MidiMessageSequence track;
    for (const auto& [noteNumber, beat, velocity] : notesAtBeats)
    {
        // The factor must match the file's 96 ticks per quarter note: beat 1.5 puts the note-on at
        // tick 144 and the note-off at 164.
        track.addEvent (juce::MidiMessage::noteOn (10, noteNumber, velocity), beat * 96.0);
        track.addEvent (juce::MidiMessage::noteOff (10, noteNumber), beat * 96.0 + 20.0);
    }
    track.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (96);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out);
    return out.getMemoryBlock();
}
} // namespace sequencer_test
