// The drum and map sample details panels on a live kit: titles, selection, mute, solo, lock,
// strip colours and the buttons the base shows.
#include "SampleDetailsFixtures.h"
#include "data/UndoManager.h"
#include "model/ResourcePath.h"
#include "model/map/Map.h"
#include "model/map/MapFixtures.h"
#include "support/TestHelpers.h"
#include "view/kit/DrumSampleDetailsView.h"
#include "view/kit/QuarnMapSampleDetailsView.h"

#include <gtest/gtest.h>

namespace
{
// Fixture with a drum details panel in the shape of a wide, low strip, 1400 by 60, bound to a live
// kit. Tests write to the kit or press the panel's buttons and then read the other side.
struct DrumDetails : public ::testing::Test
{
    DrumDetails()
    {
        panel = std::make_unique<view::DrumSampleDetailsView> (*root.kit, *root.application, root.undo());
        stage.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 1400, 60);
    }

    // The panel refers to the root and sits on the stage, so it has to go before either of them.
    ~DrumDetails() override { panel.reset(); }

    kit_test::KitRoot root;
    kit_test::Stage stage;
    std::unique_ptr<view::DrumSampleDetailsView> panel;
};
} // namespace

// The pad number in the title counts from 1, and the note is the root note plus the zero-based pad
// index, with the octave being the note divided by 12, minus 2. Root 36 and pad 12 give note 48,
// and 48 / 12 - 2 = 2, hence C2; root 0 gives C-2. Several pads share a general title, and an
// empty selection or slot 64 gives none.
TEST_F (DrumDetails, TitleNamesThePadAndItsNoteAndFollowsTheRootNote)
{
    struct Case
    {
        std::vector<int> pads;
        int rootNote;
        const char* title;
    };
    const std::vector<Case> cases {
        { { 0 }, 36, "DRUM PAD: 1 [C1]" },   { { 1 }, 36, "DRUM PAD: 2 [C#1]" }, { { 12 }, 36, "DRUM PAD: 13 [C2]" },
        { { 0 }, 60, "DRUM PAD: 1 [C3]" },   { { 0 }, 0, "DRUM PAD: 1 [C-2]" },  { { 3, 5 }, 36, "MULTIPLE DRUMS" },
        { {}, 36, "" },                      { { 64 }, 36, "" },
    };
    for (const auto& c : cases)
    {
        root.kit->midiRootNote.setValue (c.rootNote, nullptr);
        juce::Array<juce::var> list;
        for (auto p : c.pads)
            list.add (p);
        root.kit->selectedDrums.setValue (list, nullptr);
        EXPECT_EQ (panel->getTitleText(), juce::String (c.title)) << c.title;
    }

    // Here the selection stays and only the root note changes, so the title must listen to the
    // note itself and not just to the selection: 48 / 12 - 2 = 2.
    root.select ({ 0 });
    root.kit->midiRootNote.setValue (48, nullptr);
    EXPECT_EQ (panel->getTitleText(), "DRUM PAD: 1 [C2]");
}

// Once slot 64 is in the selection this panel treats it as empty, even if a real pad is selected
// with it. Selecting pad 2 alone afterwards has to enable the panel again.
TEST_F (DrumDetails, TheMapSelectPadLeavesThePanelEmptyAndDisabled)
{
    for (auto selection : { std::vector<int> { 64 }, std::vector<int> { 64, 2 } })
    {
        juce::Array<juce::var> list;
        for (auto p : selection)
            list.add (p);
        root.kit->selectedDrums.setValue (list, nullptr);
        EXPECT_TRUE (panel->getSelectedSamples().empty());
        EXPECT_FALSE (panel->isEnabled());
        EXPECT_FALSE (panel->getMuteButton().isVisible());
        EXPECT_FALSE (panel->getSoloButton().isVisible());
        EXPECT_EQ (panel->getDrumControls().getMode(), 0);
    }
    root.select ({ 2 });
    EXPECT_TRUE (panel->isEnabled());
}

