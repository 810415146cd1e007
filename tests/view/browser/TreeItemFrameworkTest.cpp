/*
 * Checks how explorer rows are filtered, named, built, renamed and painted. The fixture offers
 * three linked views of one entry: the tree node that holds the data, the item that shows it, and
 * the row component that takes the mouse. A changed filter or a finished rename may replace items
 * and rows, so the tests look them up again afterwards instead of keeping old pointers. Renames
 * also reach the disk, and their outcome is read after messages have been pumped.
 */
#include "ExplorerFixture.h"

#include "view/browser/RenameableTreeItemLabel.h"

using browser_test::ExplorerFixture;
using browser_test::rowEvent;

TEST (TreeItemTypes, HiddenAndFilteredTypes)
{
    struct Case
    {
        const char* type;
        const char* filter;
        bool hidden;
    };
    // An empty filter lets ordinary content through but still hides the internal types. Folders
    // and maps pass under a filter for another type. Types are compared whole and not by prefix:
    // SequenceChannel is hidden under "Sequence", and FolderAdditional is hidden although Folder
    // is not.
    const Case cases[] = {
        { "Folder", "", false },          { "Folder", "Sequence", false },     { "QuarnSampleMap", "DrumKit", false },
        { "Sequence", "Sequence", false }, { "SequenceChannel", "Sequence", true }, { "Loop", "Sequence", true },
        { "DrumKit", "Sequence", true },  { "Sample", "DrumKit", true },       { "DrumKit", "", false },
        { "metadata", "", true },         { "FolderAdditional", "", true },    { "FolderSharedContentRoot", "", true },
        { "ADSRRoot", "", true },         { "ADSRPack", "Loop", true },        { "FolderSharedContent", "", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (view::ExplorerTreeViewItemBase::isHiddenType (c.type, c.filter), c.hidden) << c.type << " / " << c.filter;
}

TEST_F (ExplorerFixture, UniqueNamesJoinTypeAndNameWithUnderscores)
{
    struct Case
    {
        juce::ValueTree node;
        const char* expected;
    };
    // Spaces turn into underscores, so "My Kits" gives Folder_My_Kits. A missing name and an empty
    // one both give the bare type, without a trailing underscore. JUCE uses these names to find
    // items again when it restores which ones were open.
    const Case cases[] = {
        { juce::ValueTree ("Folder", { { "name", "My Kits" } }), "Folder_My_Kits" },
        { juce::ValueTree ("DrumKit", { { "name", "Kit" } }), "DrumKit_Kit" },
        { juce::ValueTree ("PacksInstalledRoot"), "PacksInstalledRoot" },
        { juce::ValueTree ("Folder", { { "name", "" } }), "Folder" },
    };
    for (auto c : cases)
    {
        view::ExplorerTreeViewItemBase shown (c.node, *explorer);
        EXPECT_EQ (shown.getUniqueName(), c.expected);
    }
}

TEST_F (ExplorerFixture, SubItemsAreBuiltLazilyAndOnlyForTypesWithARow)
{
    auto* user = item ("Folder", "User");
    ASSERT_NE (user, nullptr);
    // An unopened item has to say that it may have children, or the tree would offer no way to
    // open it while its count is still 0.
    EXPECT_TRUE (user->mightContainSubItems());
    EXPECT_EQ (user->getNumSubItems(), 0);

    user->setOpen (true);
    EXPECT_EQ (user->getNumSubItems(), 3); // Beats, Drums, Unsorted

    // Closing drops the sub-items, so pointers to them must not be kept past this point.
    user->setOpen (false);
    EXPECT_EQ (user->getNumSubItems(), 0);

    // A child added to a closed item's node shows at once; one without a row type never does.
    auto userNode = node ("Folder", "User");
    // The count goes from 0 to 4 and not to 1: the three existing children are built together with
    // the new one.
    userNode.appendChild (juce::ValueTree ("Folder", { { "name", "Zed" } }), nullptr);
    EXPECT_EQ (user->getNumSubItems(), 4);
    // Two ways to get no row: a type that has no item class, and a known type that is hidden.
    userNode.appendChild (juce::ValueTree ("NoSuchType", { { "name", "X" } }), nullptr);
    userNode.appendChild (juce::ValueTree ("metadata", { { "name", "M" } }), nullptr);
    EXPECT_EQ (user->getNumSubItems(), 4);
}

TEST_F (ExplorerFixture, TheFilterHidesOtherContentButKeepsFoldersAndOpenness)
{
    auto* drums = item ("Folder", "Drums");
    ASSERT_NE (drums, nullptr);
    // The kits have no items until their folder is open, so the lookup below depends on this.
    drums->setOpen (true);
    EXPECT_NE (browser_test::findItem (*explorer, node ("DrumKit", "Kit 2")), nullptr);

    explorer->setContentTypeFilter ("Sequence");
    EXPECT_EQ (browser_test::findItem (*explorer, node ("DrumKit", "Kit 2")), nullptr);
    ASSERT_NE (browser_test::findItem (*explorer, node ("Folder", "Drums")), nullptr);
    EXPECT_TRUE (browser_test::findItem (*explorer, node ("Folder", "Drums"))->isOpen());

    // Setting the same filter again must not close what the user has opened.
    explorer->setContentTypeFilter ("Sequence");
    EXPECT_TRUE (browser_test::findItem (*explorer, node ("Folder", "Drums"))->isOpen());

    explorer->setContentTypeFilter ("DrumKit");
    ASSERT_NE (browser_test::findItem (*explorer, node ("DrumKit", "Kit 2")), nullptr);
    browser_test::findItem (*explorer, node ("DrumKit", "Kit 2"))->setOpen (true);
    // Under its own filter a kit is a leaf, because its samples are hidden by the "DrumKit"
    // filter.
    EXPECT_EQ (browser_test::findItem (*explorer, node ("DrumKit", "Kit 2"))->getNumSubItems(), 0);

    explorer->setContentTypeFilter ({});
    EXPECT_NE (browser_test::findItem (*explorer, node ("DrumKit", "Kit 2")), nullptr);
}

TEST_F (ExplorerFixture, ASlowSecondClickOnTheNameStartsRenamingAndADoubleClickCancelsIt)
{
    auto* shown = item ("Folder", "Drums");
    auto* drums = row (shown);
    ASSERT_NE (drums, nullptr);

    // The click that selects never arms.
    drums->mouseDown (rowEvent (*drums, false));
    drums->mouseUp (rowEvent (*drums, false));
    EXPECT_TRUE (shown->isSelected());
    EXPECT_FALSE (drums->isRenameArmed());

    // The item is already selected when this click begins, which is what arms the rename.
    drums->mouseDown (rowEvent (*drums, false));
    drums->mouseUp (rowEvent (*drums, false));
    EXPECT_TRUE (drums->isRenameArmed());
    // Fired by hand, so the test need not wait for the delay that tells a slow second click from a
    // double click.
    drums->fireRenameTimer();
    EXPECT_TRUE (drums->getLabel().isBeingEdited());
    // True discards the text, so the name is unchanged for the next part.
    drums->getLabel().getInnerLabel().hideEditor (true);

    drums->mouseDown (rowEvent (*drums, false));
    drums->mouseUp (rowEvent (*drums, false));
    EXPECT_TRUE (drums->isRenameArmed());
    drums->mouseDoubleClick (rowEvent (*drums, false, 2));
    EXPECT_FALSE (drums->isRenameArmed());
    // Even a timer that fires late must not open the editor once the double click has disarmed it.
    drums->fireRenameTimer();
    EXPECT_FALSE (drums->getLabel().isBeingEdited());

    // A click outside the name does not arm either.
    drums->mouseDown (rowEvent (*drums, false, 1, { 5.0f, 10.0f }));
    drums->mouseUp (rowEvent (*drums, false, 1, { 5.0f, 10.0f }));
    EXPECT_FALSE (drums->isRenameArmed());
}

TEST_F (ExplorerFixture, RenamingTypesOnlyFortyFileSafeCharactersAndCommitsThroughTheModel)
{
    auto* drums = row (item ("Folder", "Drums"));
    ASSERT_NE (drums, nullptr);
    drums->startRename();
    auto* editor = drums->getLabel().getInnerLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    editor->setText ({});
    // Text put in at the caret passes the editor's input filter, which setText goes around. The
    // characters / : . < > are dropped while the space and the digit stay.
    editor->insertTextAtCaret ("Per/cus:sion.s <1>");
    EXPECT_EQ (editor->getText(), "Percussions 1");
    editor->setText ({});
    editor->insertTextAtCaret (juce::String::repeatedString ("a", 45));
    EXPECT_EQ (editor->getText().length(), view::RenameableTreeItemLabel::maxNameLength);

    editor->setText ("Percussion");
    // False keeps the text and so commits the rename. The model carries it out later, hence the
    // wait for the renamed node.
    drums->getLabel().getInnerLabel().hideEditor (false);
    EXPECT_TRUE (quarn_test::pumpUntil ([this] { return node ("Folder", "Percussion").isValid(); }));
    EXPECT_TRUE (models.content.getChildFile ("User/Percussion").isDirectory());
    auto* renamed = row (item ("Folder", "Percussion"));
    ASSERT_NE (renamed, nullptr);
    EXPECT_EQ (renamed->getLabel().getText(), "Percussion");
}

TEST_F (ExplorerFixture, ARefusedRenameRestoresTheName)
{
    auto* drums = row (item ("Folder", "Drums"));
    ASSERT_NE (drums, nullptr);
    // Moved on the disk without telling the model, so the rename finds no folder to work on and is
    // refused.
    models.content.getChildFile ("User/Drums").moveFileTo (models.content.getChildFile ("User/Gone"));

    drums->startRename();
    drums->getLabel().getInnerLabel().getCurrentTextEditor()->setText ("Renamed");
    drums->getLabel().getInnerLabel().hideEditor (false);
    // The label shows the typed text at first; the old name comes back once messages have run.
    EXPECT_EQ (drums->getLabel().getText(), "Renamed");
    // Turns null if the row is deleted while messages are pumped, so the test stops there instead
    // of using a dangling pointer.
    juce::Component::SafePointer<juce::Component> alive (drums);
    quarn_test::pumpMessages (50);
    ASSERT_NE (alive.getComponent(), nullptr);
    EXPECT_EQ (drums->getLabel().getText(), "Drums");
    EXPECT_TRUE (node ("Folder", "Drums").isValid());
}

TEST_F (ExplorerFixture, RowsPaintTheirHoverAndSelectionTintAcrossTheIndent)
{
    auto* shown = item ("Folder", "Drums");
    auto* drums = row (shown);
    ASSERT_NE (drums, nullptr);
    // Starts fully transparent, so any alpha found later was painted by the item.
    juce::Image image (juce::Image::ARGB, 200, 22, true);
    {
        juce::Graphics g (image);
        shown->paintItem (g, 200, 22);
    }
    EXPECT_EQ (image.getPixelAt (10, 5).getAlpha(), 0);

    drums->mouseEnter (rowEvent (*drums, false));
    EXPECT_TRUE (shown->isHovered());
    // Without clearing, the tint would be blended over what an earlier paint left behind.
    image.clear (image.getBounds());
    {
        juce::Graphics g (image);
        shown->paintItem (g, 200, 22);
    }
    // 0x1a is 26 of 255, about a tenth. The pixel at x = 10 is near the left edge, which the tint
    // has to reach as well.
    EXPECT_EQ (image.getPixelAt (10, 5).getAlpha(), 0x1a);

    drums->mouseExit (rowEvent (*drums, false));
    EXPECT_FALSE (shown->isHovered());
}
