/*
 * Checks the browser's rows for sequence channels, loops, sequences and shortcut folders one at a
 * time, each built outside the tree from a content node. A test feeds the row mouse events or a
 * menu result and then reads what the fixture recorded: the last undo transaction, the menus
 * opened and the paths launched. Drag descriptions are checked through the same nodes, without a
 * real drag. Menus and launches gather during a test, so later checks index into the list or clear
 * it first.
 */
#include "ExplorerFixture.h"

#include "view/browser/TreeItem_Custom.h"
#include "view/browser/TreeItem_Loop.h"
#include "view/browser/TreeItem_Sequence.h"
#include "view/browser/TreeItem_SequenceChannel.h"
#include "view/browser/TreeItem_ShortcutFolder.h"

using browser_test::ExplorerFixture;
using browser_test::rowEvent;

namespace
{
/** A row made outside the tree, as the tree makes it, at the given size. */
template <typename Row>
struct LooseRow
{
    // The item is initialised first because it makes the component. Nothing lays the row out here,
    // so the constructor gives it bounds itself.
    LooseRow (juce::ValueTree node, view::ContentExplorerView& explorer, int width = 300, int height = 22)
        : item (node, explorer), component (item.createItemComponent())
    {
        component->setBounds (0, 0, width, height);
    }

    Row& operator*() { return *dynamic_cast<Row*> (component.get()); }
    Row* operator->() { return dynamic_cast<Row*> (component.get()); }

    // Keep the item above the component: members are destroyed in reverse order, so the component
    // goes before the item that made it.
    view::TreeItem_Custom<Row> item;
    std::unique_ptr<juce::Component> component;
};
} // namespace

TEST_F (ExplorerFixture, SequenceChannelPreviewsLightOneCellPerSetStep)
{
    struct Case
    {
        const char* preview;
        std::vector<int> lit;
        int stripWidth;
    };
    // The strip is 2 pixels wide plus 2 for each step: "10001" gives 2 + 5 * 2 = 12 and an empty
    // preview gives 2. The "x" in "10x1" discards the whole preview, not just that one step.
    const Case cases[] = { { "10001", { 0, 4 }, 12 }, { "0000", {}, 10 }, { "1", { 0 }, 4 }, { "", {}, 2 }, { "10x1", {}, 2 } };
    for (const auto& c : cases)
    {
        juce::ValueTree sequence ("Sequence", { { "name", "S" } });
        // The node is stored without a name, so the check further down shows that making the row
        // fills one in.
        juce::ValueTree channel ("SequenceChannel", { { "category", "kick" }, { "preview", c.preview }, { "index", 3 } });
        sequence.appendChild (channel, nullptr);
        LooseRow<view::TreeItem_SequenceChannel> row (channel, *explorer);
        EXPECT_EQ (row->getPreviewStrip().getWidth(), c.stripWidth) << c.preview;
        EXPECT_EQ (row->getPreviewStrip().getX(), 198) << c.preview;
        for (int step = 0; step < row->getPreviewStepCount(); ++step)
            EXPECT_EQ (row->isStepSet (step), std::find (c.lit.begin(), c.lit.end(), step) != c.lit.end()) << c.preview << " " << step;
        EXPECT_FALSE (channel["name"].toString().isEmpty()) << c.preview;

        const auto picture = toolkit_test::snapshot (*row.component);
        // Samples step 4, the last one lit in "10001": strip start 198, one pixel of edge, then
        // two pixels for each of the four steps before it, which gives x = 207. The y of 11 is the
        // middle of the 22 pixel row.
        const auto cellPixel = picture.getPixelAt (198 + 1 + 2 * 4, 11);
        if (juce::String (c.preview) == "10001")
        {
            EXPECT_GT (cellPixel.getRed(), 0xc0);
        }
    }

    // A name already there is kept; the description carries the stored index.
    juce::ValueTree sequence ("Sequence", { { "name", "S" } });
    juce::ValueTree channel ("SequenceChannel", { { "name", "Mine" }, { "category", "snare" }, { "index", 5 } });
    sequence.appendChild (channel, nullptr);
    LooseRow<view::TreeItem_SequenceChannel> named (channel, *explorer);
    EXPECT_EQ (channel["name"].toString(), "Mine");
    const auto description = view::TreeItem_SequenceChannel::makeDragDescription (channel, models.browser->getContentTypes());
    EXPECT_EQ (description["content_type"].toString(), "SequenceChannel");
    EXPECT_EQ (static_cast<int> (description["index"]), 5);
    // A channel with no sequence as its parent has nothing to load from, so it gives a void
    // description and no drag.
    EXPECT_TRUE (view::TreeItem_SequenceChannel::makeDragDescription (juce::ValueTree ("SequenceChannel"), models.browser->getContentTypes()).isVoid());
}