// The button shows on when more than half of the selected pads are muted: two of three here, one
// of three at the end. Pressing it gives all selected pads the same value, whatever each had
// before.
TEST_F (DrumDetails, MuteFollowsTheMajorityAndWritesAllSelectedPadsAsOneStep)
{
    root.pad (1).mute.setValue (true, nullptr);
    root.pad (2).mute.setValue (true, nullptr);
    root.select ({ 1, 2, 3 });
    EXPECT_TRUE (panel->getMuteButton().getToggleState());

    panel->getMuteButton().setToggleState (false, true, true);
    EXPECT_EQ (root.lastUndoName(), "Unmute drum");
    for (int pad : { 1, 2, 3 })
        EXPECT_FALSE ((bool) root.pad (pad).mute.getValue());

    // One undo restores the mutes of pads 1 and 2. The last check depends on it, since pad 1 must
    // be the one muted pad among 1, 3 and 4.
    root.undo().undo();
    EXPECT_TRUE ((bool) root.pad (1).mute.getValue());
    EXPECT_TRUE ((bool) root.pad (2).mute.getValue());

    root.select ({ 1, 3, 4 });
    EXPECT_FALSE (panel->getMuteButton().getToggleState()) << "one of three is not more than half";
}

// Solo is stored on each sample as one of three values: 0 when nothing is soloed, 1 on the soloed
// pads and 2 on the others. Changing it therefore writes the whole kit, slot 64 included, and
// clearing must set each of them back to 0. The undo name is plural or singular according to the
// number of selected pads.
TEST_F (DrumDetails, SoloingTwoPadsSilencesEveryOtherSampleTheMapSelectPadIncluded)
{
    root.select ({ 3, 7 });
    panel->getSoloButton().setToggleState (true, true, true);
    EXPECT_EQ (root.lastUndoName(), "Solo Drums");
    for (int pad = 0; pad < model::DrumKit::numPads; ++pad)
        EXPECT_EQ ((int) root.pad (pad).soloState.getValue(), pad == 3 || pad == 7 ? 1 : 2) << pad;

    panel->getSoloButton().setToggleState (false, true, true);
    EXPECT_EQ (root.lastUndoName(), "Clear Solo");
    for (int pad = 0; pad < model::DrumKit::numPads; ++pad)
        EXPECT_EQ ((int) root.pad (pad).soloState.getValue(), 0) << pad;

    root.select ({ 5 });
    panel->getSoloButton().setToggleState (true, true, true);
    EXPECT_EQ (root.lastUndoName(), "Solo Drum");
    EXPECT_TRUE (panel->getSoloButton().getToggleState());
}

// The undo name uses the zero-based index, so the pad titled 1 appears there as Drum 0.
TEST_F (DrumDetails, LockingNamesTheZeroBasedPadAndCoversSeveralPadsInOneStep)
{
    root.select ({ 0 });
    panel->getLockButton().setToggleState (true, true, true);
    EXPECT_EQ (root.lastUndoName(), "Lock/Unlock Drum 0");
    EXPECT_TRUE ((bool) root.pad (0).isLockedFromRandom.getValue());
    // Selecting another pad and coming back forces the button to take its state from the model. A
    // state kept only in the button would not pass.
    root.select ({ 1 });
    root.select ({ 0 });
    EXPECT_TRUE (panel->getLockButton().getToggleState()) << "the pad's value drives the button";

    root.select ({ 4, 5, 6 });
    panel->setLocked (true);
    EXPECT_EQ (root.lastUndoName(), "Lock/Unlock multiple drums");
    for (int pad : { 4, 5, 6 })
        EXPECT_TRUE ((bool) root.pad (pad).isLockedFromRandom.getValue());
    // A single undo has to unlock all three pads, which shows that they were written in one
    // transaction.
    root.undo().undo();
    for (int pad : { 4, 5, 6 })
        EXPECT_FALSE ((bool) root.pad (pad).isLockedFromRandom.getValue());
}

// Layouts 3, 4 and 5 show the two buttons; 0, 1, 2 and 6 hide them. A matching layout is not
// enough by itself: with nothing selected the lock stays hidden.
TEST_F (DrumDetails, LockAndFindNewDrumAppearOnlyWithTheSixtyFourPadLayouts)
{
    root.select ({ 2 });
    for (int layout = 0; layout <= 6; ++layout)
    {
        root.kit->activeDrumLayout.setValue (layout, nullptr);
        const auto expected = layout >= 3 && layout <= 5;
        EXPECT_EQ (panel->getLockButton().isShown(), expected) << layout;
        EXPECT_EQ (panel->getRandomizeButton().isShown(), expected) << layout;
    }
    root.kit->activeDrumLayout.setValue (4, nullptr);
    root.select ({});
    EXPECT_FALSE (panel->getLockButton().isShown());
}

