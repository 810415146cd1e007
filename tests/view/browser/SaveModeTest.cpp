/*
 * Checks the explorer's save mode from beginSave() to its end by cancelling, saving or endSave().
 * While it saves, the explorer leaves its parent for the stage, above a dark background, and shows
 * a name, a type and a path line. The selected folder or item decides where the save goes, and
 * without a valid location confirmSave() does nothing. An existing name leads to a question first,
 * and a failed write leads to a message. The tests look at the content nodes, the files, the undo
 * transaction and the model names to see what a save left behind.
 */
#include "ExplorerFixture.h"
#include "support/FileFaults.h"

#include "view/browser/TreeItem_DrumKit.h"
#include "view/browser/TreeItem_Folder.h"

using browser_test::ExplorerFixture;
using browser_test::rowEvent;

namespace
{
// Moves the explorer from the stage into a holder that is offset by (10, 20). Only with a parent
// other than the stage can a test see that save mode changes the parent and later restores it.
struct SaveModeFixture : public ExplorerFixture
{
    void SetUp() override
    {
        // Has to run first, since the lines below rearrange the stage and the explorer that it
        // prepares.
        ExplorerFixture::SetUp();
        stage.removeChildComponent (explorer.get());
        stage.addAndMakeVisible (holder);
        holder.setBounds (10, 20, 420, 700);
        holder.addAndMakeVisible (*explorer);
        explorer->setBounds (0, 0, 420, 600);
    }

    juce::Component holder;
};
} // namespace

TEST_F (SaveModeFixture, SaveModeLiftsTheExplorerAboveTheEditorAndPutsItBack)
{
    explorer->beginSave ("DrumKit");
    EXPECT_TRUE (explorer->isSaving());
    EXPECT_EQ (explorer->getParentComponent(), &stage);
    // The same place on screen as before: the holder's offset has been added to the explorer's own
    // (0, 0).
    EXPECT_EQ (explorer->getBounds(), juce::Rectangle<int> (10, 20, 420, 600));
    EXPECT_TRUE (stage.getModalBackground().isVisible());
    EXPECT_EQ (explorer->getTitleLabel().getText(), "Save: DrumKit");
    EXPECT_EQ (explorer->getNameEditor().getText(), "NewDrumKit");
    EXPECT_EQ (explorer->getTree().getHeight(), 600 - 4 - 32 - view::ContentExplorerView::saveBarHeight);

    // Nothing selected: the first top-level folder takes the save.
    EXPECT_EQ (explorer->getSaveTargetFolder(), node ("Folder", "User"));
    EXPECT_EQ (explorer->getSavePathLabel().getText(), models.content.getChildFile ("User").getFullPathName() + "/NewDrumKit")
        << "the path as this system writes it";

    // Escape does not end save mode within this call, so messages are pumped until it has ended.
    // The mode is then entered again for the second way to cancel.
    explorer->getNameEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (quarn_test::pumpUntil ([this] { return ! explorer->isSaving(); }, 2000));
    explorer->beginSave ("DrumKit");

    // A click on the dark background cancels.
    auto& background = const_cast<view::PopupModalBackground&> (stage.getModalBackground());
    background.mouseDown (toolkit_test::mouseEvent (background, { 5.0f, 5.0f }));
    EXPECT_FALSE (explorer->isSaving());
    EXPECT_EQ (explorer->getParentComponent(), &holder);
    EXPECT_EQ (explorer->getBounds(), juce::Rectangle<int> (0, 0, 420, 600));
    EXPECT_FALSE (stage.getModalBackground().isVisible());
    EXPECT_FALSE (explorer->getNameEditor().isVisible());
    EXPECT_EQ (explorer->getContentTypeFilter(), "");
}

