#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The program's own icons, compiled in as SVG. Fill parts are opaque red, outline parts
    opaque black, as Icon expects. */
enum class EmbeddedIcon
{
    close,
    user,
    logo,
    gear,
    play,
    pause,
    folder,
    roundedSquare,
    arrowLeft
};

std::unique_ptr<juce::Drawable> makeIcon (EmbeddedIcon which);

/** The icon with its black parts turned into the fill placeholder red. */
std::unique_ptr<juce::Drawable> makeFilledIcon (EmbeddedIcon which);
} // namespace view
