#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The drawings of the main window's bars and notification cards, compiled in as SVG text.
    Fill parts are opaque red and outline parts opaque black, as Icon expects. */
enum class BarIcon
{
    help,
    flag,
    undo,
    redo,
    save,
    stop,
    play
};

std::unique_ptr<juce::Drawable> makeBarIcon (BarIcon which);
} // namespace view
