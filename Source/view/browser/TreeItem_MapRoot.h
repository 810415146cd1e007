#pragma once

#include "view/browser/TreeItemCustomComponentBase.h"

namespace view
{
/** The maps folder: reinstalls the built-in map and shows the folder. */
class TreeItem_MapRoot : public TreeItemCustomComponentBase
{
public:
    TreeItem_MapRoot (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ExplorerContext& explorer);

    enum MenuId
    {
        reinstallMap = 1,
        reveal = 2
    };

    juce::PopupMenu makeMenu() const;
    void menuItemChosen (int id);
    /** Installs the built-in map unless it is there and rescans the folder; the error, if any. */
    juce::String reinstallBuiltInMap();

    void rowMouseUp (const juce::MouseEvent& e) override;
    void rowDoubleClicked (const juce::MouseEvent& e) override;
};
} // namespace view
