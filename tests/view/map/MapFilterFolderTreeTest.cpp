/*
 * Tests the folder tree of the map filter, from building it to ticking folders, opening rows and
 * showing a folder in the file manager. The fixture makes an open map of five records and draws
 * the view once, which starts the building, then waits for the tree to arrive. Tests address tree
 * nodes by path, change them through the view, its buttons or single rows, and read the number of
 * samples that pass the filter. Ticks, mixed marks and open states live in the nodes, so rows can
 * come and go without losing them.
 */
#include "view/toolkit/DialogStage.h"
#include "view/toolkit/ToolkitTestHelpers.h"

#include "model/map/MapFilterModel.h"
#include "model/map/MapFixtures.h"
#include "platform/Launcher.h"
#include "support/TestHelpers.h"
#include "view/map/FolderTreeItemComponent.h"
#include "view/map/MapFilter_FolderTree.h"
#include "view/map/MapFilter_FolderTreeItem.h"

#include <gtest/gtest.h>

namespace
{
/** Five samples under <temp>/samples: A/x/1, A/y/2, A/y/3, B/4 and 5 in the root folder. */
struct FolderTreeFixture
{
    FolderTreeFixture()
    {
        root = folder.get().getChildFile ("samples");
        auto data = std::make_unique<analysis::LibraryData>();
        data->pathEntries[1] = { analysis::LibraryData::absoluteFolder, root.getFullPathName() };
        // The tree is derived from these names alone. No files or folders are created for them,
        // which the last test relies on.
        const char* files[] = { "A/x/1.wav", "A/y/2.wav", "A/y/3.wav", "B/4.wav", "5.wav" };
        for (int i = 0; i < 5; ++i)
        {
            analysis::LibrarySample sample;
            sample.id = i + 1;
            sample.path_id = 1;
            sample.category = "kick";
            sample.file_name = files[i];
            sample.analysis_state = 2;
            data->categoryMembers["kick"].push_back (i);
            data->records.push_back (std::move (sample));
        }
        data->setAnalysisStage (4);
        map = quarn_test::makeOpenMap (std::move (data));
        view = std::make_unique<view::MapFilter_FolderTree> (map->getFilterModel());
        stage.addAndMakeVisible (*view);
        view->setBounds (0, 0, 240, 300);
        quarn_test::renderComponent (*view, 240, 300);
        // The tree is built away from this call, so the constructor waits for it. A fatal
        // assertion cannot be used inside a constructor, hence the plain expectation.
        EXPECT_TRUE (quarn_test::pumpUntil ([this] { return view->isTreeBuilt(); }));
    }

    // The view goes before the map whose filter model it uses.
    ~FolderTreeFixture() { view.reset(); }

    // Walks down from the root folder, one part at a time: "A/y" finds A and then y, and an empty
    // path gives the root folder itself. A name that does not exist yields an invalid node, whose
    // properties read as false.
    juce::ValueTree item (const juce::String& path) const
    {
        auto node = view->getTree().getChild (0);
        for (const auto& part : juce::StringArray::fromTokens (path, "/", ""))
            if (part.isNotEmpty())
                node = node.getChildWithProperty ("sub_folder", part);
        return node;
    }

    int shown() const { return static_cast<int> (map->getFilterModel()->filteredSampleCount.getValue()); }
    bool ticked (const juce::String& path) const { return static_cast<bool> (item (path).getProperty ("is_checked")); }
    bool mixed (const juce::String& path) const { return static_cast<bool> (item (path).getProperty ("children_mixed_state")); }

    quarn_test::TemporaryFolder folder;
    juce::File root;
    quarn_test::DialogStage stage { 300, 400 };
    std::unique_ptr<model::Map> map;
    std::unique_ptr<view::MapFilter_FolderTree> view;
};
} // namespace

TEST (MapFilterFolderTree, TheTreeIsBuiltOnlyOnceDrawnAndBesideTheMessageThread)
{
    FolderTreeFixture x;
    // The fixture's own view is already built, so a second view on the same filter model is needed
    // to watch the stages before that.
    view::MapFilter_FolderTree hidden (x.map->getFilterModel());
    hidden.setBounds (0, 0, 240, 300);
    // Gives a build that started too early the time to show itself.
    quarn_test::pumpMessages (30);
    EXPECT_FALSE (hidden.isTreeBuilt()) << "a section never drawn builds nothing";
    EXPECT_EQ (hidden.getTree().getNumChildren(), 0);

    quarn_test::renderComponent (hidden, 240, 300);
    EXPECT_FALSE (hidden.isTreeBuilt()) << "the tree arrives on a later turn of the message loop";
    ASSERT_TRUE (quarn_test::pumpUntil ([&hidden] { return hidden.isTreeBuilt(); }));
    ASSERT_EQ (hidden.getTree().getNumChildren(), 1);
    // The count of a folder includes the samples of its sub-folders, so the root has all five.
    EXPECT_EQ (static_cast<int> (hidden.getTree().getChild (0).getProperty ("sample_count")), 5);
    EXPECT_EQ (hidden.getTreeView().getRootItem()->getNumSubItems(), 1);
}

