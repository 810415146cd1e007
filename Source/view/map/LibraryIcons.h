#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace view
{
/** The drawings of the map library's own buttons, in the fill placeholder red that Icon
    recolours; the shared ones (close, folder, arrow) come from the toolkit. */
enum class LibraryIcon
{
    edit,
    refresh,
    warning,
    stop,
    load,
    build,
    bin,
    cross
};

std::unique_ptr<juce::Drawable> makeLibraryIcon (LibraryIcon which);
} // namespace view
