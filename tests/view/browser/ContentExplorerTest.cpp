/*
 * Exercises the content explorer without pictures for the most part: openness and selection,
 * loading, moving to the trash, new folders and the menus of its rows. Tests name content by node
 * type and name, get its item or row, act on it with made-up mouse events and then check the
 * model, the disk or the recorded menus. A menu is not shown; its stored callback is called with
 * an item's id, as if the user had chosen it. Nodes and items are looked up again after a rebuild
 * or reload, because the tree behind them is a new one.
 */
#include "ExplorerFixture.h"

#include "data/CompactTree.h"
#include "model/content/EmbeddedContentInstaller.h"
#include "view/browser/TreeItem_Custom.h"
#include "view/browser/TreeItem_DrumKit.h"
#include "view/browser/TreeItem_Folder.h"
#include "view/browser/TreeItem_Map.h"
#include "view/browser/TreeItem_MapRoot.h"

using browser_test::ExplorerFixture;
using browser_test::rowEvent;

TEST_F (ExplorerFixture, OpennessIsRestoredOnlyWhenTheRebuildPassedThroughItsStart)
{
    ASSERT_NE (item ("Folder", "Drums"), nullptr);
    item ("Folder", "Drums")->setOpen (true);
    auto* firstRoot = explorer->getRootItem();

    ASSERT_TRUE (models.rebuildContent());
    EXPECT_NE (explorer->getRootItem(), firstRoot);
    // Uses findItem() because it opens nothing: the item can be found only if the rebuild itself
    // opened User again.
    auto* drums = browser_test::findItem (*explorer, node ("Folder", "Drums"));
    ASSERT_NE (drums, nullptr);
    EXPECT_TRUE (drums->isOpen());

    // Loaded again without a rebuild start: a fresh, closed tree.
    models.browser->contentState.setValue (5, nullptr);
    // The checks follow the state changes with no messages pumped, so the explorer must drop and
    // rebuild its tree within setValue().
    EXPECT_EQ (explorer->getTree().getRootItem(), nullptr);
    models.browser->contentState.setValue (7, nullptr);
    // Drums has no item because User is closed in the fresh tree, while User itself is at the top
    // and is found.
    EXPECT_EQ (browser_test::findItem (*explorer, node ("Folder", "Drums")), nullptr);
    EXPECT_NE (browser_test::findItem (*explorer, node ("Folder", "User")), nullptr);
}

TEST_F (ExplorerFixture, SelectionFollowsRowsAndClicksOnTheExplorer)
{
    auto* drums = item ("Folder", "Drums");
    drums->setSelected (true, true);
    ASSERT_EQ (models.browser->selectedContent.size(), 1u);
    // The first star reads the iterator, the second the element, which refers to the node. The
    // comparison is by identity.
    EXPECT_EQ (**models.browser->selectedContent.begin(), node ("Folder", "Drums"));

    const auto insideTree = explorer->getTree().getBounds().getCentre().toFloat();
    // The two presses differ in the last argument only: with true the selection survives, as a
    // context menu needs, with false it is cleared.
    explorer->mouseDown (toolkit_test::mouseEvent (*explorer, insideTree, true));
    EXPECT_TRUE (drums->isSelected());
    explorer->mouseDown (toolkit_test::mouseEvent (*explorer, insideTree, false));
    EXPECT_FALSE (drums->isSelected());
    EXPECT_TRUE (models.browser->selectedContent.empty());

    // A selected item that goes takes its node out of the model's selection.
    item ("Folder", "Drums")->setSelected (true, true);
    item ("Folder", "User")->setOpen (false);
    EXPECT_TRUE (models.browser->selectedContent.empty());
}

