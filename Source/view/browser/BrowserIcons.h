#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The browser's own drawings, compiled in as SVG: black parts take the main colour, white
    and red parts the second and third colours the callers swap in. */
enum class BrowserIcon
{
    folderClosed,
    folderOpen,
    cloud,
    loop,
    sequence,
    sequenceChannel,
    sample,
    map,
    drumKit,
    home,
    refresh,
    expansion,
    save,
    cancel
};

std::unique_ptr<juce::Drawable> makeBrowserIcon (BrowserIcon which);

/** The drawing rendered into an image of the given size, its black turned into the colour. */
juce::Image renderBrowserIcon (BrowserIcon which, int width, int height, juce::Colour colour);

/** The small pictures of the save bar's type chooser: "Loop", "DrumKit" and "Sequence". */
juce::Image getContentTypeImage (const juce::String& type);
} // namespace view
