#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
class MapFilter_FolderTree;

/** The hidden root of the folder tree: its items are the map's root folders. Sub-items exist
    only while their parent is open, and re-opening rebuilds them with their stored openness. */
class MapFilter_FolderTreeRoot : public juce::TreeViewItem
{
public:
    MapFilter_FolderTreeRoot (const juce::ValueTree& node, MapFilter_FolderTree* owner);

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    void itemOpennessChanged (bool isNowOpen) override;

    const juce::ValueTree& getNode() const noexcept { return node; }

    /** Adds an item per child folder on opening, removes them all on closing. */
    static void followOpenness (juce::TreeViewItem& item, juce::ValueTree& node, MapFilter_FolderTree* owner, bool isNowOpen);

protected:
    juce::ValueTree node;
    MapFilter_FolderTree* owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapFilter_FolderTreeRoot)
};
} // namespace view
