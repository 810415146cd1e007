/*
 * Tests the panel that creates, edits, rebuilds, renames, deletes and loads one library map,
 * driving the real models and real files on disk instead of mocks. A shared fixture prepares the
 * maps folder and the content browser, adds map models, and hosts the panel on a stage whose
 * animations the tests advance by hand. Control runs through the models: a test sets the library's
 * focus index, the panel binds to that map and slides in, and the test then presses widgets or
 * changes model values. Slides and opening a map finish only when the stage is stepped, so results
 * are read after its animations are finished. Analysis and saving run on other threads, so those
 * tests pump messages until a condition holds or a timeout passes.
 */
#include "view/map/LibraryViewFixtures.h"

#include "model/content/ContentIndex.h"
#include "model/map/LibraryAnalysisController.h"
#include "model/map/Map.h"
#include "support/HeldMapWrite.h"
#include "support/WavFiles.h"
#include "view/map/LibraryCreateEditLoad.h"
#include "view/map/LibraryElement.h"
#include "view/toolkit/ConfirmationDialog.h"

#include <thread>

namespace
{
using library_views_test::LibraryModels;
using Panel = view::LibraryCreateEditLoad;

// The models and the stage come from LibraryModels, a base class, so they exist before this
// fixture's own members and outlive a panel held in a test body.
struct CreateEditFixture : public ::testing::Test, public LibraryModels
{
    // The maps folder is created before the content database loads, and the constructor pumps
    // messages for up to 20 seconds until the load reaches the state the tests rely on. It uses
    // EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow; a timeout is therefore reported but the test body still runs.
    CreateEditFixture()
    {
        mapsFolder.createDirectory();
        browser.loadContentDatabase();
        EXPECT_TRUE (quarn_test::pumpUntil ([this] { return static_cast<int> (browser.contentState.getValue()) == 7; }, 20000));
    }

    // The caller owns the panel and the stage only refers to it, so the returned pointer must be
    // kept for as long as the panel is needed. The stage is resized along with it, so a test that
    // wants the panel smaller than or offset within the stage sets the bounds again afterwards.
    std::unique_ptr<Panel> makePanel (int width = 1000, int height = 700)
    {
        auto panel = std::make_unique<Panel> (*application, library, browser, *settings);
        stage.setSize (width, height);
        // As the library view hosts it: the panel shows itself while a map is focused.
        stage.addChildComponent (*panel);
        // The panel sits at the stage's origin, so panel coordinates and stage coordinates agree
        // unless a test moves it.
        panel->setBounds (0, 0, width, height);
        return panel;
    }

    /** Builds the map anew over 40 samples until its save is held writing the model. */
    bool buildUntilTheSaveIsHeld (model::LibraryElement& map, quarn_test::HeldMapWrite& held)
    {
        // Writes hit0.wav to hit39.wav, each from a different number between 1 and 40. The count
        // has to match the 40 records that expectTheFinishedBuildIn looks for.
        for (int i = 0; i < 40; ++i)
            quarn_test::writeDrumHitWav (sampleFolder.getChildFile ("hit" + juce::String (i) + ".wav"), i + 1, 44100.0);

        // The map comes from addBuiltMap and already counts as finished, so a full reanalysis has
        // to be requested before the run starts. The map's path must point at the sample folder,
        // which addBuiltMap takes care of.
        map.analyzeAllowAll.setValue (true, nullptr);
        map.shouldReanalyze.setValue (true, nullptr);
        map.forceFullReanalyze.setValue (true, nullptr);
        // The pool size and the running flag are set before beginAnalysis so that the run starts
        // with them in place.
        map.getAnalysisController().setNumPoolThreads (1);
        map.analysisRunning.setValue (true, nullptr);
        map.beginAnalysis();
        // Returns false when the save has not reached the held write within 60 seconds. Callers
        // assert on the result, because everything they check afterwards depends on a save that is
        // still under way.
        return quarn_test::pumpUntil ([&held] { return held.isHolding(); }, 60000);
    }

    /** The file holds the 40 records of a finished build and its model says so. */
    static void expectTheFinishedBuildIn (const juce::File& file)
    {
        // The ASSERT macros leave only this helper and not the calling test, so it is called as
        // the last step. Comparing the error message with an empty text, instead of testing a
        // flag, puts the reason for a failed load into the test output.
        std::unique_ptr<analysis::LibraryData> records;
        ASSERT_EQ (analysis::LibraryData::loadFromMapFile (file, records, false).getErrorMessage(), "");
        EXPECT_EQ (records->records.size(), size_t (40));
        std::unique_ptr<model::LibraryElement> stored;
        ASSERT_EQ (model::readMapFileModel (file, stored).getErrorMessage(), "");
        EXPECT_EQ (static_cast<double> (stored->analysisProgress.getValue()), 1.0) << "the finished build's model went with the file";
    }

    // The focus is the map's position among the library's map children and not an identity, so the
    // map must already have been added. Returning the same reference lets a test add and focus a
    // map in one expression. On return the slide has ended and the panel, if there is one, is
    // settled.
    model::LibraryElement& focusMap (model::LibraryElement& map)
    {
        library.libraryFocus.setValue (library.indexOfChildOfType<model::LibraryElement> (&map), nullptr);
        stage.finishAnimations();
        return map;
    }