TEST_F (ExplorerFixture, LoopRowsLoadAndDragThePartUnderThePointer)
{
    auto loopNode = node ("Loop", "Groove");
    ASSERT_TRUE (loopNode.isValid());
    LooseRow<view::TreeItem_Loop> row (loopNode, *explorer, 300, 22);
    // The right end holds two squares of 20 pixels, with a gap of 2 between them: the kit covers
    // 254 to 273 and the sequence 276 to 295. The label takes what is left between x = 22 and 252.
    EXPECT_EQ (row->getSequenceArea(), juce::Rectangle<int> (276, 0, 20, 20));
    EXPECT_EQ (row->getKitArea(), juce::Rectangle<int> (254, 0, 20, 20));
    EXPECT_EQ (row->getLabel().getBounds(), juce::Rectangle<int> (22, 0, 230, 22));

    struct Case
    {
        float x;
        const char* transaction;
        const char* dragKind;
    };
    // The x values pick the sequence square, the kit square, the gap between them, the label and
    // the strip left of the label. Double-clicks outside the squares load the whole loop, but a
    // drag of the whole loop starts only from the label; the gap and the left edge drag nothing.
    const Case cases[] = { { 280.0f, "Load Sequence", "Sequence" }, { 260.0f, "Load Drum Kit", "DrumKit" },
                           { 275.0f, "Load Loop", nullptr },         { 100.0f, "Load Loop", "Loop" },
                           { 5.0f, "Load Loop", nullptr } };
    for (const auto& c : cases)
    {
        row->mouseDoubleClick (rowEvent (*row, false, 2, { c.x, 10.0f }));
        EXPECT_EQ (lastTransaction(), c.transaction) << c.x;
        const auto description = row->getDragDescriptionAt ({ (int) c.x, 10 });
        // Where no drag may start the description is void, and looking up a property in it yields
        // an empty string, which is what a null dragKind stands for.
        EXPECT_EQ (description["content_type"].toString(), juce::String (c.dragKind == nullptr ? "" : c.dragKind)) << c.x;
    }

    const auto loop = view::TreeItem_Loop::makeDragDescription (loopNode, models.browser->getContentTypes());
    EXPECT_TRUE (static_cast<bool> (loop["self_contained"]));
    EXPECT_TRUE (loop.hasProperty ("loop_file_path"));
    EXPECT_FALSE (loop.hasProperty ("drum_kit_file_path"));

    // This loop has no file and no parent, so its description must not claim to be self-contained,
    // nor name a kit file that cannot be found.
    juce::ValueTree folderLoop ("Loop", { { "name", "Old" } });
    const auto partial = view::TreeItem_Loop::makeDragDescription (folderLoop, models.browser->getContentTypes());
    EXPECT_FALSE (static_cast<bool> (partial["self_contained"]));
    EXPECT_FALSE (partial.hasProperty ("drum_kit_file_path"));

    // The parts around the label need 22 + 48 = 70 pixels. At 60 the label would be 10 below zero,
    // so its width must stop at zero.
    LooseRow<view::TreeItem_Loop> narrow (loopNode, *explorer, 60, 22);
    EXPECT_EQ (narrow->getLabel().getWidth(), 0);

    row->mouseUp (rowEvent (*row, true));
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_EQ (menuTexts (menus[0].menu).joinIntoString ("|"), "0 Loop|-|2 Copy|5 Delete|6 Rename|-|7 Show in Explorer");
}

TEST_F (ExplorerFixture, SequenceRowsOfferTheirMenuAndLoadOnDoubleClick)
{
    LooseRow<view::TreeItem_Sequence> fill (node ("Sequence", "Fill"), *explorer);
    EXPECT_TRUE (fill->isRenameable());
    fill->mouseDoubleClick (rowEvent (*fill, false, 2));
    EXPECT_EQ (lastTransaction(), "Load Sequence");
    // The y of 300 lies far below the 22 pixel row, and the menu must open all the same.
    fill->mouseUp (rowEvent (*fill, true, 1, { 40.0f, 300.0f }));
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_EQ (menuTexts (menus[0].menu).joinIntoString ("|"),
               "0 Sequence|-|2 (off) Save (overwrite)|-|4 Copy|7 Delete|8 Rename|-|9 Show in Explorer");

    // A sequence that cannot be renamed also loses Copy and Delete from its menu. The entries that
    // remain keep their ids, so Show in Explorer is still 9 and the handler needs no second
    // numbering.
    LooseRow<view::TreeItem_Sequence> verse (node ("Sequence", "Verse"), *explorer);
    EXPECT_FALSE (verse->isRenameable());
    verse->mouseUp (rowEvent (*verse, true));
    EXPECT_EQ (menuTexts (menus[1].menu).joinIntoString ("|"), "0 Sequence|-|2 (off) Save (overwrite)|-|9 Show in Explorer");
}

TEST_F (ExplorerFixture, ShortcutFoldersRevealOnlyExistingAbsoluteFolders)
{
    struct Case
    {
        juce::String target;
        bool revealed;
    };
    // Only the first target is both absolute and an existing folder. The others fail one condition
    // each: relative, missing and empty.
    const Case cases[] = { { models.content.getFullPathName(), true }, { "relative/path", false },
                           { models.content.getChildFile ("missing").getFullPathName(), false }, { "", false } };
    for (const auto& c : cases)
    {
        // Cleared for each case, so the count below belongs to this row alone.
        models.launched.clear();
        LooseRow<view::TreeItem_ShortcutFolder> row (juce::ValueTree ("ShortcutFolder", { { "name", "S" }, { "target", c.target } }), *explorer);
        row->menuItemChosen (view::TreeItem_ShortcutFolder::reveal);
        EXPECT_EQ (models.launched.size(), c.revealed ? 1 : 0) << c.target;
    }
}