// A path longer than the line gives up its start: the folder and the name at its end, which
// tell where the save lands, stay in view. Two names then show as two different lines.
TEST_F (SaveModeFixture, ALongSavePathShowsItsEndWithTheFolderAndName)
{
    // Narrowed before save mode starts, so that the path line gets too little room for the whole
    // path.
    holder.setBounds (10, 20, 240, 700);
    explorer->setBounds (0, 0, 240, 600);
    explorer->beginSave ("DrumKit");
    const auto& label = explorer->getSavePathLabel();
    // Types a name, waits until the path line has followed and returns a picture of the line. The
    // wait is needed because the label is not updated within setText(); an earlier snapshot could
    // still show the previous name.
    const auto lineOf = [this, &label] (const juce::String& name)
    {
        explorer->getNameEditor().setText (name, true);
        EXPECT_TRUE (quarn_test::pumpUntil ([&label, name] { return label.getText().endsWith ("/User/" + name); }))
            << "the label keeps the whole path: " << label.getText();
        return const_cast<juce::Label&> (label).createComponentSnapshot (label.getLocalBounds(), false, 1.0f);
    };

    // The two names are equally long and differ only in their last word, so the pictures can
    // differ only if the end of the path is drawn.
    const auto first = lineOf ("Kick Kit One");
    const auto second = lineOf ("Kick Kit Two");
    // Guards the test itself: if the path fitted, the comparison below would pass without any
    // shortening.
    ASSERT_GT (label.getFont().getStringWidthFloat (label.getText()), (float) label.getWidth()) << "the path must not fit";
    EXPECT_TRUE (toolkit_test::differ (first, second)) << "both lines show the same start of the path and neither name";
    quarn_test::writePicture (explorer->createComponentSnapshot (explorer->getLocalBounds(), false, 1.0f), "browser-save-long-path");
    explorer->endSave();
}

TEST_F (SaveModeFixture, SwitchingTheTypeRenamesOnlyTheDefaultName)
{
    struct Case
    {
        const char* typed;
        const char* expected;
    };
    // The default name is replaced only at the start of the text, and what follows it stays:
    // "NewDrumKit2" becomes "NewLoop2". In "My NewDrumKit" it stands further back, so the text
    // counts as the user's own and is kept.
    const Case cases[] = { { "NewDrumKit2", "NewLoop2" }, { "NewDrumKit", "NewLoop" }, { "MyKit", "MyKit" }, { "My NewDrumKit", "My NewDrumKit" } };
    for (const auto& c : cases)
    {
        explorer->beginSave ("DrumKit");
        explorer->getNameEditor().setText (c.typed, true);
        // One click moves the type on from DrumKit to Loop.
        explorer->getTypeChooser().mouseDown (toolkit_test::mouseEvent (explorer->getTypeChooser(), { 2.0f, 5.0f }));
        EXPECT_EQ (explorer->getNameEditor().getText(), c.expected);
        EXPECT_EQ (explorer->getContentTypeFilter(), "Loop");
        EXPECT_EQ (explorer->getTitleLabel().getText(), "Save: Loop");
        explorer->endSave();
    }
}

TEST_F (SaveModeFixture, LocationsInsidePacksOrSharedRootsOrNowhereGiveNoSaveLocation)
{
    explorer->beginSave ("Sequence");
    ASSERT_TRUE (explorer->getSaveTargetFolder().isValid());

    for (auto target : { node ("Loop", "Groove"), node ("Sequence", "Verse"),
                         juce::ValueTree ("FolderSharedContentRoot", { { "name", "Shared" } }), juce::ValueTree() })
    {
        // Starts each round from a valid folder with the button enabled, so the disabled state
        // below has to come from the bad target and not from the round before.
        explorer->setSaveLocation (node ("Folder", "Drums"));
        ASSERT_TRUE (explorer->getSaveButton().isEnabled());
        explorer->setSaveLocation (target);
        EXPECT_FALSE (explorer->getSaveTargetFolder().isValid());
        EXPECT_EQ (explorer->getSaveFolderPath(), "");
        EXPECT_EQ (explorer->getSavePathLabel().getText(), "No save location selected");
        EXPECT_FALSE (explorer->getSaveButton().isEnabled());
        EXPECT_FALSE (explorer->getNameEditor().isEnabled());
        // Called directly, past the disabled button: the save must still be refused, and the mode
        // stays open so another folder can be chosen.
        explorer->confirmSave();
        EXPECT_TRUE (explorer->isSaving());
    }
    explorer->endSave();
}