    /** A built map with a file in the maps folder that the browser lists. */
    model::LibraryElement& addBuiltMap (const juce::String& name, const juce::String& uuid)
    {
        // Keeps three things in step: the file on disk, the map model with progress 1.0, and the
        // browser's entry for the file. The file is written first because the browser entry is
        // made from it. The name becomes the file name, so two maps with one name in the same test
        // would share a file.
        const auto file = mapsFolder.getChildFile (name + ".qnmap2");
        library_views_test::writeSmallMapFile (file, name, uuid);
        auto& map = addMap (name, uuid, 1.0);
        // The full path is escaped as a single field before it becomes a resource path, so that
        // characters with a meaning in resource paths do not split it.
        map.setResourcePath (model::ResourcePath (model::ResourcePath::escapeField (file.getFullPathName())));
        map.path.setValue (sampleFolder.getFullPathName(), nullptr);
        EXPECT_EQ (model::Library::addMapFileToBrowser (file, &browser).getErrorMessage(), "");
        return map;
    }

    // Calls the mouse handlers directly, with down before up as in a real click. No hit testing
    // takes place, so a press reaches the component even when it is hidden or covered; tests that
    // care about visibility check it separately.
    static void press (juce::Component& c)
    {
        c.mouseDown (toolkit_test::mouseEvent (c, toolkit_test::centreOf (c)));
        c.mouseUp (toolkit_test::mouseEvent (c, toolkit_test::centreOf (c)));
    }

    // These initialisers run after the base class is built and before the constructor body, which
    // is why they can use its folders and why the body can create mapsFolder. sampleFolder is only
    // a path here: tests that need it on disk create it or write files into it.
    juce::File mapsFolder = contentFolder.getChildFile ("QuarnMaps");
    juce::File sampleFolder = folder.getChildFile ("samples");
};
} // namespace

// Follows one map through the whole cycle: hidden without focus, sliding in from the clicked
// badge, settled, sliding out while still bound, and finally unbound and hidden.
TEST_F (CreateEditFixture, FollowsTheFocusAndSlides)
{
    auto& map = addMap ("Mine", uuidOf (1), 0.0);
    auto panel = makePanel();
    EXPECT_FALSE (panel->isVisible());

    // The position is set before the focus because the change of focus starts the slide, and the
    // slide takes its starting point from these two values.
    library.libraryFocusScreenX.setValue (600, nullptr);
    library.libraryFocusScreenY.setValue (300, nullptr);
    library.libraryFocus.setValue (0, nullptr);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getElement(), &map);
    ASSERT_NE (panel->getCard(), nullptr);
    EXPECT_EQ (panel->getCard()->getBounds().getCentre(), juce::Point<int> (600, 300)) << "the badge starts where it was clicked";
    // The slide lasts 0.4 seconds, so a step of 0.2 brings the show amount to one half.
    stage.step (0.2f);
    EXPECT_NEAR (panel->getShowAmount(), 0.5f, 0.01f);
    stage.finishAnimations();
    // The settled card is 280 by 210 around the centre (120, 140), which puts its corner at (-20,
    // 35): it reaches 20 pixels past the panel's left edge.
    EXPECT_EQ (panel->getCard()->getBounds(), juce::Rectangle<int> (120 - 140, 140 - 105, 280, 210));

    library.libraryFocus.setValue (-1, nullptr);
    stage.step (0.2f);
    EXPECT_EQ (panel->getElement(), &map) << "unbound only when the slide has ended";
    stage.finishAnimations();
    EXPECT_EQ (panel->getElement(), nullptr);
    EXPECT_FALSE (panel->isVisible());

    // With one map in the library only index 0 is valid, so 7 must be handled like -1 and not
    // looked up.
    library.libraryFocus.setValue (7, nullptr);
    stage.finishAnimations();
    EXPECT_FALSE (panel->isVisible()) << "a focus past the maps is no focus";
}

// Compares the last frame of the slide with the settled panel pixel by pixel, so that the switch
// from images to live widgets cannot be seen as a jump.
TEST_F (CreateEditFixture, TheSlideMovesThePanelAsItWillStand)
{
    stage.setSize (1200, 750);
    auto panel = makePanel (1200, 750);
    auto& map = addMap ("Mine", uuidOf (1), 0.0);
    map.path.setValue (sampleFolder.getFullPathName(), nullptr);

    library.libraryFocus.setValue (0, nullptr);
    stage.step (0.2f);
    quarn_test::writePicture (toolkit_test::snapshot (stage), "library-edit-sliding");

    // The parts slide as images of the finished panel: a frame just before the end already
    // shows what the live widgets show once the slide is over (an edge pixel of a rounded
    // control may round one step apart, having been blended into the image first).
    const auto isVisiblyDifferent = [] (juce::Colour a, juce::Colour b)
    {
        // Channels may differ by up to 2 steps: 100 against 102 passes, 100 against 103 counts as
        // different.
        const auto apart = [] (juce::uint8 p, juce::uint8 q) { return std::abs (int (p) - int (q)) > 2; };
        return apart (a.getRed(), b.getRed()) || apart (a.getGreen(), b.getGreen()) || apart (a.getBlue(), b.getBlue())
               || apart (a.getAlpha(), b.getAlpha());
    };
    // Together with the earlier 0.2 this makes 0.399 of the 0.4 seconds. The assertion after it
    // makes sure the slide is really still running, as otherwise two settled pictures would be
    // compared and the test would prove nothing.
    stage.step (0.199f);
    ASSERT_LT (panel->getShowAmount(), 1.0f);
    const auto lastFrame = toolkit_test::snapshot (stage);
    stage.finishAnimations();
    const auto settled = toolkit_test::snapshot (stage);
    // The loops below read both images at the same coordinates, so they need to have equal sizes.
    ASSERT_EQ (lastFrame.getBounds(), settled.getBounds());

    int differing = 0;
    for (int y = 0; y < settled.getHeight(); ++y)
        for (int x = 0; x < settled.getWidth(); ++x)
            if (isVisiblyDifferent (lastFrame.getPixelAt (x, y), settled.getPixelAt (x, y)))
                ++differing;
    EXPECT_EQ (differing, 0);

    // Once settled, the live widgets show again: a change is seen, not an image of the past.
    map.name.setValue ("Renamed", nullptr);
    EXPECT_EQ (panel->getNameLabel().getText(), "Renamed");
    const auto renamed = toolkit_test::snapshot (stage);
    // The label's bounds are used as pixel positions in the stage's picture, which relies on the
    // panel sitting at the stage's origin. The search stops at the first differing pixel and
    // allows no tolerance, as nothing was blended here.
    const auto area = panel->getNameLabel().getBounds();
    bool changed = false;
    for (int y = area.getY(); y < area.getBottom() && ! changed; ++y)
        for (int x = area.getX(); x < area.getRight() && ! changed; ++x)
            changed = renamed.getPixelAt (x, y) != settled.getPixelAt (x, y);
    EXPECT_TRUE (changed);
}

