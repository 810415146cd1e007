#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The drawings of the map's controls, made from paths: fill parts opaque red, outline parts
    opaque black, as Icon expects. */
enum class MapIcon
{
    zoomIn,
    zoomOut,
    earth,
    galaxy,
    list,
    triggerOnHover,
    clear,
    removeSample,
    download
};

std::unique_ptr<juce::Drawable> makeMapIcon (MapIcon which);
} // namespace view