// The pad has a sample, so the missing map is what stops the randomising. It has to stop before a
// transaction is opened, or an empty undo step would remain.
TEST_F (DrumDetails, RandomisingWithoutAnOpenMapChangesNothing)
{
    details_test::fakeLoad (root.pad (2), "/nowhere/kick.wav");
    root.select ({ 2 });
    const auto before = root.undo().getNumTransactions();
    panel->randomizeSelected();
    EXPECT_EQ (root.undo().getNumTransactions(), before);
}

// With one pad selected the strip takes the pad's colour and follows later changes to it, but only
// if the pad has a sample index; at -1 it is white. An empty selection has a fixed grey of its
// own.
TEST_F (DrumDetails, TheStripFollowsTheSingleMapSampleAndSplitsForSeveral)
{
    root.select ({});
    EXPECT_EQ (panel->getStripColour(), juce::Colour (0xffd0d2d6));

    root.pad (0).sampleColour.setValue ("ff112233", nullptr);
    root.pad (0).sampleIndex.setValue (5, nullptr);
    root.select ({ 0 });
    EXPECT_EQ (panel->getStripColour(), juce::Colour (0xff112233));
    root.pad (0).sampleColour.setValue ("ff445566", nullptr);
    EXPECT_EQ (panel->getStripColour(), juce::Colour (0xff445566));

    root.pad (1).sampleIndex.setValue (-1, nullptr);
    root.select ({ 1 });
    EXPECT_EQ (panel->getStripColour(), juce::Colours::white) << "a pad without a map sample";

    // With several pads each one gets an equal part of the strip in its own colour. Pad 1 still
    // has index -1 from the step above and yet shows green, so the white rule applies to a single
    // selection only.
    const std::array<const char*, 3> colours { "ffff0000", "ff00ff00", "ff0000ff" };
    for (int i = 0; i < 3; ++i)
        root.pad (i).sampleColour.setValue (colours[(size_t) i], nullptr);
    root.select ({ 0, 1, 2 });
    EXPECT_EQ (panel->getSampleName().getShownText(), "Multiple samples selected");
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), false, 1.0f);
    const auto band = panel->getNameArea();
    // Samples the middle of each third, away from the borders where rounding could mix neighbours.
    // For a band 712 wide a third is 237, so the points lie 118, 355 and 592 pixels from its left
    // edge, in the top pixel row of the panel.
    const auto third = band.getWidth() / 3;
    EXPECT_EQ (image.getPixelAt (band.getX() + third / 2, 0), juce::Colour (0xffff0000));
    EXPECT_EQ (image.getPixelAt (band.getX() + third + third / 2, 0), juce::Colour (0xff00ff00));
    EXPECT_EQ (image.getPixelAt (band.getX() + 2 * third + third / 2, 0), juce::Colour (0xff0000ff));
    EXPECT_FALSE (panel->getShowOnMapButton().isVisible());
    EXPECT_FALSE (panel->getShowOnDiskButton().isVisible());
}

// Pressing the button must write the value once. If the panel answered its own change with another
// write or notification, the counter would pass 1. A write from outside still has to move the
// button.
TEST_F (DrumDetails, OwnWritesDoNotCallThePanelBack)
{
    root.select ({ 1 });
    int calls = 0;
    data::CallbackHandles handles;
    root.application->showAdvancedSamplePanel.addCallback (handles, [&] (juce::var&) { ++calls; }, &handles);
    // Discards a call that may have come from registering the callback, so that only the press is
    // counted.
    calls = 0;
    panel->getAdvancedButton().setToggleState (true, true, true);
    EXPECT_TRUE ((bool) root.application->showAdvancedSamplePanel.getValue());
    EXPECT_EQ (calls, 1);
    root.application->showAdvancedSamplePanel.setValue (false, nullptr);
    EXPECT_FALSE (panel->getAdvancedButton().getToggleState());

    panel->getAdvancedControl().getLabel().setBounds (0, 0, 50, 16);
    panel->getAdvancedButton().pressFromCaption();
    EXPECT_TRUE ((bool) root.application->showAdvancedSamplePanel.getValue());
    // The callback refers to the local counter, so it is dropped while the counter still exists.
    handles.clear();
}

