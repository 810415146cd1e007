/*
 * Backs one folder row with its tree node, which supplies the name and the stored open state;
 * opening and closing run through the code shared with the root item.
 */
#include "MapFilter_FolderTreeItem.h"

#include "model/map/MapIds.h"
#include "view/map/FolderTreeItemComponent.h"
#include "view/map/MapFilter_FolderTreeRoot.h"

namespace view
{
MapFilter_FolderTreeItem::MapFilter_FolderTreeItem (const juce::ValueTree& nodeToShow, MapFilter_FolderTree* ownerView)
    : node (nodeToShow), owner (ownerView)
{
    // Opening here creates the sub-items, whose constructors do the same, so a whole open branch
    // is restored in one go.
    if (static_cast<bool> (node.getProperty (model::ids::folderTree::openState)))
        setOpen (true);
}

bool MapFilter_FolderTreeItem::mightContainSubItems()
{
    return node.getNumChildren() > 0;
}

juce::String MapFilter_FolderTreeItem::getUniqueName() const
{
    return node.getProperty (model::ids::folderTree::subFolder).toString();
}

void MapFilter_FolderTreeItem::itemOpennessChanged (bool isNowOpen)
{
    MapFilter_FolderTreeRoot::followOpenness (*this, node, owner, isNowOpen);
}

std::unique_ptr<juce::Component> MapFilter_FolderTreeItem::createItemComponent()
{
    return std::make_unique<FolderTreeItemComponent> (node, owner);
}
} // namespace view