// The expected areas tile the panel: 240 for the left column plus 760 makes the width of 1000, and
// below the top margin of 20 the heights run 20 + 60 = 80, 80 + 510 = 590 and 590 + 110 = 700. The
// map is focused before the panel exists, so this also covers a panel that finds a focus already
// set.
TEST_F (CreateEditFixture, LayoutAtWidth1000)
{
    focusMap (addMap ("Mine", uuidOf (1), 0.0));
    auto panel = makePanel (1000, 700);
    EXPECT_EQ (panel->getLeftColumn(), juce::Rectangle<int> (0, 20, 240, 680));
    EXPECT_EQ (panel->getTopBand(), juce::Rectangle<int> (240, 20, 760, 60));
    EXPECT_EQ (panel->getBottomBand(), juce::Rectangle<int> (240, 590, 760, 110));
    EXPECT_EQ (panel->getMiddleArea(), juce::Rectangle<int> (240, 80, 760, 510));
    EXPECT_EQ (panel->getCardCentre(), juce::Point<int> (120, 140));
    // Closed, the advanced column starts exactly at the right edge and is out of view. Open, it
    // takes 240 from that side, so it starts at 760 and the middle area shrinks from 760 to 520.
    EXPECT_EQ (panel->getAdvancedColumn().getX(), 1000);

    panel->toggleAdvanced();
    stage.finishAnimations();
    EXPECT_EQ (panel->getAdvancedColumn(), juce::Rectangle<int> (760, 20, 240, 680));
    EXPECT_EQ (panel->getMiddleArea().getWidth(), 520);
    panel->close();
    stage.finishAnimations();
    EXPECT_FLOAT_EQ (panel->getAdvancedAmount(), 0.0f) << "closing the panel closes the column";
}

// The column is placed in the panel's own coordinates, wherever its host puts the panel.
TEST_F (CreateEditFixture, TheAdvancedColumnDoesNotDependOnWhereThePanelSits)
{
    focusMap (addMap ("Mine", uuidOf (1), 0.0));
    auto panel = makePanel (1300, 700);
    // The panel is 1000 wide inside a stage of 1300, so the expected areas equal those of a panel
    // at the origin. If the host's offset leaked into the layout, the column would land at 1060
    // instead of 760.
    panel->setBounds (300, 0, 1000, 700);
    panel->toggleAdvanced();
    stage.finishAnimations();
    EXPECT_EQ (panel->getAdvancedColumn(), juce::Rectangle<int> (760, 20, 240, 680));
    EXPECT_EQ (panel->getMiddleArea(), juce::Rectangle<int> (240, 80, 520, 510));
    quarn_test::writePicture (panel->createComponentSnapshot (panel->getLocalBounds()), "map-create-edit-advanced-at-x300");
}

