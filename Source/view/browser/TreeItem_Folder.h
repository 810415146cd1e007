#pragma once

#include "view/browser/TreeItemCustomComponentBase.h"

namespace view
{
/** A folder of the user's content: opens on double-click and carries the browser's main
    menu (new folder, save here, copy and paste, delete, rename, expansion, reveal). */
class TreeItem_Folder : public TreeItemCustomComponentBase
{
public:
    TreeItem_Folder (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ExplorerContext& explorer);

    enum MenuId
    {
        newFolder = 1,
        saveLoop = 2,
        saveDrumKit = 3,
        saveSequence = 4,
        copy = 6,
        paste = 7,
        remove = 9,
        rename = 11,
        createExpansion = 12,
        reveal = 13
    };

    juce::PopupMenu makeMenu() const;
    void menuItemChosen (int id);

    void rowMouseUp (const juce::MouseEvent& e) override;
    void rowDoubleClicked (const juce::MouseEvent& e) override;
};
} // namespace view
