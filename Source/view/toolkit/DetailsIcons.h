#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The drawings of the sample details panels and the map display's download button, made
    from paths in the red (fill) and black (outline) that Icon recolours. */
enum class DetailsIcon
{
    mute,
    solo,
    relocate,
    advanced,
    downloadCircle,
    mapPin,
    folder,
    wrench,
    starOutline,
    starFilled,
    drag,
    exportArrow,
    cloudDownload,
    cloudOutline,
    cancelCross,
    checkCircle
};

std::unique_ptr<juce::Drawable> makeDetailsIcon (DetailsIcon which);
} // namespace view