// Runs one panel through every combination of unbuilt, partly built, finished and paused that
// matters, each with a named and a new map. The order of the values in a row must follow the order
// of the fields in Case, since the rows are filled by position.
TEST_F (CreateEditFixture, StatesDecideWhatIsShownAndEnabled)
{
    // The first three fields are the input and the rest is what the panel must show. Cancel and
    // the paused label have no field of their own because they appear together with Resume.
    struct Case
    {
        double progress;
        bool paused;
        bool named;
        bool build, rebuild, load, resume, folders, foldersEnabled, startup, card, remove;
    };
    // progress, paused, named: build, rebuild, load, resume, folders, folders enabled, startup, card, delete
    const Case cases[] = {
        { 0.0, false, true, true, false, false, false, true, true, false, true, true },
        { 0.4, false, true, false, false, false, false, true, true, false, false, true },
        { 1.0, false, true, false, true, true, false, true, true, true, true, true },
        { 0.4, true, true, false, false, false, true, true, false, false, true, true },
        { 0.0, false, false, true, false, false, false, false, false, false, true, false },
        { 0.4, false, false, false, false, false, false, false, false, false, false, false },
        { 1.0, false, false, false, false, true, false, false, false, true, true, false },
        { 0.4, true, false, false, false, false, true, false, false, false, true, false },
    };

    auto panel = makePanel();
    for (const auto& c : cases)
    {
        // The panel stays bound until its slide out has ended, so the focus is cleared and the
        // animation finished before the maps are removed. Removing them earlier would leave the
        // panel bound to a map that is no longer in the library.
        library.libraryFocus.setValue (-1, nullptr);
        stage.finishAnimations();
        library.removeAllChildren (nullptr);
        // A uuid of 31 zeros followed by a 1 is what makes isNew() true; the progress and the name
        // play no part in it.
        const auto uuid = c.named ? uuidOf (1) : juce::String::repeatedString ("0", 31) + "1";
        auto& map = addMap ("Map", uuid, c.progress);
        map.analysisPause.setValue (c.paused, nullptr);
        focusMap (map);
        // Names the row in a failure message, for example "0.4 paused named", as all rows share
        // the same lines of checks.
        const auto where = juce::String (c.progress) + (c.paused ? " paused" : "") + (c.named ? " named" : " new");

        EXPECT_EQ (panel->isNew(), ! c.named) << where;
        EXPECT_EQ (panel->getBuild().button->isVisible(), c.build) << where;
        EXPECT_EQ (panel->getRebuild().button->isVisible(), c.rebuild) << where;
        EXPECT_EQ (panel->getLoad().button->isVisible(), c.load) << where;
        EXPECT_EQ (panel->getResume().button->isVisible(), c.resume) << where;
        EXPECT_EQ (panel->getCancel().button->isVisible(), c.resume) << where;
        EXPECT_EQ (panel->getPausedLabel().isVisible(), c.resume) << where;
        EXPECT_EQ (panel->getFolderList().isVisible(), c.folders) << where;
        EXPECT_EQ (panel->getFormatList().isVisible(), c.folders) << where;
        EXPECT_EQ (panel->getFolderList().isEnabled(), c.foldersEnabled) << where;
        EXPECT_EQ (panel->getOnlyDrums().toggle->isEnabled(), c.foldersEnabled) << where;
        EXPECT_EQ (panel->getStartupToggle().isVisible(), c.startup) << where;
        EXPECT_EQ (panel->getCard()->isVisible(), c.card) << where;
        EXPECT_EQ (panel->getDelete().button->isVisible(), c.remove) << where;
        EXPECT_EQ (panel->getNextColoursButton().isVisible(), c.named) << where;
        EXPECT_EQ (panel->getNameLabel().isEditableOnSingleClick(), c.named) << where;
        // The progress overlay needs no field because it follows from the input: it shows only
        // strictly between 0 and 1 and while not paused. Of the eight rows, just the two with 0.4
        // and no pause qualify.
        EXPECT_EQ (panel->getProgressView().isVisible(), c.progress > 0.0 && c.progress < 1.0 && ! c.paused) << where;
    }
    library.libraryFocus.setValue (-1, nullptr);
    stage.finishAnimations();
}

TEST_F (CreateEditFixture, BuildNeedsFoldersAndSaysSo)
{
    auto panel = makePanel();
    focusMap (addMap ("Mine", uuidOf (1), 0.0));
    EXPECT_FALSE (panel->getBuild().button->isEnabled());
    EXPECT_EQ (panel->getBuild().button->getTooltip(), "Add some sample folders to analyze to build a Map.");
    // A map from addMap has no folders yet, which is why the button starts disabled. The folder is
    // created on disk before it goes into the list, and adding it must enable the button without a
    // new focus.
    sampleFolder.createDirectory();
    panel->getFolderList().addFiles ({ sampleFolder }, true);
    EXPECT_TRUE (panel->getBuild().button->isEnabled());
    EXPECT_EQ (panel->getBuild().button->getTooltip(), "Build Map");
}

// Covers the two ways an option can behave. On a never-built map the toggle writes straight to the
// model. On a built map the choice is held back as pending, and the markers light up for as long
// as it differs from the stored value.
TEST_F (CreateEditFixture, PendingOptionsStayApartFromABuiltMap)
{
    auto panel = makePanel();
    auto& fresh = focusMap (addMap ("Fresh", uuidOf (1), 0.0));
    // The same toggle serves both maps: the panel binds its widgets anew when the focus moves, so
    // the reference stays valid.
    auto& toggle = *panel->getOnlyDrums().toggle;
    const auto before = static_cast<bool> (fresh.onlyDrums.getValue());
    press (toggle);
    EXPECT_EQ (static_cast<bool> (fresh.onlyDrums.getValue()), ! before) << "a never-built map changes at once";
    EXPECT_FALSE (panel->getOnlyDrums().marker.highlighted);

    auto& built = addBuiltMap ("Built", uuidOf (2));
    focusMap (built);
    const auto stored = static_cast<bool> (built.onlyDrums.getValue());
    press (toggle);
    EXPECT_EQ (static_cast<bool> (built.onlyDrums.getValue()), stored) << "a built map keeps its value";
    EXPECT_TRUE (panel->getOnlyDrums().marker.highlighted);
    EXPECT_TRUE (panel->getRebuildMarker().highlighted);
    // A second press brings the pending choice back to the stored value. The markers must go out
    // again, as they report a difference and not that something was touched.
    press (toggle);
    EXPECT_FALSE (panel->getOnlyDrums().marker.highlighted);
    EXPECT_FALSE (panel->getRebuildMarker().highlighted);
}

TEST_F (CreateEditFixture, FolderOrderCountsAsAChange)
{
    auto panel = makePanel();
    const auto a = folder.getChildFile ("a"), b = folder.getChildFile ("b");
    a.createDirectory();
    b.createDirectory();
    auto& built = addBuiltMap ("Built", uuidOf (2));
    // The folders are stored as one text joined by semicolons, and it is set before the focus so
    // that the panel reads "a;b" when it binds.
    built.path.setValue (a.getFullPathName() + ";" + b.getFullPathName(), nullptr);
    focusMap (built);
    EXPECT_FALSE (panel->getRebuildMarker().highlighted);

    panel->getFolderList().clear();
    // The same two folders in reverse order: a comparison of the folders as a set would find no
    // change here.
    panel->getFolderList().addFiles ({ b, a }, true);
    EXPECT_TRUE (panel->getFolderList().highlighted);
    EXPECT_TRUE (panel->getRebuildMarker().highlighted);
}

