#pragma once

#include "view/browser/SavedContentRow.h"

namespace view
{
/** A saved drum kit: loads on double-click, drags onto the editor, and offers overwrite,
    copy, delete, rename and reveal (a kit stored inside a loop only overwrite and reveal).
    Made by the tree; message thread only. */
class TreeItem_DrumKit : public SavedContentRow
{
public:
    using enum KitOrSequenceMenu::Id;

    TreeItem_DrumKit (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ExplorerContext& explorer)
        : SavedContentRow (item, node, explorer, savedContentKinds::drumKit)
    {
    }
};
} // namespace view
