#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace model
{
/** The tick marks of the folder filter's tree (see FolderTreeModelBuilder): each item is
    ticked or not, and a ticked item is mixed while only some of the folders below it are
    ticked. A tick or an untick reaches every folder below; the folders above follow from
    their children. */
struct FolderTreeTicks
{
    /** Every item of the tree ticked, unmixed and shown under ticked parents. */
    static void tickAll (juce::ValueTree& root);

    /** Every item of the tree unticked and unmixed. */
    static void untickAll (juce::ValueTree& root);

    /** Ticks or unticks the item and everything below it (a mixed item always unticks),
        then brings the items above it in step. */
    static void setTicked (juce::ValueTree item, bool ticked);

    /** Each item above this one: unticked when none of its children is ticked, else ticked,
        and mixed when a child is mixed or unticked. */
    static void updateParentStates (juce::ValueTree item);
};
} // namespace model
