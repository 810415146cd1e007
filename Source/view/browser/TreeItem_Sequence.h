#pragma once

#include "view/browser/TreeItemCustomComponentBase.h"

namespace view
{
/** A saved sequence: loads on double-click, drags onto the editor, and offers copy, delete,
    rename and reveal (a sequence inside a loop only reveal). */
class TreeItem_Sequence : public TreeItemCustomComponentBase
{
public:
    TreeItem_Sequence (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ContentExplorerView& explorer);

    enum MenuId
    {
        overwrite = 2,
        copy = 4,
        remove = 7,
        rename = 8,
        reveal = 9
    };

    juce::PopupMenu makeMenu() const;
    void menuItemChosen (int id);

    void paint (juce::Graphics& g) override;
    void rowMouseUp (const juce::MouseEvent& e) override;
    void rowDragged (const juce::MouseEvent& e) override;
};
} // namespace view