TEST_F (CreateEditFixture, ColourStepsComeBackToTheMapsColours)
{
    auto panel = makePanel();
    auto& map = focusMap (addMap ("Mine", uuidOf (1), 0.0));
    const auto start = map.colour1.getValue().toString();
    const auto n = panel->getComboCount();
    EXPECT_EQ (n, 102);
    panel->stepColourCombo (1);
    stage.finishAnimations();
    EXPECT_NE (map.colour1.getValue().toString(), start);
    // One step was made above and this loop adds 101 more, for 102 in all. That is one full round
    // through the combinations and has to end on the map's own colours.
    for (int i = 1; i < n; ++i)
        panel->stepColourCombo (1);
    stage.finishAnimations();
    EXPECT_EQ (map.colour1.getValue().toString(), start);
    // No animation is finished between the two steps, so the second has to start from the
    // combination the first one chose and not from colours halfway there.
    panel->stepColourCombo (-1);
    panel->stepColourCombo (1);
    stage.finishAnimations();
    EXPECT_EQ (map.colour1.getValue().toString(), start);
}

// The switch stores the map's resource path in the settings, so the startup map is identified by
// where its file is and not by its name or uuid.
TEST_F (CreateEditFixture, StartupSwitchWritesTheMapFile)
{
    auto panel = makePanel();
    auto& built = focusMap (addBuiltMap ("Built", uuidOf (2)));
    auto& toggle = panel->getStartupToggle();
    EXPECT_FALSE (toggle.getToggleState());
    press (toggle);
    EXPECT_EQ (settings->mapStartup.getValue().toString(), built.getResourcePath().toString());
    press (toggle);
    EXPECT_EQ (settings->mapStartup.getValue().toString(), "");
}

// The same rebuild is done twice, first plainly and then with Shift held, and only the second may
// force a full scan. Each pass uses its own name and uuid, so the two maps do not share a file.
TEST_F (CreateEditFixture, RebuildAppliesPendingChoicesAndShiftForcesAFullScan)
{
    auto panel = makePanel();
    sampleFolder.createDirectory();
    for (const auto shift : { false, true })
    {
        auto& built = addBuiltMap (shift ? "Shifted" : "Plain", uuidOf (shift ? 3 : 2));
        focusMap (built);
        press (*panel->getHinting().toggle);
        // Read before the rebuild, because the rebuild moves the pending choice into the map.
        // Afterwards both values agree, which is why the marker must be off.
        const auto wanted = static_cast<bool> (panel->getHinting().pending.getValue());
        // JUCE keeps the current modifiers in a static variable. It is put back right after the
        // press, as otherwise Shift would still count as held in later presses and tests.
        juce::ModifierKeys::currentModifiers = shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        press (*panel->getRebuild().button);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        EXPECT_EQ (static_cast<bool> (built.forceFullReanalyze.getValue()), shift);
        EXPECT_TRUE (static_cast<bool> (built.shouldReanalyze.getValue()));
        EXPECT_EQ (static_cast<bool> (built.analyzeWithFileHinting.getValue()), wanted);
        EXPECT_FALSE (panel->getHinting().marker.highlighted);
        // The rebuild has started an analysis, so it is stopped before the focus leaves the map
        // and the next pass begins.
        built.stopAnalysis();
        library.libraryFocus.setValue (-1, nullptr);
        stage.finishAnimations();
    }
}

TEST_F (CreateEditFixture, FreshlyBuiltMapOpensByItself)
{
    auto panel = makePanel();
    auto& built = addBuiltMap ("Built", uuidOf (2));
    built.analysisProgress.setValue (0.5, nullptr);
    built.shouldReanalyze.setValue (false, nullptr);
    // Set to true first, so that the check for false at the end shows that opening the map closed
    // the browser panel.
    application->showMapBrowserPanel.setValue (true, nullptr);
    focusMap (built);
    ASSERT_TRUE (panel->getProgressView().isVisible());

    built.analysisProgress.setValue (1.0, nullptr);
    stage.finishAnimations();
    EXPECT_NE (application->getChildOfType<model::Map>(), nullptr);
    EXPECT_EQ (static_cast<int> (library.libraryFocus.getValue()), -1);
    EXPECT_FALSE (static_cast<bool> (application->showMapBrowserPanel.getValue()));
}

// A build that left files out (FLAC with the default formats, say) must say so when it ends.
TEST_F (CreateEditFixture, AFinishedBuildThatLeftFilesOutSaysSo)
{
    auto panel = makePanel();
    auto& built = addBuiltMap ("Built", uuidOf (2));
    built.analysisProgress.setValue (0.5, nullptr);
    built.shouldReanalyze.setValue (false, nullptr);
    application->showMapBrowserPanel.setValue (true, nullptr);
    focusMap (built);
    ASSERT_TRUE (panel->getProgressView().isVisible());

    // The message is set before the progress because reaching 1.0 is what makes the panel act, and
    // the message has to be in place by then. The dialog adds the closing full stop itself.
    built.analysisProgressMessage.setValue ("16 files left out: 16 in a format not chosen", nullptr);
    built.analysisProgress.setValue (1.0, nullptr);
    stage.finishAnimations();
    EXPECT_NE (application->getChildOfType<model::Map>(), nullptr) << "the map still opens";
    // The root view owns the window's dialog, so it stays over the new map when the panel goes.
    EXPECT_TRUE (stage.getDialog().isVisible());
    EXPECT_EQ (stage.getDialog().getMessageLabel().getText(), "16 files left out: 16 in a format not chosen.");
    quarn_test::writePicture (toolkit_test::snapshot (stage), "library-edit-built-left-out");
}

