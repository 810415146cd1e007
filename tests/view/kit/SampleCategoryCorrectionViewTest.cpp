// The category correction dialog: what it starts with, when Save may be pressed, and what Save does.
#include "KitTestFixtures.h"

#include "model/map/MapFixtures.h"
#include "view/kit/SampleCategoryCorrectionView.h"
#include "view/toolkit/ConfirmationDialog.h"

#include <gtest/gtest.h>

namespace
{
// Drives a category correction dialog with simulated presses and reads the results back from the
// model. The fixture fills pad 2 and an open map of 30 records before it builds the dialog, so
// each test starts with the dialog already bound to a finished pad. Tests then choose a category,
// press Save or Cancel, and look at the pad, the undo name and the panel flag. That flag is
// shared: the dialog is constructed with it and isOpen reads it, so closing shows up as a model
// value and not as a change of the component. Tests that pass this library id expect Save to
// change a record of the open map as well.
constexpr const char* dialogTestLibrary = "0123456789abcdef0123456789abcdef";

struct CorrectionDialogFixture
{
    explicit CorrectionDialogFixture (const juce::String& category, const juce::String& library = "EXTERNAL")
    {
        // The pointer kept is the one addChildGroup returns; the fixture never deletes the map
        // itself.
        map = root.application->addChildGroup (quarn_test::makeOpenMap (quarn_test::makeLibraryData (30)), nullptr);
        auto& pad = root.pad (2);
        pad.samplePath.setValue ("/samples/Kick 01.wav", nullptr);
        pad.libraryUuid.setValue (library, nullptr);
        pad.sampleIndex.setValue (5, nullptr);
        pad.sampleColour.setValue ("ff3366cc", nullptr);
        pad.sampleCategory.setValue (category, nullptr);
        root.application->showSampleCategoryCorrectionPanel.setValue (true, nullptr);
        dialog = std::make_unique<view::SampleCategoryCorrectionView> (root.application->showSampleCategoryCorrectionPanel, pad,
                                                                        root.undo());
        stage.addAndMakeVisible (*dialog);
    }

    // The dialog was built on values of root and sits on stage, so it must go before both. Being
    // declared last gives the same order; the explicit reset keeps it if members are moved.
    ~CorrectionDialogFixture() { dialog.reset(); }

    void press (view::Button& button)
    {
        // The handlers are called directly, without the message loop, so the effect of a press can
        // be checked on the next line. Both events use the button's own centre, because a release
        // outside a button need not count as a press.
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        button.mouseDown (kit_test::mouseEvent (button, kit_test::left, centre));
        button.mouseUp (kit_test::mouseEvent (button, kit_test::left, centre));
    }

    /** Presses the button of a category id. */
    void choose (int categoryId)
    {
        const auto& ids = view::SampleCategoryCorrectionView::getButtonCategoryIds();
        // Buttons are addressed by position, not by category id, hence the search. An id that is
        // not in the list would give the position one past the end, so callers must pass a listed
        // id.
        const auto position = (int) (std::find (ids.begin(), ids.end(), categoryId) - ids.begin());
        press (dialog->getCategoryButton (position));
    }

    std::vector<bool> buttonStates() const
    {
        std::vector<bool> states;
        // The count of 14 is fixed here and in the start state test; both loops must change if a
        // button is added.
        for (int i = 0; i < 14; ++i)
            states.push_back (dialog->getCategoryButton (i).getToggleState());
        return states;
    }

    bool isOpen() const { return (bool) root.application->showSampleCategoryCorrectionPanel.getValue(); }

    kit_test::KitRoot root;
    kit_test::Stage stage;
    model::Map* map = nullptr;
    std::unique_ptr<view::SampleCategoryCorrectionView> dialog;
};
} // namespace

TEST (SampleCategoryCorrection, StartStatesAndSaveEnablement)
{
    struct Case
    {
        const char* category;
        // Position of the button lit at the start. With -1 the comparison i == onButton is false
        // for all 14 buttons, so none may be lit.
        int onButton;
        const char* current;
        const char* chosen;
    };
    // The shown text can be shorter than the stored one: cymbal_crash appears as crash. A category
    // without a button, such as woodblock, starts out just like NONE.
    const Case cases[] = {
        { "snare", 1, "snare", "snare" },
        { "cymbal_crash", 11, "crash", "crash" },
        { "NONE", -1, "", "-----" },
        { "woodblock", -1, "", "-----" },
    };

    for (const auto& c : cases)
    {
        CorrectionDialogFixture f (c.category);
        auto& dialog = *f.dialog;
        EXPECT_EQ (dialog.getBounds().getWidth(), 600);
        EXPECT_EQ (dialog.getHeight(), 400);
        EXPECT_EQ (dialog.getNameLabel().getText(), "Kick 01");
        EXPECT_EQ (dialog.getNewCategoryLabel().getText(), c.chosen) << c.category;

        for (int i = 0; i < 14; ++i)
            EXPECT_EQ (dialog.getCategoryButton (i).getToggleState(), i == c.onButton) << c.category << " " << i;
        EXPECT_FALSE (dialog.getSaveButton().isEnabled()) << c.category;

        f.choose (0);
        EXPECT_EQ (dialog.getNewCategoryLabel().getText(), "kick");
        EXPECT_TRUE (dialog.getSaveButton().isEnabled()) << c.category << ": kick differs from what it had";

        // Save depends on the difference from the stored category, not on whether a button was
        // pressed, so returning to the original one disables it again. Cases without a button have
        // nothing to return to and end on kick.
        if (c.onButton >= 0)
        {
            f.choose (view::SampleCategoryCorrectionView::getButtonCategoryIds()[(size_t) c.onButton]);
            EXPECT_FALSE (dialog.getSaveButton().isEnabled()) << c.category << ": back to its own category";
        }

        // Whichever path was taken, one button is lit: kick for the -1 cases, the original one for
        // the others. A count of 2 would mean that choosing a category left the previous button
        // on.
        const auto states = f.buttonStates();
        EXPECT_EQ (std::count (states.begin(), states.end(), true), 1) << c.category;
    }
}