// The button depends on the quality value and not on a completed download: it disappears right
// after the press, before any message has been pumped.
TEST_F (DrumDetails, TheDownloadButtonSwitchesACloudSampleToHighQualityAsOneStep)
{
    quarn_test::TemporaryFolder folder;
    root.pad (3).samplePath.setValue (details_test::cloudPath (folder.get(), "Snare 1"), nullptr);
    root.pad (3).quality.setValue (1, nullptr);
    root.select ({ 3 });
    EXPECT_TRUE (panel->getDownloadButton().isVisible());

    panel->getDownloadButton().pressFromCaption();
    EXPECT_EQ ((int) root.pad (3).quality.getValue(), 0);
    EXPECT_FALSE (panel->getDownloadButton().isVisible());
    EXPECT_EQ (root.lastUndoName(), "Download High Quality sample");
}

// A sample path is what enables the button. Pressing it only raises a flag on the application,
// which leaves opening the correction panel to whatever watches that flag.
TEST_F (DrumDetails, TheCategoryButtonOnlyAsksForTheCorrectionPanel)
{
    root.select ({ 2 });
    EXPECT_FALSE (panel->getCategoryButton().isEnabled()) << "no sample path";
    details_test::fakeLoad (root.pad (2), "/nowhere/kick.wav");
    EXPECT_TRUE (panel->getCategoryButton().isEnabled());
    panel->getCategoryButton().pressFromCaption();
    EXPECT_TRUE ((bool) root.application->showSampleCategoryCorrectionPanel.getValue());
}

// The two buttons have separate conditions. Showing on the map needs the pad's library id to match
// the open map, while showing on disk needs a file that exists, so changing the id hides the first
// and leaves the second.
TEST_F (DrumDetails, ShowOnMapAndOnDiskFollowTheSelectedPadsMapSample)
{
    auto* map = static_cast<model::Map*> (root.application->addChildGroup (quarn_test::makeOpenMap (quarn_test::makeLibraryData (10)), nullptr));
    quarn_test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("kick.wav");
    // The content is not audio; the file only has to exist to be revealed.
    file.replaceWithText ("x");
    details_test::fakeLoad (root.pad (0), file.getFullPathName());
    root.pad (0).sampleIndex.setValue (4, nullptr);
    root.pad (0).libraryUuid.setValue (map->library.getValue(), nullptr);
    root.select ({ 0 });
    EXPECT_TRUE (panel->getShowOnMapButton().isVisible());
    EXPECT_TRUE (panel->getShowOnDiskButton().isVisible());
    ASSERT_NE (panel->getFavourite(), nullptr);

    int located = -1;
    data::CallbackHandles handles;
    map->onLocateSample.addToHandleList (handles, [&] (int index) { located = index; }, &handles);
    // The press does not move the map itself. It reports the pad's sample index, 4, through the
    // map's own callback list.
    panel->getShowOnMapButton().pressFromCaption();
    EXPECT_EQ (located, 4);

    root.pad (0).libraryUuid.setValue ("another map", nullptr);
    EXPECT_FALSE (panel->getShowOnMapButton().isVisible());
    EXPECT_TRUE (panel->getShowOnDiskButton().isVisible());

    EXPECT_EQ (view::SampleDetailsView::findFileToReveal (root.pad (0)), std::optional<juce::File> (file));
    root.pad (1).samplePath.setValue ("/nowhere/gone.wav", nullptr);
    EXPECT_FALSE (view::SampleDetailsView::findFileToReveal (root.pad (1)).has_value());

    // The handle belongs to a callback on the map, so it is released before the map is removed.
    // The panel must then let go of its favourite control, which exists only while there is a map.
    handles.clear();
    root.application->removeGivenChildGroup (map, nullptr);
    EXPECT_EQ (panel->getFavourite(), nullptr);
}

TEST_F (DrumDetails, TheHelpSectionListsTheDrumControls)
{
    const auto section = panel->getHelpSection();
    EXPECT_EQ (section->getId(), "sample_drum");
    EXPECT_EQ (section->getTitle(), "Drum Sample");
    // Joining the ids into one string checks their order as well as their presence, so an added,
    // missing or moved item fails the test.
    juce::StringArray ids;
    for (const auto& item : section->getItems())
        ids.add (item->getId());
    EXPECT_EQ (ids.joinIntoString (","), "Show on Map,Show file on Disk,Sample Name,Download High Quality,Favorite,Drag drop Sample file,"
                                         "Output Channel,Mute,Solo,Lock,Randomize,Parameter Controls,Advanced sample panel");
}