TEST_F (CreateEditFixture, AFinishedBuildThatLeftNothingOutOpensItsMapWithoutAWord)
{
    auto panel = makePanel();
    auto& built = addBuiltMap ("Built", uuidOf (2));
    built.analysisProgress.setValue (0.5, nullptr);
    built.shouldReanalyze.setValue (false, nullptr);
    application->showMapBrowserPanel.setValue (true, nullptr);
    focusMap (built);
    built.analysisProgressMessage.setValue ("", nullptr);
    built.analysisProgress.setValue (1.0, nullptr);
    stage.finishAnimations();
    EXPECT_NE (application->getChildOfType<model::Map>(), nullptr);
    EXPECT_FALSE (stage.getDialog().isVisible());
}

TEST_F (CreateEditFixture, LoadingTwiceOpensOnceAndAFailedLoadKeepsThePanel)
{
    auto panel = makePanel();
    auto& built = focusMap (addBuiltMap ("Built", uuidOf (2)));
    // Counts only children that are maps, as the application may be given others. The counter is
    // declared before the handles and so is destroyed after them, which keeps the captured
    // reference valid while the callback is registered.
    int opened = 0;
    data::CallbackHandles handles;
    application->addChildAddedCallback (handles, [&opened] (data::DataGroup* child) { opened += dynamic_cast<model::Map*> (child) != nullptr; }, &handles);
    panel->loadMap (true);
    EXPECT_EQ (panel->getLoad().label->getText(), "Loading...");
    // The load does not complete inside the call: the label already reads "Loading..." and the map
    // opens as the stage is advanced. A second request in that time must be ignored, or two maps
    // would be added.
    panel->loadMap (true);
    stage.finishAnimations();
    EXPECT_EQ (opened, 1);
    EXPECT_EQ (panel->getLoad().label->getText(), "Load");

    // A map whose file went away does not open: the panel stays and says why.
    auto& gone = addBuiltMap ("Gone", uuidOf (3));
    // The map is focused while its file still exists and loses it afterwards, so the failure shows
    // up in the load itself and not when the panel binds.
    focusMap (gone);
    model::getLocalFileOfResource (gone.getResourcePath()).deleteFile();
    gone.setResourcePath (model::ResourcePath (model::ResourcePath::escapeField (mapsFolder.getChildFile ("x.qnmap2").getFullPathName())));
    panel->loadMap (false);
    stage.finishAnimations();
    EXPECT_EQ (panel->getElement(), &gone);
    EXPECT_TRUE (stage.getDialog().isVisible());
    EXPECT_EQ (stage.getDialog().getMessageLabel().getText(), "Map file does not exist");
    (void) built;
}

// saveMap returns an empty text on success and otherwise the message for the user. The three
// outcomes are checked in turn: a new file, a name already taken, and no folder to save into.
TEST_F (CreateEditFixture, SavingANewMapMakesItsFileOnce)
{
    auto panel = makePanel();
    auto& first = focusMap (addMap ("Drums", uuidOf (1), 0.0));
    EXPECT_EQ (panel->saveMap(), "");
    EXPECT_TRUE (mapsFolder.getChildFile ("Drums.qnmap2").existsAsFile());
    EXPECT_EQ (model::getLocalFileOfResource (first.getResourcePath()), mapsFolder.getChildFile ("Drums.qnmap2"));
    EXPECT_TRUE (browser.getContentIndex().findItemByProperty ("QuarnSampleMap", "uuid", uuidOf (1)).isValid());

    // Same name but another uuid, so this is a different map and must not overwrite the first
    // one's file. It is refused and keeps an empty resource path, which means it still counts as
    // never saved.
    auto& second = focusMap (addMap ("Drums", uuidOf (2), 0.0));
    EXPECT_EQ (panel->saveMap(), "Map with same name already exists.");
    EXPECT_TRUE (second.getResourcePath().toString().isEmpty());

    browserSettings->mainContentFolder.setValue ("", nullptr);
    EXPECT_EQ (panel->saveMap(), "No map save folder set.");
    focusMap (first);
    // The name is set on the model directly, without going through renameMap, so the file keeps
    // its old name. Saving still works because the map's resource path decides where it goes.
    first.name.setValue ("Drums Renamed Later", nullptr);
    EXPECT_EQ (panel->saveMap(), "") << "a map with a file never needs the maps folder";
}

TEST_F (CreateEditFixture, RenameMovesTheFileAndTheBrowserEntry)
{
    auto panel = makePanel();
    auto& map = focusMap (addBuiltMap ("Old Name", uuidOf (1)));
    // Renaming to the current name succeeds and must not be taken for a clash with the map's own
    // file.
    EXPECT_EQ (panel->renameMap ("Old Name"), "");

    EXPECT_EQ (panel->renameMap ("New Name"), "");
    EXPECT_FALSE (mapsFolder.getChildFile ("Old Name.qnmap2").exists());
    EXPECT_TRUE (mapsFolder.getChildFile ("New Name.qnmap2").existsAsFile());
    EXPECT_EQ (map.name.getValue().toString(), "New Name");
    EXPECT_EQ (map.acronym.getValue().toString(), model::makeMapAcronym ("New Name"));
    EXPECT_EQ (panel->getBigNameLabel().getText(), "New Name");
    // The entry is found by uuid, which a rename leaves alone, so this is the old entry updated
    // and not a lookup by the new name.
    const auto node = browser.getContentIndex().findItemByProperty ("QuarnSampleMap", "uuid", uuidOf (1));
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node.getProperty ("name").toString(), "New Name");
    EXPECT_EQ (node.getProperty ("file_name").toString(), "New Name.qnmap2");

    // Letter case only: the same file, but the name is stored.
    EXPECT_EQ (panel->renameMap ("new name"), "");
    EXPECT_EQ (map.name.getValue().toString(), "new name");
    EXPECT_TRUE (mapsFolder.getChildFile ("New Name.qnmap2").existsAsFile());
}

