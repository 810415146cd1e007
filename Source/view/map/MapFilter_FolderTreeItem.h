/*
 * Presents one folder node as a tree view item that passes its node and owner on to its row
 * component and sub-items.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
class MapFilter_FolderTree;

/** One folder of the folder tree; its row is a FolderTreeItemComponent. */
class MapFilter_FolderTreeItem : public juce::TreeViewItem
{
public:
    MapFilter_FolderTreeItem (const juce::ValueTree& node, MapFilter_FolderTree* owner);

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    void itemOpennessChanged (bool isNowOpen) override;
    std::unique_ptr<juce::Component> createItemComponent() override;

    const juce::ValueTree& getNode() const noexcept { return node; }

private:
    // A handle to shared data: the open state written through it lands in the section's tree and
    // outlives this item.
    juce::ValueTree node;
    MapFilter_FolderTree* owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapFilter_FolderTreeItem)
};
} // namespace view
