#pragma once

#include "view/browser/TreeItemCustomComponentBase.h"

namespace view
{
/** A saved drum kit: loads on double-click, drags onto the editor, and offers overwrite,
    copy, delete, rename and reveal (a kit stored inside a loop only overwrite and reveal). */
class TreeItem_DrumKit : public TreeItemCustomComponentBase
{
public:
    TreeItem_DrumKit (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ContentExplorerView& explorer);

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

    /** The picture dragged along: the large kit drawing at half size, slightly see-through. */
    static juce::Image makeDragImage();

    void paint (juce::Graphics& g) override;
    void rowMouseUp (const juce::MouseEvent& e) override;
    void rowDragged (const juce::MouseEvent& e) override;
};
} // namespace view