TEST_F (ExplorerFixture, LoadingRunsOneNamedTransactionPerContentType)
{
    struct Case
    {
        const char* type;
        const char* name;
        // Null marks a type whose loading must leave the undo history as it was.
        const char* transaction;
    };
    const Case cases[] = {
        { "DrumKit", "Kit 2", "Load Drum Kit" },
        { "Loop", "Groove", "Load Loop" },
        { "Sequence", "Fill", "Load Sequence" },
        { "Sample", "Samples/Kick.wav", nullptr },
        { "Folder", "Drums", nullptr },
    };
    auto& undo = models.application->getInstanceUndoManager();
    for (const auto& c : cases)
    {
        // Taken anew for each case, since the earlier loads have added transactions of their own.
        const auto before = undo.getNumTransactions();
        explorer->loadContent (node (c.type, c.name));
        if (c.transaction == nullptr)
        {
            EXPECT_EQ (undo.getNumTransactions(), before) << c.type;
            continue;
        }
        EXPECT_EQ (lastTransaction(), c.transaction) << c.type;
        EXPECT_FALSE (stage.dialog().isVisible()) << c.type;
    }
    // The order of the cases shows here: Kit 2 is loaded first, the loop then replaces it with its
    // own kit, and the sequence after it leaves the kit alone.
    EXPECT_EQ (models.kit->name.getValue().toString(), "Groove Kit");

    // A kit whose location cannot be resolved opens no transaction; an unreadable one says why.
    const auto before = undo.getNumTransactions();
    // A node with a name but no parent, so there is no folder from which its file could be worked
    // out.
    juce::ValueTree orphan ("DrumKit", { { "name", "Nowhere" } });
    explorer->loadContent (orphan);
    EXPECT_EQ (undo.getNumTransactions(), before);

    // Only the file on disk is spoiled. The node still describes a kit, so the failure comes when
    // the file is read, after the location was found.
    ASSERT_TRUE (models.content.getChildFile ("User/Drums/Kit 2.qdkp").replaceWithText ("not a kit"));
    explorer->loadContent (node ("DrumKit", "Kit 2"));
    EXPECT_TRUE (stage.dialog().isVisible());
    EXPECT_EQ (stage.dialog().getMessageLabel().getText().isNotEmpty(), true);
}

TEST_F (ExplorerFixture, TrashAsksFirstAndNoChangesNothing)
{
    const auto kitFile = models.content.getChildFile ("User/Drums/Kit 2.qdkp");
    explorer->confirmMoveToTrash (node ("DrumKit", "Kit 2"), "Drum Kit");
    ASSERT_TRUE (stage.dialog().isVisible());
    EXPECT_EQ (stage.dialog().getMessageLabel().getText(), kitFile.getFullPathName());
    // Button 1 declines: the file and its node must both still be there. Button 0, pressed below,
    // confirms.
    stage.dialog().pressButton (1);
    EXPECT_TRUE (kitFile.existsAsFile());
    EXPECT_TRUE (node ("DrumKit", "Kit 2").isValid());

    explorer->confirmMoveToTrash (node ("DrumKit", "Kit 2"), "Drum Kit");
    stage.dialog().pressButton (0);
    EXPECT_FALSE (kitFile.existsAsFile());
    // findNode() gives an invalid tree for a missing name, so this shows that the node left the
    // content tree without a rescan.
    EXPECT_FALSE (node ("DrumKit", "Kit 2").isValid());
}

TEST_F (ExplorerFixture, ANewFolderOpensItsParentAndItsNameForEditing)
{
    auto* unsorted = item ("Folder", "Unsorted");
    // Makes sure the parent starts closed, so that finding it open afterwards is the work of
    // addNewFolder().
    ASSERT_FALSE (unsorted->isOpen());
    explorer->addNewFolder (*unsorted, "NewFolder");
    EXPECT_TRUE (models.content.getChildFile ("User/Unsorted/NewFolder").isDirectory());
    EXPECT_TRUE (unsorted->isOpen());
    auto* created = browser_test::findItem (*explorer, node ("Folder", "NewFolder"));
    ASSERT_NE (created, nullptr);
    EXPECT_TRUE (created->isSelected());
    // The item exists at once, but its row component and the name editor come later through
    // messages, so they are waited for.
    EXPECT_TRUE (quarn_test::pumpUntil ([created]
                                        {
                                            auto* r = created->getRowComponent();
                                            return r != nullptr && r->getLabel().isBeingEdited();
                                        }, 2000));
}

