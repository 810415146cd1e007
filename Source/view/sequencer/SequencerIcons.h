#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The sequencer's own small icons. As everywhere, opaque red marks the parts a button
    fills and opaque black the parts it outlines. */
enum class SequencerIcon
{
    clearDisc,    // a trash can inside a disc, 20 x 20
    chevronLeft,  // 20 x 20, red
    chevronRight, // 20 x 20, red
    backArrow,    // 16 x 16
    cut,          // scissors over a dashed frame, 24 x 24, black
    copy,         // two sheets, 24 x 24, black
    paste         // a clipboard, 24 x 24, black
};

std::unique_ptr<juce::Drawable> makeSequencerIcon (SequencerIcon which);

/** Brightened by a: every channel c becomes 255 - (255 - c) / (1 + a); alpha kept. */
juce::Colour brightenedBy (juce::Colour colour, float amount) noexcept;
/** Darkened by a: every channel c becomes c / (1 + a); alpha kept. */
juce::Colour darkenedBy (juce::Colour colour, float amount) noexcept;
} // namespace view
