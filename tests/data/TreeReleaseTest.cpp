/*
 * Checks that large value trees are taken apart a slice at a time, and only when nothing else
 * holds them. Each test builds a tree with makeTree, queues it on the one shared TreeRelease
 * instance and calls releaseSlice itself until that returns false. The loop also leaves the
 * instance empty for the next test, so a test has to drain what it queued before it returns.
 */
#include "data/TreeRelease.h"

#include <gtest/gtest.h>

namespace
{
/** A root with folders of items, each item with leaves: about 1 + f × (1 + i × (1 + l)) nodes. */
juce::ValueTree makeTree (int folders, int items, int leaves)
{
    juce::ValueTree root ("Root");
    for (int f = 0; f < folders; ++f)
    {
        juce::ValueTree folder ("Folder", { { "name", "F" + juce::String (f) } });
        for (int i = 0; i < items; ++i)
        {
            juce::ValueTree item ("Item", { { "name", "I" + juce::String (i) } });
            for (int l = 0; l < leaves; ++l)
                item.appendChild (juce::ValueTree ("Leaf", { { "index", l } }), nullptr);
            folder.appendChild (item, nullptr);
        }
        root.appendChild (folder, nullptr);
    }
    return root;
}
} // namespace

TEST (TreeRelease, ALargeTreeIsFreedOverSeveralTurnsAndANodeHeldElsewhereStaysWhole)
{
    auto& release = *data::TreeRelease::getInstance();
    auto tree = makeTree (200, 100, 16);
    // A second handle to item 3 of folder 7, not a copy: it keeps that node alive when the folder
    // above it goes. The deep copy made next is what its contents are compared with.
    auto kept = tree.getChild (7).getChild (3);
    const auto keptCopy = kept.createCopy();

    release.release (std::move (tree));
    int slices = 0;
    while (release.releaseSlice())
        ++slices;

    EXPECT_GT (slices, 1) << "a tree of 340,000 nodes takes more than one slice";
    EXPECT_FALSE (release.isReleasing());
    EXPECT_FALSE (kept.getParent().isValid()) << "its folder was taken apart";
    EXPECT_TRUE (kept.isEquivalentTo (keptCopy)) << "a node held elsewhere keeps what it holds";
    EXPECT_EQ (kept.getReferenceCount(), 1);
}

TEST (TreeRelease, ATreeStillHeldOrPlacedElsewhereIsNotTakenApart)
{
    auto& release = *data::TreeRelease::getInstance();
    auto held = makeTree (2, 2, 2);
    release.release (held);
    auto placed = makeTree (2, 2, 2);
    juce::ValueTree parent ("Parent");
    release.release (placed);
    // The tree gains a parent only after it was queued, so who else holds it has to be judged when
    // a slice runs, not when release is called.
    parent.appendChild (placed, nullptr);
    placed = {};

    while (release.releaseSlice())
        ;
    EXPECT_EQ (held.getNumChildren(), 2);
    EXPECT_EQ (parent.getChild (0).getNumChildren(), 2);
}

TEST (TreeRelease, ListsOfReferencesAreLetGoOfInSlicesBeforeTheirTreeIsTakenApart)
{
    auto& release = *data::TreeRelease::getInstance();
    auto tree = makeTree (200, 100, 16);
    // Every item referenced from a list, as an index of the tree holds them.
    std::vector<juce::ValueTree> items;
    for (const auto& folder : tree)
        for (const auto& item : folder)
            items.push_back (item);
    // With 100 items in each folder, index 1234 is item 34 of folder 12.
    const auto watched = items[1234];
    const auto references = watched.getReferenceCount();

    release.releaseReferences (std::move (items));
    release.release (std::move (tree));
    EXPECT_TRUE (release.isReleasing());
    EXPECT_TRUE (release.releaseSlice());
    int slices = 1;
    while (release.releaseSlice())
        ++slices;

    EXPECT_GT (slices, 1);
    EXPECT_FALSE (release.isReleasing());
    EXPECT_EQ (watched.getReferenceCount(), references - 2) << "the list's reference and the tree's are gone";
    EXPECT_FALSE (watched.getParent().isValid());
    EXPECT_EQ (watched.getNumChildren(), 16) << "a node still held elsewhere goes whole";
}
