#pragma once

#include "view/browser/SavedContentRow.h"

namespace view
{
/** A loop: a kit and a sequence saved together. While the pointer is over the row, two small
    icons at its right end load or drag the kit or the sequence alone; elsewhere the row acts
    on the whole loop. Made by the tree; message thread only. */
class TreeItem_Loop : public SavedContentRow
{
public:
    using enum LoopMenu::Id;

    TreeItem_Loop (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ExplorerContext& explorer)
        : SavedContentRow (item, node, explorer, savedContentKinds::loop)
    {
    }

    /** A loop's description: its own file when self-contained, else its kit's and sequence's files. */
    static juce::var makeDragDescription (const juce::ValueTree& loopNode, const model::ContentTypeRegistry& registry);
};
} // namespace view
