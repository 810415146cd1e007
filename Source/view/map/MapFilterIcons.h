#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace view
{
/** The drawings of the filter panel's tick boxes and search button. The box is drawn in the
    fill placeholder red that Icon recolours; ticks and dots stay white. */
enum class MapFilterIcon
{
    tickBoxOn,
    boxOff,
    dotBoxOn,
    magnifier
};

std::unique_ptr<juce::Drawable> makeMapFilterIcon (MapFilterIcon which);

class IconButton;

/** A tick box of the filter panel: a toggle showing the ticked box while on, the empty box while off. */
std::unique_ptr<IconButton> makeTickToggle (const juce::String& tooltip, MapFilterIcon onIcon = MapFilterIcon::tickBoxOn);
} // namespace view