TEST (SampleCategoryCorrection, TheNameComesFromTheKindOfLocation)
{
    struct Case { const char* path; const char* name; };
    // An absolute path, Windows style included, gives the file name without its extension, while a
    // relative path gives an empty name. For PACK the name comes from the entry after the last
    // bar. For URL it comes from the fourth field, and the file type that follows is left out.
    for (const auto& c : { Case { "/samples/Kick 01.wav", "Kick 01" }, Case { "samples/Kick 01.wav", "" }, Case { "", "" },
                           Case { "C:\\Drums\\Snare 2.flac", "Snare 2" },
                           Case { "PACK|/p/Funk.qdkp|Kits/Tight Snare.wav", "Tight Snare" },
                           Case { "URL|https://x.example|/l/Cloud|Kits/Deep Tom|ogg", "Deep Tom" } })
        EXPECT_EQ (view::SampleCategoryCorrectionView::getSampleName (c.path), c.name) << c.path;
}

TEST (SampleCategoryCorrection, SaveWritesOneStepAndCloses)
{
    CorrectionDialogFixture f ("snare");
    f.choose (7);
    f.press (f.dialog->getSaveButton());

    EXPECT_EQ (f.root.pad (2).sampleCategory.getValue().toString(), "cymbal_ride");
    EXPECT_EQ (f.root.lastUndoName(), "Update sample category");
    EXPECT_FALSE (f.isOpen());
}

TEST (SampleCategoryCorrection, SaveForASampleOfTheOpenMapRecoloursThePad)
{
    CorrectionDialogFixture f ("hihat_closed", dialogTestLibrary);
    // The dialog was built while the index was still 5, so this passes only if Save works with the
    // pad's current index.
    f.root.pad (2).sampleIndex.setValue (3, nullptr);
    f.choose (0);
    f.press (f.dialog->getSaveButton());

    EXPECT_EQ (f.map->getLibraryElement()->getLibraryData()->records[3].category, "kick");
    // The pad starts with ff3366cc; after Save its colour must be the hex text of the map's colour
    // for record 3.
    EXPECT_EQ (f.root.pad (2).sampleColour.getValue().toString(), juce::String::toHexString ((juce::int64) f.map->getPointColour (3)));
    EXPECT_FALSE (f.isOpen());
}

TEST (SampleCategoryCorrection, ARefusedChangeIsShownAndTheDialogStays)
{
    struct Host final : public juce::Component, public view::ConfirmationDialogOwner
    {
        Host() { attachTo (this); }
    };

    CorrectionDialogFixture f ("hihat_closed", dialogTestLibrary);
    Host host;
    host.setBounds (0, 0, 800, 600);
    // Adding the dialog here takes it off the stage, so the host that owns the confirmation dialog
    // becomes its parent.
    host.addAndMakeVisible (*f.dialog);
    f.root.pad (2).sampleIndex.setValue (3, nullptr);
    // This stage makes the map refuse the change; the same steps succeed in the previous test
    // without it.
    f.map->getLibraryElement()->getLibraryDataForEditing()->setAnalysisStage (2);

    f.choose (0);
    f.press (f.dialog->getSaveButton());

    EXPECT_EQ (f.root.pad (2).sampleCategory.getValue().toString(), "hihat_closed");
    EXPECT_TRUE (f.isOpen());
    EXPECT_TRUE (host.getDialog().isVisible());
    EXPECT_TRUE (host.getDialog().getMessageLabel().getText().contains ("Analysis hasn't completed yet."));
    // The host is declared after the fixture and is destroyed before it, so the dialog is removed
    // while its parent still exists.
    f.dialog.reset();
}

TEST (SampleCategoryCorrection, CancelClosesWithoutWriting)
{
    CorrectionDialogFixture f ("snare");
    // A different category is chosen first, so that Cancel has a pending change to drop.
    f.choose (3);
    f.press (f.dialog->getCancelButton());
    EXPECT_FALSE (f.isOpen());
    EXPECT_EQ (f.root.pad (2).sampleCategory.getValue().toString(), "snare");
}