TEST (MapFilterFolderTree, TicksAndMixedMarksPropagateAndBecomeTheFolderFilter)
{
    FolderTreeFixture x;
    ASSERT_EQ (x.view->getTree().getNumChildren(), 1);
    EXPECT_EQ (x.shown(), 5);

    struct Step
    {
        const char* path;
        bool tick;
        const char* expectTicked;  // root, A, x, y, B as 1/0
        const char* expectMixed;   // root, A
        int shown;
    };
    // A/x holds one sample, A/y two, and B and the root one each. Unticking A/x leaves 5 - 1 = 4,
    // and unticking A/y then leaves the 2 outside A. The steps run on one tree, so each row starts
    // from the result of the row before it, and their order matters.
    const Step steps[] = {
        { "A/x", false, "11011", "11", 4 },
        { "A/y", false, "10001", "10", 2 }, // the only ticked sub-folder unticked: A goes off, unmixed
        { "A/x", true, "11101", "11", 3 },  // one of several sub-folders: A comes back mixed
        { "A", true, "10001", "10", 2 },    // a mixed folder always unticks
        { "A", true, "11111", "00", 5 },
        { "A/x", false, "11011", "11", 4 },
        { "A/x", true, "11111", "00", 5 },
    };
    // Has to match the order of the characters in expectTicked.
    const char* order[] = { "", "A", "A/x", "A/y", "B" };
    for (const auto& s : steps)
    {
        x.view->setChecked (x.item (s.path), s.tick);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (x.ticked (order[i]), s.expectTicked[i] == '1') << s.path << " " << order[i];
        EXPECT_EQ (x.mixed (""), s.expectMixed[0] == '1') << s.path;
        EXPECT_EQ (x.mixed ("A"), s.expectMixed[1] == '1') << s.path;
        EXPECT_EQ (x.shown(), s.shown) << s.path;
    }
    EXPECT_FALSE (x.map->getFilterModel()->hasFilters()) << "all ticked: no folder filter";

    // The hash set of the filter is exactly the ticked folders: unticking B keeps A's samples and the root's.
    x.view->setChecked (x.item ("B"), false);
    // The four remaining folders are the root, A, x and y. A ticked parent does not bring back the
    // samples of an unticked child, because each folder counts by its own hash.
    const auto checked = model::FolderTreeModelBuilder::getCheckedFolderHashes (x.view->getTree());
    EXPECT_EQ (checked.hashes.size(), 4u);
    // The node stores the hash as a signed 64-bit value, so it is read as signed first and then
    // converted, which keeps its bits.
    EXPECT_EQ (checked.hashes.count (static_cast<juce::uint64> (static_cast<juce::int64> (x.item ("B").getProperty ("folder_hash")))), 0u);
    EXPECT_EQ (x.shown(), 4);
}

TEST (MapFilterFolderTree, AllAndNone)
{
    FolderTreeFixture x;
    // Sends the press and the release, as a real click would.
    x.view->getNoneButton().mouseDown (toolkit_test::mouseEvent (x.view->getNoneButton(), { 5.0f, 5.0f }));
    x.view->getNoneButton().mouseUp (toolkit_test::mouseEvent (x.view->getNoneButton(), { 5.0f, 5.0f }));
    EXPECT_EQ (x.shown(), 0);
    EXPECT_FALSE (x.ticked ("A/y"));
    // With nothing ticked there is still a folder filter, one that lets no sample pass. Having no
    // filter at all means the opposite, which the All button shows below.
    EXPECT_TRUE (x.map->getFilterModel()->hasFilterOfType<model::filter::Filter_Folder>());

    x.view->getAllButton().mouseDown (toolkit_test::mouseEvent (x.view->getAllButton(), { 5.0f, 5.0f }));
    x.view->getAllButton().mouseUp (toolkit_test::mouseEvent (x.view->getAllButton(), { 5.0f, 5.0f }));
    EXPECT_EQ (x.shown(), 5);
    EXPECT_TRUE (x.ticked ("A/y"));
    EXPECT_FALSE (x.map->getFilterModel()->hasFilters());

    // Clearing from outside re-ticks every folder.
    x.view->setChecked (x.item ("B"), false);
    // The call goes to the model and not to the view, so the view has to hear of it and bring its
    // ticks back in line.
    x.map->getFilterModel()->clearAllFilters();
    EXPECT_TRUE (x.ticked ("B"));
    EXPECT_FALSE (x.mixed (""));
}

