// The folder filter's tick marks: a click reaches every folder below, the folders above follow.
#include "model/map/FolderTreeTicks.h"
#include "model/map/MapIds.h"

#include <gtest/gtest.h>

namespace folder_ticks_test
{
using Ticks = model::FolderTreeTicks;
namespace ids = model::ids::folderTree;

/** root folder "R" holding A (with x and y) and B, every item ticked, as a new tree is built. */
struct TickTree
{
    TickTree()
    {
        auto r = add (tree, "R");
        auto a = add (r, "A");
        add (a, "x");
        add (a, "y");
        add (r, "B");
    }

    static juce::ValueTree add (juce::ValueTree parent, const juce::String& name)
    {
        juce::ValueTree item ("FolderItem");
        item.setProperty ("sub_folder", name, nullptr);
        item.setProperty (ids::isChecked, true, nullptr);
        item.setProperty (ids::allParentsChecked, true, nullptr);
        item.setProperty (ids::mixedState, false, nullptr);
        parent.appendChild (item, nullptr);
        return item;
    }

    juce::ValueTree item (const juce::String& path) const
    {
        auto node = tree.getChild (0);
        for (const auto& part : juce::StringArray::fromTokens (path, "/", ""))
            if (part.isNotEmpty())
                node = node.getChildWithProperty ("sub_folder", part);
        return node;
    }

    /** "1" or "0" per item of R, A, x, y and B. */
    juce::String marks (const juce::Identifier& id) const
    {
        juce::String text;
        for (const auto* path : { "", "A", "A/x", "A/y", "B" })
            text << (static_cast<bool> (item (path).getProperty (id)) ? "1" : "0");
        return text;
    }

    juce::ValueTree tree { "FolderTreeRoot" };
};
} // namespace folder_ticks_test

TEST (FolderTreeTicks, AClickReachesTheFoldersBelowAndTheFoldersAboveFollow)
{
    using namespace folder_ticks_test;

    struct Step
    {
        const char* path;
        bool tick;
        const char* ticked;  // R, A, x, y, B
        const char* mixed;
    };
    const Step steps[] = {
        { "A/x", false, "11011", "11000" },
        { "A/y", false, "10001", "10000" }, // the only ticked sub-folder unticked: A goes off, unmixed
        { "A/x", true, "11101", "11000" },  // one of several sub-folders: A comes back mixed
        { "A", true, "10001", "10000" },    // a mixed folder always unticks
        { "A", true, "11111", "00000" },
        { "B", false, "11110", "10000" },
        { "", true, "00000", "00000" },     // so does a mixed root, and everything below it
        { "", true, "11111", "00000" },
    };

    TickTree t;
    for (const auto& s : steps)
    {
        Ticks::setTicked (t.item (s.path), s.tick);
        EXPECT_EQ (t.marks (ids::isChecked), s.ticked) << s.path << " " << s.tick;
        EXPECT_EQ (t.marks (ids::mixedState), s.mixed) << s.path << " " << s.tick;
    }
}

TEST (FolderTreeTicks, AllAndNoneReachEveryItem)
{
    using namespace folder_ticks_test;

    TickTree t;
    Ticks::setTicked (t.item ("A/x"), false);
    t.item ("B").setProperty (ids::allParentsChecked, false, nullptr);

    Ticks::untickAll (t.tree);
    EXPECT_EQ (t.marks (ids::isChecked), "00000");
    EXPECT_EQ (t.marks (ids::mixedState), "00000");

    Ticks::tickAll (t.tree);
    EXPECT_EQ (t.marks (ids::isChecked), "11111");
    EXPECT_EQ (t.marks (ids::mixedState), "00000");
    EXPECT_EQ (t.marks (ids::allParentsChecked), "11111");
}
