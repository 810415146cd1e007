#pragma once

#include "view/browser/TreeItemCustomComponentBase.h"

namespace view
{
/** A folder elsewhere on disk shown in the browser; it can only be shown in the file manager. */
class TreeItem_ShortcutFolder : public TreeItemCustomComponentBase
{
public:
    TreeItem_ShortcutFolder (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ExplorerContext& explorer);

    enum MenuId
    {
        reveal = 1
    };

    juce::PopupMenu makeMenu() const;
    void menuItemChosen (int id);
    void rowMouseUp (const juce::MouseEvent& e) override;
};
} // namespace view