TEST_F (ExplorerFixture, FolderMenuOffersItsEntriesAndARowDeletedMeanwhileDoesNothing)
{
    auto* drums = row (item ("Folder", "Drums"));
    ASSERT_NE (drums, nullptr);
    drums->mouseUp (rowEvent (*drums, true));
    ASSERT_EQ (menus.size(), 1u);
    // The expected text lists each entry as its id and caption, with "-" for a separator, "(off)"
    // for a disabled entry and "[x]" for a ticked one. Paste is off because nothing has been
    // copied.
    EXPECT_EQ (menuTexts (menus[0].menu).joinIntoString ("|"),
               "0 Folder|-|1 New Folder|-|2 Save Loop|3 Save Drum Kit|4 Save Sequence|-|6 Copy|7 (off) Paste|9 Delete|11 Rename|-|"
               "12 Create Expansion...|-|13 Show in Explorer");

    // Release outside the row, or while saving: no menu.
    drums->mouseUp (rowEvent (*drums, true, 1, { 40.0f, 400.0f }));
    EXPECT_EQ (menus.size(), 1u);

    menus[0].onResult (view::TreeItem_Folder::reveal);
    ASSERT_EQ (models.launched.size(), 1);
    EXPECT_TRUE (models.launched[0].contains ("Drums"));

    // Closing User removes the Drums row while the first menu's callback is still held. Choosing
    // New Folder through it must then create nothing and launch nothing.
    item ("Folder", "User")->setOpen (false);
    menus[0].onResult (view::TreeItem_Folder::newFolder);
    EXPECT_FALSE (models.content.getChildFile ("User/Drums/NewFolder").exists());
    EXPECT_EQ (models.launched.size(), 1);
}

TEST_F (ExplorerFixture, DrumKitRowsLoadOnDoubleClickAndOfferTheirMenu)
{
    auto* kitRow = row (item ("DrumKit", "Kit 10"));
    ASSERT_NE (kitRow, nullptr);
    kitRow->mouseDoubleClick (rowEvent (*kitRow, false, 2));
    EXPECT_EQ (lastTransaction(), "Load Drum Kit");
    EXPECT_EQ (models.kit->name.getValue().toString(), "Kit 10");

    kitRow->mouseUp (rowEvent (*kitRow, true));
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_EQ (menuTexts (menus[0].menu).joinIntoString ("|"),
               "0 Drum Kit|-|2 Save Drum Kit (overwrite)|-|4 Copy|7 Delete|8 Rename|-|9 Show in Explorer");
    menus[0].onResult (view::TreeItem_DrumKit::copy);
    // Copy puts the node itself on the browser's clipboard, not a duplicate, as the comparison is
    // by identity.
    EXPECT_EQ (models.browser->getClipboard(), node ("DrumKit", "Kit 10"));

    // A kit stored inside its parent's file (a loop's) offers only overwrite and reveal.
    auto loopKitNode = node ("DrumKit", "Groove Kit");
    // The item is made outside the explorer's tree, which gives a row without opening the loop.
    // The component is declared after it and so is destroyed first.
    view::TreeItem_Custom<view::TreeItem_DrumKit> loopKit (loopKitNode, *explorer);
    auto inner = loopKit.createItemComponent();
    auto* innerRow = dynamic_cast<view::TreeItem_DrumKit*> (inner.get());
    ASSERT_NE (innerRow, nullptr);
    // A row made by hand has no size, and a release outside the row's bounds opens no menu, so it
    // needs bounds before the click.
    innerRow->setBounds (0, 0, 300, 22);
    EXPECT_FALSE (innerRow->isRenameable());
    innerRow->mouseUp (rowEvent (*innerRow, true));
    ASSERT_EQ (menus.size(), 2u);
    EXPECT_EQ (menuTexts (menus[1].menu).joinIntoString ("|"), "0 Drum Kit|-|2 Save Drum Kit (overwrite)|-|9 Show in Explorer");
}

TEST_F (ExplorerFixture, TheStartUpMapEntryTogglesTheStoredMap)
{
    auto* mapRow = dynamic_cast<view::TreeItem_Map*> (row (item ("QuarnSampleMap", "9 Kicks")));
    ASSERT_NE (mapRow, nullptr);
    const auto mapFile = models.content.getChildFile (model::getMapsFolderName()).getChildFile ("9 Kicks.qnmap2");
    EXPECT_EQ (mapRow->getMapPath(), mapFile.getFullPathName());

    // Each round checks the entry and then chooses it. The first choice stores the map, the second
    // finds it ticked and clears it, and the third stores it again, which is why the path is set
    // after the loop.
    for (const auto* expected : { "4 Set as Startup Map", "4 Set as Startup Map [x]", "4 Set as Startup Map" })
    {
        mapRow->mouseUp (rowEvent (*mapRow, true));
        ASSERT_FALSE (menus.empty());
        EXPECT_EQ (menuTexts (menus.back().menu)[2], expected);
        menus.back().onResult (view::TreeItem_Map::setStartupMap);
    }
    EXPECT_EQ (models.settings->mapStartup.getValue().toString(), mapFile.getFullPathName());

    // The description is built from the node and the content types alone, so no row or drag is
    // needed to check it.
    const auto description = view::TreeItem_Map::makeDragDescription (node ("QuarnSampleMap", "9 Kicks"), models.browser->getContentTypes());
    EXPECT_EQ (description["content_type"].toString(), "QuarnSampleMap");
    EXPECT_EQ (description["map_file_path"].toString(), mapFile.getFullPathName());

    // While saving, rows open no menus.
    explorer->beginSave ("DrumKit");
    const auto count = menus.size();
    if (auto* mapsRow = row (item ("QuarnSampleMapRoot", "Quarn Maps")))
        mapsRow->mouseUp (rowEvent (*mapsRow, true));
    EXPECT_EQ (menus.size(), count);
    explorer->endSave();
}

