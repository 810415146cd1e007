#pragma once

#include "view/browser/ExplorerTreeViewItemBase.h"
#include "view/browser/TreeItemCustomComponentBase.h"

namespace view
{
/** Binds a tree item to the row component class of its content type. */
template <typename RowComponent>
class TreeItem_Custom final : public ExplorerTreeViewItemBase
{
public:
    TreeItem_Custom (juce::ValueTree& nodeToShow, ExplorerContext& explorerToUse)
        : ExplorerTreeViewItemBase (nodeToShow, explorerToUse)
    {
    }

    std::unique_ptr<juce::Component> createItemComponent() override
    {
        auto row = std::make_unique<RowComponent> (*this, getNode(), getExplorer());
        rowComponent = row.get();
        row->opennessChanged (isOpen());
        return row;
    }
};
} // namespace view
