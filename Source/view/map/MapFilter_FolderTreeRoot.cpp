/*
 * Feeds the tree view from the folder nodes and creates items on demand. The root and the folder
 * items share followOpenness, which keeps the sub-items and the stored open state in step.
 */
#include "MapFilter_FolderTreeRoot.h"

#include "model/map/MapIds.h"
#include "view/map/MapFilter_FolderTreeItem.h"

namespace view
{
MapFilter_FolderTreeRoot::MapFilter_FolderTreeRoot (const juce::ValueTree& nodeToShow, MapFilter_FolderTree* ownerView)
    : node (nodeToShow), owner (ownerView)
{
    if (static_cast<bool> (node.getProperty (model::ids::folderTree::openState)))
        setOpen (true);
}

bool MapFilter_FolderTreeRoot::mightContainSubItems()
{
    return node.getNumChildren() > 0;
}

juce::String MapFilter_FolderTreeRoot::getUniqueName() const
{
    return "ROOT";
}

void MapFilter_FolderTreeRoot::itemOpennessChanged (bool isNowOpen)
{
    followOpenness (*this, node, owner, isNowOpen);
}

void MapFilter_FolderTreeRoot::followOpenness (juce::TreeViewItem& item, juce::ValueTree& node, MapFilter_FolderTree* owner, bool isNowOpen)
{
    if (isNowOpen)
    {
        node.setProperty (model::ids::folderTree::openState, true, nullptr);
        // The check keeps a repeated opening from adding the folders twice. The parent item takes
        // ownership of each new item.
        if (item.getNumSubItems() == 0)
            for (const auto& child : node)
                item.addSubItem (new MapFilter_FolderTreeItem (child, owner));
        return;
    }
    // This deletes the items below but not their nodes, whose own open states stay stored for the
    // next opening.
    item.clearSubItems();
    node.setProperty (model::ids::folderTree::openState, false, nullptr);
}
} // namespace view
