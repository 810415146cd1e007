/*
 * Keeps the tick and mixed flags of a folder tree in step by writing them straight into its nodes,
 * without undo. Whole-tree changes visit every item below the root. A change to one item is first
 * pushed down its sub-tree and then carried upwards, parent by parent. The tree is the only state,
 * and the upward step reads what the downward step wrote, so their order matters.
 */
#include "FolderTreeTicks.h"

#include "model/map/MapIds.h"

#include <functional>

namespace model
{
namespace
{
void setIfDifferent (juce::ValueTree& node, const juce::Identifier& id, bool value)
{
    // A missing property counts as different, so the first call creates it even when the value is
    // false.
    if (! node.hasProperty (id) || static_cast<bool> (node.getProperty (id)) != value)
        node.setProperty (id, value, nullptr);
}

void setBelow (juce::ValueTree node, const juce::Identifier& id, bool value, bool includeNode)
{
    // A node without the property is passed over and does not gain it, but its children are still
    // visited.
    if (includeNode && node.hasProperty (id))
        setIfDifferent (node, id, value);
    for (auto child : node)
        setBelow (child, id, value, true);
}

void forEachItem (juce::ValueTree node, const std::function<void (juce::ValueTree&)>& visit)
{
    for (auto child : node)
    {
        visit (child);
        forEachItem (child, visit);
    }
}
} // namespace

void FolderTreeTicks::tickAll (juce::ValueTree& root)
{
    forEachItem (root,
                 [] (juce::ValueTree& item)
                 {
                     setIfDifferent (item, ids::folderTree::isChecked, true);
                     setIfDifferent (item, ids::folderTree::allParentsChecked, true);
                     setIfDifferent (item, ids::folderTree::mixedState, false);
                 });
}

void FolderTreeTicks::untickAll (juce::ValueTree& root)
{
    forEachItem (root,
                 [] (juce::ValueTree& item)
                 {
                     setIfDifferent (item, ids::folderTree::isChecked, false);
                     setIfDifferent (item, ids::folderTree::mixedState, false);
                 });
}

void FolderTreeTicks::setTicked (juce::ValueTree item, bool ticked)
{
    // A mixed item is cleared even when ticked is true; the next call then ticks it, as it is no
    // longer mixed.
    const auto value = static_cast<bool> (item.getProperty (ids::folderTree::mixedState)) ? false : ticked;
    setBelow (item, ids::folderTree::isChecked, value, true);
    setBelow (item, ids::folderTree::mixedState, false, true);
    updateParentStates (item);
}

void FolderTreeTicks::updateParentStates (juce::ValueTree item)
{
    // Goes on up to the root, because new flags on one level can change the result for the level
    // above.
    for (auto parent = item.getParent(); parent.isValid(); parent = parent.getParent())
    {
        int ticked = 0;
        auto anyMixed = false;
        for (const auto& child : parent)
        {
            ticked += static_cast<bool> (child.getProperty (ids::folderTree::isChecked)) ? 1 : 0;
            anyMixed = anyMixed || static_cast<bool> (child.getProperty (ids::folderTree::mixedState));
        }

        if (ticked == 0)
        {
            if (static_cast<bool> (parent.getProperty (ids::folderTree::isChecked)))
                parent.setProperty (ids::folderTree::isChecked, false, nullptr);
            if (static_cast<bool> (parent.getProperty (ids::folderTree::mixedState)))
                parent.setProperty (ids::folderTree::mixedState, false, nullptr);
            continue;
        }

        if (! static_cast<bool> (parent.getProperty (ids::folderTree::isChecked)))
            parent.setProperty (ids::folderTree::isChecked, true, nullptr);
        // With three children, two ticked and none mixed, 2 < 3 makes the parent mixed; with all
        // three ticked it is mixed only if one of them is.
        const auto mixed = anyMixed || ticked < parent.getNumChildren();
        if (static_cast<bool> (parent.getProperty (ids::folderTree::mixedState)) != mixed)
            parent.setProperty (ids::folderTree::mixedState, mixed, nullptr);
    }
}
} // namespace model