// In both layouts the title is centred: (1400 - 130) / 2 = 635 in the strip and (600 - 130) / 2 =
// 235 in the tall form. The strip puts the controls at the left and makes them compact; the tall
// form centres them, (600 - 320) / 2 = 140, and lines the advanced control up with their right
// edge at 460.
TEST_F (DrumDetails, BothLayoutsPlaceTheirControls)
{
    root.select ({ 0 });
    root.kit->activeDrumLayout.setValue (0, nullptr);
    panel->setBounds (0, 0, 1400, 60);
    EXPECT_EQ (panel->getTitleArea(), juce::Rectangle<int> (635, 4, 130, 16));
    EXPECT_EQ (panel->getNameArea(), juce::Rectangle<int> (344, 24, 712, 34));
    EXPECT_EQ (panel->getDrumControls().getBounds(), juce::Rectangle<int> (20, 2, 320, 56));
    EXPECT_TRUE (panel->getDrumControls().isCompact());

    root.kit->activeDrumLayout.setValue (4, nullptr);
    panel->setBounds (0, 0, 600, 248);
    EXPECT_EQ (panel->getTitleArea(), juce::Rectangle<int> (235, 2, 130, 20));
    EXPECT_EQ (panel->getDrumControls().getBounds(), juce::Rectangle<int> (140, 62, 320, 110));
    EXPECT_EQ (panel->getAdvancedControl().getBounds(), juce::Rectangle<int> (390, 90, 70, 54));
    EXPECT_EQ (panel->getLockButton().getBounds(), juce::Rectangle<int> (547, 2, 20, 20));
    EXPECT_FALSE (panel->getDrumControls().isCompact());
}

//==============================================================================
TEST (MapSampleDetails, FollowsTheMapSelectPadAndItsColour)
{
    // The panel is declared after the root and the stage and is therefore destroyed before them,
    // as it refers to the first and sits on the second.
    kit_test::KitRoot root;
    kit_test::Stage stage;
    view::QuarnMapSampleDetailsView panel (*root.kit, *root.application, root.undo());
    stage.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 1400, 60);

    EXPECT_EQ (panel.getTitleText(), "MAP SAMPLE");
    ASSERT_EQ (panel.getMapSample(), &root.pad (64));
    EXPECT_EQ (panel.getStripColour(), juce::Colours::white);
    root.pad (64).sampleColour.setValue ("ff336699", nullptr);
    EXPECT_EQ (panel.getStripColour(), juce::Colour (0xff336699));
    root.pad (64).sampleColour.setValue ("", nullptr);
    EXPECT_EQ (panel.getStripColour(), juce::Colours::white);
    EXPECT_EQ (panel.getMapControls().getBounds(), panel.getContentArea());
    EXPECT_TRUE (panel.getMapControls().isSingleRow());
    // The kit's layout decides whether the controls use one row or several. In both forms they
    // fill the content area exactly.
    root.kit->activeDrumLayout.setValue (4, nullptr);
    panel.setBounds (0, 0, 600, 248);
    EXPECT_FALSE (panel.getMapControls().isSingleRow()) << "a grid-style kit gives the bar its rows";
    EXPECT_EQ (panel.getMapControls().getBounds(), panel.getContentArea());

    // Watches the current map through adding and removing. After the removal the panel has to
    // report null and not keep the old address.
    auto* map = root.application->addChildGroup (std::make_unique<model::Map>(), nullptr);
    EXPECT_EQ (panel.getCurrentMap(), map);
    root.application->removeGivenChildGroup (map, nullptr);
    EXPECT_EQ (panel.getCurrentMap(), nullptr);

    // Removing slot 64 must clear the panel's pointer to that sample, and the panel must still
    // answer for its help section without one.
    root.kit->removeChildGroup (64, nullptr);
    EXPECT_EQ (panel.getMapSample(), nullptr);
    EXPECT_EQ (panel.getHelpSection()->getId(), "sample_map");
}

TEST (MapSampleDetails, BindsAMapSampleAddedLater)
{
    kit_test::KitRoot root;
    // The kit is emptied before the panel is made, so the panel has to start without a sample and
    // cope with that.
    root.kit->removeAllChildren (nullptr);
    view::QuarnMapSampleDetailsView panel (*root.kit, *root.application, root.undo());
    EXPECT_EQ (panel.getMapSample(), nullptr);
    // Samples arrive one at a time, so slot 64 comes into being only with the 65th. The panel has
    // to notice that addition and bind to it without being rebuilt.
    for (int i = 0; i < model::DrumKit::numPads; ++i)
        root.kit->addChildGroup (std::make_unique<model::Sample>(), nullptr);
    EXPECT_EQ (panel.getMapSample(), &root.pad (64));
}