TEST_F (SaveModeFixture, SelectingAKitOfTheSavedTypeTakesItsNameAndFolder)
{
    explorer->beginSave ("DrumKit");
    auto* kitItem = item ("DrumKit", "Kit 2");
    ASSERT_NE (kitItem, nullptr);
    kitItem->setSelected (true, true);
    EXPECT_EQ (explorer->getNameEditor().getText(), "Kit 2");
    // The kit is not a folder, so the save goes to the folder that contains it, and saving under
    // the name just taken would replace this kit.
    EXPECT_EQ (explorer->getSaveTargetFolder(), node ("Folder", "Drums"));
    EXPECT_EQ (models.browser->selectedContent.size(), 1u);
    explorer->endSave();
}

TEST_F (SaveModeFixture, OverwritingAsksAndLeavesOneNodeAndThePadOutputsSurviveTheReload)
{
    // Gives the pads the outputs 0 to 3 in turn. Saving loads the saved kit back into the pads,
    // and a reload that dropped the outputs would show on every pad whose value is not 0.
    for (int i = 0; i < 16; ++i)
    {
        models.pad (i).audioOutputChannel.setValue (i % 4, nullptr);
    }

    explorer->beginSave ("DrumKit");
    item ("Folder", "Drums")->setSelected (true, true);
    explorer->getNameEditor().setText ("Kit 2", true);
    explorer->confirmSave();

    // The name exists: a question, and "No" leaves everything as it was.
    ASSERT_TRUE (stage.dialog().isVisible());
    EXPECT_EQ (stage.dialog().getMessageLabel().getText(), "Do you want to overwrite the existing DrumKit:\nKit 2");
    // Button 1 is "No" and button 0 is "Yes". After "No" the explorer is still saving, so the user
    // can change the name.
    stage.dialog().pressButton (1);
    EXPECT_TRUE (explorer->isSaving());

    // A folder of the same name must survive the overwrite of the kit.
    node ("Folder", "Drums").appendChild (juce::ValueTree ("Folder", { { "name", "Kit 2" } }), nullptr);
    // The question is asked anew; the earlier "No" is not remembered.
    explorer->confirmSave();
    stage.dialog().pressButton (0);
    EXPECT_FALSE (explorer->isSaving());
    EXPECT_EQ (lastTransaction(), "Save Drum kit");

    // Counted by type, because both nodes have the same name. Two kits would mean the old node was
    // left beside the new one, and no folder would mean the old node was removed by name alone.
    int kits = 0, folders = 0;
    for (const auto& child : node ("Folder", "Drums"))
    {
        if (child["name"].toString() == "Kit 2")
        {
            kits += child.hasType ("DrumKit") ? 1 : 0;
            folders += child.hasType ("Folder") ? 1 : 0;
        }
    }
    EXPECT_EQ (kits, 1);
    EXPECT_EQ (folders, 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (static_cast<int> (models.pad (i).audioOutputChannel.getValue()), i % 4) << i;
    EXPECT_EQ (models.kit->name.getValue().toString(), "Kit 2");
}

TEST_F (SaveModeFixture, SavingANewSequenceAndLoopInsertsTheirNodes)
{
    explorer->beginSave ("Sequence");
    // Selecting the folder sets the target, so it has to come after beginSave(). The name is new
    // there, so confirmSave() saves at once without a question.
    item ("Folder", "Beats")->setSelected (true, true);
    explorer->getNameEditor().setText ("Break", true);
    explorer->confirmSave();
    EXPECT_FALSE (explorer->isSaving());
    EXPECT_EQ (lastTransaction(), "Save Sequence");
    EXPECT_TRUE (node ("Sequence", "Break").isValid());
    EXPECT_EQ (node ("Sequence", "Break").getParent(), node ("Folder", "Beats"));

    explorer->beginSave ("Loop");
    item ("Folder", "Beats")->setSelected (true, true);
    explorer->getNameEditor().setText ("Second", true);
    explorer->confirmSave();
    EXPECT_EQ (lastTransaction(), "Save Loop");
    EXPECT_TRUE (node ("Loop", "Second").isValid());
    EXPECT_TRUE (models.content.getChildFile ("User/Beats/Second.flx").existsAsFile());
}

TEST_F (SaveModeFixture, ASaveRequestWithoutATreeStillShowsTheTitleAndName)
{
    // State 5 is the one in which the loading view says "Loading...", so there is no tree to take
    // a folder from. The request must still open save mode, with the path line saying that no
    // location is selected.
    models.browser->contentState.setValue (5, nullptr);
    juce::String type ("Loop");
    models.browser->saveContentRequested.call (type, nullptr);
    EXPECT_TRUE (explorer->isSaving());
    EXPECT_EQ (explorer->getTitleLabel().getText(), "Save: Loop");
    EXPECT_EQ (explorer->getNameEditor().getText(), "NewLoop");
    EXPECT_EQ (explorer->getSavePathLabel().getText(), "No save location selected");

    // A second request during a save is ignored: the title stays with the first type, and what the
    // user has entered so far is not replaced.
    juce::String other ("DrumKit");
    models.browser->saveContentRequested.call (other, nullptr);
    EXPECT_EQ (explorer->getTitleLabel().getText(), "Save: Loop");
    explorer->endSave();
    EXPECT_FALSE (explorer->isSaving());
}

TEST_F (SaveModeFixture, ASaveThatFailsShowsTheFileAndWhyAndKeepsTheNames)
{
    // A successful save gives the kit the name it was saved under. Starting from "Before" shows
    // whether a failed save has already renamed the kit or the clip.
    models.kit->name.setValue ("Before", nullptr);
    models.clip->name.setValue ("Before", nullptr);
    const auto folder = models.content.getChildFile ("User/Drums");
    // Makes just this folder read-only, not its contents, so that creating a new file in it fails.
    ASSERT_TRUE (folder.setReadOnly (true, false));

    struct Case
    {
        const char* type;
        const char* fileName;
    };
    for (const auto& c : { Case { "DrumKit", "Renamed.qdkp" }, Case { "Loop", "Renamed.flx" }, Case { "Sequence", "Renamed.qnd" } })
    {
        SCOPED_TRACE (c.type);
        explorer->beginSave (c.type);
        item ("Folder", "Drums")->setSelected (true, true);
        explorer->getNameEditor().setText ("Renamed", true);
        {
            const quarn_test::ScopedFilePermissionsApply permissionsApply;
            explorer->confirmSave();
        }

        ASSERT_TRUE (stage.dialog().isVisible());
        // The message must give the full path, with the extension that belongs to the type: .qdkp
        // for a kit, .flx for a loop, .qnd for a sequence.
        EXPECT_TRUE (stage.dialog().getMessageLabel().getText().contains (folder.getChildFile (c.fileName).getFullPathName()))
            << stage.dialog().getMessageLabel().getText();
        stage.dialog().pressButton (0);
        EXPECT_EQ (models.kit->name.getValue().toString(), "Before");
        EXPECT_EQ (models.clip->name.getValue().toString(), "Before");
    }
    // Makes the folder writable again, as a read-only folder would get in the way when the test
    // content is deleted.
    folder.setReadOnly (false, false);
}
