#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** The content tree: files dragged in from the operating system are never taken here. */
class TreeView_NoFileDrop : public juce::TreeView
{
public:
    bool isInterestedInFileDrag (const juce::StringArray&) override { return false; }
};
} // namespace view