TEST_F (CreateEditFixture, ARenameWhileAFinishedBuildIsSavedMovesTheWholeMap)
{
    auto panel = makePanel();
    auto& map = focusMap (addBuiltMap ("Saving", uuidOf (3)));
    const auto oldFile = mapsFolder.getChildFile ("Saving.qnmap2");
    const auto newFile = mapsFolder.getChildFile ("Renamed.qnmap2");
    // Set up before the build starts, so that the save is caught when it writes the model to the
    // old file.
    quarn_test::HeldMapWrite held (oldFile, "model");
    ASSERT_TRUE (buildUntilTheSaveIsHeld (map, held));

    // The save goes on once the rename has returned, or after a while if the rename waits for it.
    std::atomic<bool> renamed { false };
    // renameMap runs on the test's thread and may wait for the save, so the save has to be
    // released from another one. The loop gives the rename about 200 milliseconds to return and
    // then releases the write in any case, which keeps the two from waiting for each other
    // forever.
    std::thread releaser ([&]
                          {
                              for (int i = 0; i < 200 && ! renamed; ++i)
                                  juce::Thread::sleep (1);
                              held.release();
                          });
    EXPECT_EQ (panel->renameMap ("Renamed"), "");
    // Ends the releaser's waiting early. The thread uses local variables by reference, so it is
    // joined before they go out of scope.
    renamed = true;
    releaser.join();
    ASSERT_TRUE (quarn_test::pumpUntil ([&map] { return ! map.getAnalysisController().isSaving(); }, 60000));

    EXPECT_FALSE (oldFile.exists()) << "the save wrote its model by the old name: a second map";
    expectTheFinishedBuildIn (newFile);
}

// A save that does not end within the deadline used to hold the rename, and the message thread
// with it, for as long as it took: the rename now follows the save once it has ended.
TEST_F (CreateEditFixture, ARenameWhileASaveDoesNotEndFollowsItOnceItHasEnded)
{
    auto panel = makePanel();
    auto& map = focusMap (addBuiltMap ("Saving", uuidOf (3)));
    const auto oldFile = mapsFolder.getChildFile ("Saving.qnmap2");
    const auto newFile = mapsFolder.getChildFile ("Renamed.qnmap2");
    quarn_test::HeldMapWrite held (oldFile, "model");
    ASSERT_TRUE (buildUntilTheSaveIsHeld (map, held));

    // The write is still held and no other thread will release it, so this call can return only if
    // the rename does not insist on the save ending. An empty result here means accepted, not yet
    // carried out.
    EXPECT_EQ (panel->renameMap ("Renamed"), "");
    EXPECT_TRUE (held.isHolding()) << "the rename waited for the save";
    EXPECT_TRUE (oldFile.existsAsFile()) << "the file moved while its save still wrote it";

    held.release();
    // Waits for both conditions, since the file moves only after the save has ended and may not be
    // in its new place at that moment.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! map.getAnalysisController().isSaving() && newFile.existsAsFile(); }, 60000));
    EXPECT_FALSE (oldFile.exists()) << "the save wrote its model by the old name: a second map";
    EXPECT_EQ (map.name.getValue().toString(), "Renamed");
    expectTheFinishedBuildIn (newFile);
}

TEST_F (CreateEditFixture, RenameOntoAnotherMapsFileAsks)
{
    auto panel = makePanel();
    auto& other = addBuiltMap ("Taken", uuidOf (9));
    // Its uuid equals that of the map being renamed, so any code that removed maps by uuid instead
    // of by file would take this one as well.
    auto& twin = addMap ("Twin of mine", uuidOf (1), 0.5); // shares the uuid of the panel's map
    auto& mine = focusMap (addBuiltMap ("Mine", uuidOf (1)));
    const auto taken = mapsFolder.getChildFile ("Taken.qnmap2");

    // The result is empty although nothing has been renamed yet: the question is open and the
    // dialog's answer decides. Button 1 declines and button 0 confirms.
    EXPECT_EQ (panel->renameMap ("Taken"), "");
    auto& dialog = stage.getDialog();
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessageLabel().getText(), "Taken.qnmap2");
    dialog.pressButton (1);
    EXPECT_EQ (mine.name.getValue().toString(), "Mine");
    // Declining must also put the name field back, or it would go on showing a name the map does
    // not have.
    EXPECT_EQ (panel->getNameLabel().getText(), "Mine");
    EXPECT_EQ (library.getChildrenOfType<model::LibraryElement>().size(), 3u);

    EXPECT_EQ (panel->renameMap ("Taken"), "");
    dialog.pressButton (0);
    EXPECT_EQ (mine.name.getValue().toString(), "Taken");
    EXPECT_EQ (model::getLocalFileOfResource (mine.getResourcePath()), taken);
    EXPECT_FALSE (mapsFolder.getChildFile ("Mine.qnmap2").exists());
    const auto maps = library.getChildrenOfType<model::LibraryElement>();
    // The replaced map may no longer exist at this point, so only its address is compared and it
    // must not be read.
    EXPECT_EQ (std::count (maps.begin(), maps.end(), &other), 0) << "the map whose file was the target went";
    EXPECT_EQ (std::count (maps.begin(), maps.end(), &twin), 1) << "a map merely sharing the uuid stays";
    EXPECT_EQ (std::count (maps.begin(), maps.end(), &mine), 1);
}

