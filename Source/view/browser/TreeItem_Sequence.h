#pragma once

#include "view/browser/SavedContentRow.h"

namespace view
{
/** A saved sequence: loads on double-click, drags onto the editor or out as its MIDI file, and
    offers copy, delete, rename and reveal (a sequence inside a loop only reveal). Made by the
    tree; message thread only. */
class TreeItem_Sequence : public SavedContentRow
{
public:
    using enum KitOrSequenceMenu::Id;

    TreeItem_Sequence (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ExplorerContext& explorer)
        : SavedContentRow (item, node, explorer, savedContentKinds::sequence)
    {
    }
};
} // namespace view
