#pragma once

#include "data/UndoManager.h"
#include "view/Style.h"
#include "view/StyleSheet.h"

// What the files of DrumComponent share: the pad's default look, its selection as stored in
// the kit, and the undo step its edits go into.
namespace view::drum_pad
{
/** The length of the sound's start that a pad draws. */
constexpr float waveformSeconds = 0.3f;

inline juce::Array<int> selectionFrom (const juce::var& value)
{
    juce::Array<int> result;
    if (const auto* array = value.getArray())
        for (const auto& entry : *array)
            result.add (static_cast<int> (entry));
    return result;
}

inline juce::var selectionToVar (const juce::Array<int>& selection)
{
    juce::Array<juce::var> values;
    for (auto index : selection)
        values.add (index);
    return values;
}

} // namespace view::drum_pad