TEST_F (CreateEditFixture, DeleteRemovesTheMapFileAndEntryButNoSamples)
{
    auto panel = makePanel();
    sampleFolder.createDirectory();
    const auto sample = sampleFolder.getChildFile ("kick.wav");
    // Not a valid recording, which does not matter here: only whether the file survives the
    // deletion is checked.
    sample.replaceWithText ("RIFF");
    auto& twin = addMap ("Twin", uuidOf (1), 0.5);
    auto& map = focusMap (addBuiltMap ("Doomed", uuidOf (1)));
    // Fetched before the deletion, as the map cannot be asked for its path once it is gone.
    const auto file = model::getLocalFileOfResource (map.getResourcePath());

    panel->askDeleteMap();
    // Button 1 declines, and both the file and the binding must be untouched before the question
    // is asked again.
    stage.getDialog().pressButton (1);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (panel->getElement(), &map);

    panel->askDeleteMap();
    EXPECT_EQ (stage.getDialog().getMessageLabel().getText(), "(No sample files will be deleted)");
    stage.getDialog().pressButton (0);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (sample.existsAsFile());
    EXPECT_EQ (panel->getElement(), nullptr);
    EXPECT_EQ (static_cast<int> (library.libraryFocus.getValue()), -1);
    const auto maps = library.getChildrenOfType<model::LibraryElement>();
    ASSERT_EQ (maps.size(), 1u);
    EXPECT_EQ (maps.front(), &twin) << "the bound map went, not another with its uuid";
}

TEST_F (CreateEditFixture, PausingAndCancellingFollowTheOverlayButtons)
{
    auto panel = makePanel();
    // Progress 0.4 without a pause is the state in which the overlay with its stop button shows;
    // the same value gives the "40%" once the map is paused.
    auto& map = addMap ("Mine", uuidOf (1), 0.4);
    focusMap (map);
    ASSERT_TRUE (panel->getProgressView().isVisible());
    press (panel->getProgressView().getStopButton());
    EXPECT_TRUE (static_cast<bool> (map.analysisPause.getValue()));
    stage.finishAnimations();
    EXPECT_FALSE (panel->getProgressView().isVisible());
    EXPECT_TRUE (panel->getResume().button->isVisible());
    EXPECT_EQ (panel->getPercentLabel().getText(), "40%");

    // Cancelling gives up the partial build: the map returns to the unbuilt state instead of
    // staying at 40 percent.
    press (*panel->getCancel().button);
    EXPECT_EQ (panel->getMapState(), Panel::Unbuilt);
}

// Writes pictures of the panel's main states for looking at. Little is asserted beyond what makes
// sure that a picture shows the state it is named after.
TEST_F (CreateEditFixture, Pictures)
{
    stage.setSize (1200, 750);
    const auto picture = [this] (const char* name)
    {
        // Animations are finished before each snapshot, so no picture shows a slide halfway
        // through.
        stage.finishAnimations();
        quarn_test::writePicture (toolkit_test::snapshot (stage), juce::String ("library-edit-") + name);
    };
    sampleFolder.createDirectory();
    auto panel = makePanel (1200, 750);

    auto& builtIn = addBuiltMap ("Quarn Drums", juce::String::repeatedString ("1", 32));
    builtIn.analysisDate.setValue (juce::Time::getCurrentTime().toISO8601 (true), nullptr);
    focusMap (builtIn);
    picture ("built");

    auto& fresh = addMap ("New Map", uuidOf (1), 0.0);
    focusMap (fresh);
    picture ("new");
    panel->getFolderList().addFiles ({ sampleFolder, folder.getChildFile ("roaming") }, true);
    picture ("new-with-folders");

    auto& building = addMap ("Breaks and Loops", uuidOf (2), 0.42);
    building.analysisProgressMessage.setValue ("Analysing kick_042.wav", nullptr);
    focusMap (building);
    picture ("building");
    building.analysisPause.setValue (true, nullptr);
    panel->updateState();
    picture ("paused");

    focusMap (builtIn);
    panel->toggleAdvanced();
    auto& hinting = *panel->getHinting().toggle;
    hinting.mouseDown (toolkit_test::mouseEvent (hinting, { 8.0f, 8.0f }));
    hinting.mouseUp (toolkit_test::mouseEvent (hinting, { 8.0f, 8.0f }));
    ASSERT_TRUE (panel->getHinting().marker.highlighted);
    picture ("advanced-pending");
    panel->getHinting().toggle->mouseUp (toolkit_test::mouseEvent (hinting, { 8.0f, 8.0f }));
    panel->toggleAdvanced();

    auto& changed = addBuiltMap ("Changed Folders", uuidOf (3));
    // The analysis date lies long before the sample folder was made, so the folder counts as
    // changed since then. The result does not appear at once, which is why messages are pumped
    // until the label shows.
    changed.analysisDate.setValue ("2001-01-01T00:00:00.000Z", nullptr);
    focusMap (changed);
    ASSERT_TRUE (quarn_test::pumpUntil ([&panel] { return panel->getChangesLabel().isVisible(); }));
    picture ("folder-changes");

    library.libraryFocus.setValue (-1, nullptr);
    stage.finishAnimations();
}
