#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
enum class PadIcon
{
    lock,
    randomize,
    clearAll,
    embed,
    selectOnTrigger,
    download,
    fixedVelocity,
    pianoKeys,
    mirror,
    reverse,
    phaseFlip,
    playbackTab,
    modulationTab
};

/** The kit panel's and the pads' own drawings, filled in the red that Icon recolours; the compact versions use
    heavier strokes so they stay readable at 14 pixels. */
std::unique_ptr<juce::Drawable> makePadIcon (PadIcon which, bool compact);
} // namespace view
