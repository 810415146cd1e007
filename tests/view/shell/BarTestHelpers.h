#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bar_test
{
/** Writes the picture into $QUARN_SNAPSHOT_DIR, when set, for a person to look at. */
inline void saveSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("QUARN_SNAPSHOT_DIR", {});
    if (folder.isEmpty())
        return;
    juce::File (folder).createDirectory();
    const auto file = juce::File (folder).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace bar_test