TEST_F (ExplorerFixture, ReinstallingTheBuiltInMapWritesItOnceAndRescans)
{
    auto* maps = dynamic_cast<view::TreeItem_MapRoot*> (row (item ("QuarnSampleMapRoot", "Quarn Maps")));
    ASSERT_NE (maps, nullptr);
    const auto folder = models.content.getChildFile (model::getMapsFolderName());
    const auto before = folder.findChildFiles (juce::File::findFiles, false).size();
    // The result is an error message, empty on success.
    EXPECT_EQ (maps->reinstallBuiltInMap(), "");
    const auto after = folder.findChildFiles (juce::File::findFiles, false).size();
    // The first call adds one file. The second must not add another copy beside it, so the count
    // then stays the same.
    EXPECT_EQ (after, before + 1);
    EXPECT_EQ (maps->reinstallBuiltInMap(), "");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), after);

    // The path lies below the temporary folder but was never created, which leads to the error
    // that points at the settings.
    models.browserSettings->mainContentFolder.setValue (models.folder.getChildFile ("missing").getFullPathName(), nullptr);
    EXPECT_EQ (maps->reinstallBuiltInMap(),
               "Main content folder does not exist.\nPlease ensure this is correctly setup in Browser Settings.");
}

TEST_F (ExplorerFixture, ItemsOfAReloadedTreeShowTheirSamplesAndChannelsWhenOpened)
{
    const auto countShown = [this] (const juce::String& type, const juce::String& name)
    {
        auto* shown = item (type, name);
        // -1 keeps a missing item apart from one that opens with no children, which would give 0.
        if (shown == nullptr)
            return -1;
        shown->setOpen (true);
        return shown->getNumSubItems();
    };

    // The counts from the freshly built tree are the measure for the reloaded one. Each must be
    // above zero, or equal counts would prove nothing.
    const auto builtKit = countShown ("DrumKit", "Kit 10");
    const auto builtLoopKit = countShown ("DrumKit", "Groove Kit");
    const auto builtSequence = countShown ("Sequence", "Fill");
    ASSERT_GT (builtKit, 0);
    ASSERT_GT (builtLoopKit, 0);
    ASSERT_GT (builtSequence, 0);

    ASSERT_TRUE (models.reloadContent());
    // After a reload the children are stored but not yet made into nodes. Opening an item makes
    // them, and the count must match the built tree's.
    ASSERT_TRUE (data::compact_tree::hasDeferredChildren (node ("DrumKit", "Kit 10")));
    EXPECT_EQ (countShown ("DrumKit", "Kit 10"), builtKit);
    EXPECT_TRUE (data::compact_tree::hasDeferredChildren (node ("Sequence", "Fill"))) << "items in folders not opened stay unmade";
    EXPECT_EQ (countShown ("DrumKit", "Groove Kit"), builtLoopKit);
    EXPECT_EQ (countShown ("Sequence", "Fill"), builtSequence);
    EXPECT_FALSE (data::compact_tree::hasDeferredChildren (node ("Sequence", "Fill")));
    // Making the stored children changes the tree, yet it must not mark the content as changed.
    EXPECT_FALSE (models.browser->hasContentChanged()) << "showing what was stored is no edit";

    // The condition is never true, so this simply pumps messages for the full 200 and lets the
    // opened rows appear before the picture.
    quarn_test::pumpUntil ([] { return false; }, 200);
    quarn_test::writePicture (explorer->createComponentSnapshot (explorer->getLocalBounds(), true, 1.0f), "browser-reloaded-items-open");
}