TEST (MapFilterFolderTree, OpenStatesSurviveCollapsingAndRowsFollowTheirNodes)
{
    FolderTreeFixture x;
    auto* rootFolder = x.view->getTreeView().getRootItem()->getSubItem (0);
    ASSERT_NE (rootFolder, nullptr);
    rootFolder->setOpen (true);
    auto* a = rootFolder->getSubItem (0);
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->getUniqueName(), "A");
    a->setOpen (true);
    EXPECT_EQ (a->getNumSubItems(), 2);

    // Closing the folder deletes the items below it, so the pointer a is no longer valid from here
    // on and the item is fetched again after the folder has been re-opened.
    rootFolder->setOpen (false);
    EXPECT_EQ (rootFolder->getNumSubItems(), 0);
    // The open state is read from the node, which outlives the deleted row and lets the new one
    // restore it.
    EXPECT_TRUE (static_cast<bool> (x.item ("A").getProperty ("open_state")));
    rootFolder->setOpen (true);
    EXPECT_TRUE (rootFolder->getSubItem (0)->isOpen()) << "A re-opens as it was";

    // A row can stand alone, without the tree view around it. Its label joins the folder name and
    // the number of samples.
    view::FolderTreeItemComponent row (x.item ("A/y"), x.view.get());
    EXPECT_EQ (row.getNameLabel().getText(), "y [2]");
    row.setBounds (0, 0, 200, 20);
    row.mouseUp (toolkit_test::mouseEvent (row, { 50.0f, 10.0f }));
    EXPECT_FALSE (x.ticked ("A/y"));
    // The two samples of A/y drop out: 5 - 2 = 3.
    EXPECT_EQ (x.shown(), 3);

    // A/x is still ticked and A/y is not, so A shows the mixed box in place of the ordinary one.
    // Ticking A/y again makes them change places.
    view::FolderTreeItemComponent aRow (x.item ("A"), x.view.get());
    EXPECT_TRUE (aRow.getMixedBox().isVisible());
    EXPECT_FALSE (aRow.getCheckBox().isVisible());
    x.view->setChecked (x.item ("A/y"), true);
    // Values tell their listeners asynchronously.
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return aRow.getCheckBox().isVisible(); })) << "rows follow later changes of their node";
    EXPECT_FALSE (aRow.getMixedBox().isVisible());
}

TEST (MapFilterFolderTree, ShowInExplorerRevealsOnlyAnExistingFolderWithoutAShell)
{
    FolderTreeFixture x;
    juce::StringArray started;
    // Catches the command instead of starting a program, and reports success to the caller.
    const platform::Launcher::ScopedOverride launcher ([&] (const juce::StringArray& args)
    {
        started = args;
        return true;
    });

    // Only this folder is put on disk, so B remains a folder that the tree knows but the disk does
    // not have.
    x.root.getChildFile ("A/x").createDirectory();
    view::FolderTreeItemComponent present (x.item ("A/x"), x.view.get());
    x.stage.addAndMakeVisible (present);
    // Hands over the menu's result directly, so no menu has to be opened.
    present.menuItemChosen (view::FolderTreeItemComponent::revealItem);
    // The path is an argument of its own, so spaces or special characters in it need no quoting.
    EXPECT_EQ (started, juce::StringArray (juce::String ("xdg-open"), x.root.getChildFile ("A/x").getFullPathName()));

    started.clear();
    view::FolderTreeItemComponent missing (x.item ("B"), x.view.get());
    // The row has to sit in the stage, which owns the dialog that reports the missing folder.
    x.stage.addAndMakeVisible (missing);
    // A result of 0 is what a pop-up menu gives when it is closed without a choice.
    missing.menuItemChosen (0);
    EXPECT_TRUE (started.isEmpty()) << "dismissing the menu does nothing";
    missing.menuItemChosen (view::FolderTreeItemComponent::revealItem);
    EXPECT_TRUE (started.isEmpty());
    EXPECT_EQ (x.stage.dialog().getMessageLabel().getText(),
               "Could not find folder on disk.\n\n" + x.root.getChildFile ("B").getFullPathName());
}
