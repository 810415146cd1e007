/*
 * Builds the map browser over test library models and checks its grid, focus bookkeeping, scanning
 * display, import of first-generation maps and loaded marker. Tests change the models or send
 * clicks, then read the result from the tiles or from values such as libraryFocus, which holds an
 * index among the library's map entries. The create tile takes part in the grid, so tile counts
 * are one higher than map counts. Import tests put files in the Libraries folder before they build
 * the browser or bar that looks for them.
 */
#include "view/map/LibraryViewFixtures.h"

#include "model/map/Map.h"
#include "model/map/SampleMapConvertor.h"
#include "platform/Launcher.h"
#include "view/map/LibraryBrowser.h"
#include "view/map/LibraryElement.h"
#include "view/map/Quarn1MapImportBar.h"

namespace
{
using library_views_test::LibraryModels;

struct LibraryBrowserFixture : public ::testing::Test, public LibraryModels
{
    // Stage and browser get the same size. The inner view is 20 pixels narrower than the browser,
    // so the default width of 1000 leaves 980 for the grid.
    std::unique_ptr<view::LibraryBrowser> makeBrowser (int width = 1000, int height = 700)
    {
        auto made = std::make_unique<view::LibraryBrowser> (library, browser, *application);
        stage.setSize (width, height);
        stage.addAndMakeVisible (*made);
        made->setBounds (0, 0, width, height);
        return made;
    }

    // Reads the tiles in the order they are displayed, which can differ from the order in the
    // library. A tile without an element is the create tile and appears as "+".
    static juce::StringArray namesInOrder (const view::LibraryBrowser& b)
    {
        juce::StringArray names;
        for (auto* tile : const_cast<view::LibraryBrowser&> (b).getInternalView().getTilesInDisplayOrder())
            names.add (tile->getElement() != nullptr ? tile->getElement()->name.getValue().toString() : "+");
        return names;
    }
};

// The uuid in the file name is what ties a first-generation map to a library entry. The text is no
// valid map, which is enough for finding and counting it.
void writeLegacyMap (const juce::String& uuid)
{
    const auto file = model::Library::getLibrariesFolder().getChildFile (uuid + "_lib.txt");
    // The folder may not exist yet, and the write needs it.
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("not a real first-generation map");
}
} // namespace

TEST_F (LibraryBrowserFixture, GridColumnsLeftEdgeAndHeightFollowTheWidth)
{
    struct Case
    {
        int innerWidth, columns, leftEdge;
    };
    // Tiles are 200 wide with 20 between them. One column leaves (488 - 200) / 2 = 144 on the
    // left, two leave (489 - 420) / 2 = 34 rounded down, and four leave (1000 - 860) / 2 = 70. The
    // widths 488 and 489 pin the point where the second column appears.
    const Case cases[] = { { 488, 1, 144 }, { 489, 2, 34 }, { 1000, 4, 70 } };

    auto browserView = makeBrowser();
    auto& inner = browserView->getInternalView();
    for (const auto& c : cases)
    {
        browserView->setSize (c.innerWidth + 20, 700);
        EXPECT_EQ (inner.getWidth(), c.innerWidth);
        EXPECT_EQ (inner.getNumColumns(), c.columns) << c.innerWidth;
        EXPECT_EQ (inner.getLeftEdge(), c.leftEdge) << c.innerWidth;
    }

    // Only the create tile: one row, 60 above and below.
    EXPECT_EQ (inner.getCreateTile().getBounds(), juce::Rectangle<int> (inner.getLeftEdge(), 60, 200, 150));
    // 60 + 150 + 60 = 270.
    EXPECT_EQ (inner.getHeight(), 270);

    // Seven tiles in three columns fill three rows.
    browserView->setSize (720 + 20, 700);
    ASSERT_EQ (inner.getNumColumns(), 3);
    for (int i = 0; i < 6; ++i)
        addMap ("Map " + juce::String (i), uuidOf (i));
    EXPECT_EQ (inner.getNumTiles(), 7);
    // Rows are 60 apart as well: 60 + 3 * 150 + 2 * 60 + 60 = 690. The seventh tile stands alone
    // in the third row, at y = 60 + 2 * (150 + 60) = 480.
    EXPECT_EQ (inner.getHeight(), 690);
    EXPECT_EQ (inner.getTilesInDisplayOrder().back()->getPosition(), juce::Point<int> (inner.getLeftEdge(), 480));
}

TEST_F (LibraryBrowserFixture, BuiltInMapsComeFirstThenNamesWithoutCase)
{
    addMap ("beta", uuidOf (1));
    addMap ("gamma", uuidOf (2));
    addMap ("Alpha", uuidOf (3));
    // By name this map would come last, so its place right after the create tile can't come from
    // the alphabetical order.
    addMap ("zz Built In", juce::String::repeatedString ("0", 31) + "1");
    auto browserView = makeBrowser();
    EXPECT_EQ (namesInOrder (*browserView), juce::StringArray ({ "+", "zz Built In", "Alpha", "beta", "gamma" }));
}

TEST_F (LibraryBrowserFixture, NewMapTakesTheFirstFreeNumberAndIsFocused)
{
    auto browserView = makeBrowser();
    auto& inner = browserView->getInternalView();

    // The comparison is case-sensitive: "new map" does not use up "New Map", so number 1 is still
    // free.
    addMap ("new map", uuidOf (1));
    EXPECT_EQ (view::LibraryBrowser::findNewMapName (library), std::make_pair (juce::String ("New Map"), 1));
    addMap ("New Map", uuidOf (2));
    addMap ("New Map 3", uuidOf (3));

    // "New Map" and "New Map 3" are taken by now, so the gap at 2 is filled before going on to 4.
    inner.tileClicked (inner.getCreateTile());
    auto maps = library.getChildrenOfType<model::LibraryElement>();
    ASSERT_EQ (maps.size(), 4u);
    auto* created = maps.back();
    EXPECT_EQ (created->name.getValue().toString(), "New Map 2");
    EXPECT_EQ (created->acronym.getValue().toString(), "M2");
    EXPECT_EQ (created->uuid.getValue().toString().length(), 32);
    EXPECT_NE (juce::Colour (created->colour1.getValue().toString().getHexValue32()).getAlpha(), 0);
    // The new entry is the fourth map, so its index is 3.
    EXPECT_EQ (static_cast<int> (library.libraryFocus.getValue()), 3);
    EXPECT_NE (inner.findTile (created), nullptr);
    EXPECT_EQ (inner.getNumTiles(), 5);
}

TEST_F (LibraryBrowserFixture, ClickedTileStoresItsVisibleCentreAndFocusesItsMap)
{
    // Progress 0.5 keeps the maps unfinished. A click on a finished map would try to open it and
    // not set the focus.
    for (int i = 0; i < 12; ++i)
        addMap ("Map " + juce::String (i), uuidOf (i), 0.5);
    auto browserView = makeBrowser (1000, 400);
    auto& inner = browserView->getInternalView();
    // Scrolling makes the difference between a tile's place in the grid and its place on screen
    // visible to the checks below.
    browserView->setViewPosition (0, 300);

    auto* tile = inner.findTile (library.getChildOfTypeAt<model::LibraryElement> (5));
    ASSERT_NE (tile, nullptr);
    tile->mouseUp (toolkit_test::mouseEvent (*tile, { 10.0f, 10.0f }));
    EXPECT_EQ (static_cast<int> (library.libraryFocus.getValue()), 5);
    // The stored point is the tile's centre, half of 200 by 150, and not the mouse position (10,
    // 10). The scroll offset of 300 is subtracted from y, while x needs no correction because the
    // view is not scrolled sideways.
    EXPECT_EQ (static_cast<int> (library.libraryFocusScreenX.getValue()), tile->getX() + 100);
    EXPECT_EQ (static_cast<int> (library.libraryFocusScreenY.getValue()), tile->getY() + 75 - 300);
}

TEST_F (LibraryBrowserFixture, ContentStateDecidesBetweenGridAndScanning)
{
    struct Case
    {
        int state;
        bool grid, scanning, refresh;
    };
    // One browser passes through these states in order, so the last case also proves that the
    // spinner and label go away again after scanning.
    const Case cases[] = { { 0, true, false, false }, { 1, true, false, false }, { 2, false, true, false },
                           { 4, false, true, false }, { 6, false, true, false }, { 7, true, false, true } };

    auto browserView = makeBrowser();
    for (const auto& c : cases)
    {
        browser.contentState.setValue (c.state, nullptr);
        // The parts are checked in their final state, after any running fade.
        stage.finishAnimations();
        EXPECT_EQ (browserView->getInternalView().isVisible(), c.grid) << c.state;
        EXPECT_EQ (browserView->getSpinner().isVisible(), c.scanning) << c.state;
        EXPECT_EQ (browserView->getScanningLabel().isVisible(), c.scanning) << c.state;
        EXPECT_EQ (browserView->getRefreshButton().isShown(), c.refresh) << c.state;
    }
    EXPECT_EQ (browserView->getScanningLabel().getText(), "Scanning for Maps...");
}

TEST_F (LibraryBrowserFixture, CloseButtonHidesThePanel)
{
    application->showMapBrowserPanel.setValue (true, nullptr);
    auto browserView = makeBrowser();
    auto& close = browserView->getCloseButton();
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (20, 20, 20, 20));
    // The refresh button mirrors the close button: 960 + 20 leaves the same margin of 20 at the
    // right edge.
    EXPECT_EQ (browserView->getRefreshButton().getBounds(), juce::Rectangle<int> (960, 20, 20, 20));
    close.mouseDown (toolkit_test::mouseEvent (close, { 10.0f, 10.0f }));
    close.mouseUp (toolkit_test::mouseEvent (close, { 10.0f, 10.0f }));
    EXPECT_FALSE (static_cast<bool> (application->showMapBrowserPanel.getValue()));
}

TEST_F (LibraryBrowserFixture, RemovedMapTakesTheFocusWithItAndLaterMapsKeepTheirs)
{
    struct Case
    {
        int focus, removed, expected;
    };
    // Focus on the removed map, on a later one, on an earlier one, and none.
    const Case cases[] = { { 2, 2, -1 }, { 3, 1, 2 }, { 1, 2, 1 }, { -1, 0, -1 } };

    auto browserView = makeBrowser();
    for (const auto& c : cases)
    {
        library.removeAllChildren (nullptr);
        for (int i = 0; i < 4; ++i)
            addMap ("Map " + juce::String (i), uuidOf (i));
        // Kept as a pointer before the removal, so that the check can tell whether the adjusted
        // index still leads to the same map and not just to a plausible number.
        auto* focused = c.focus >= 0 ? library.getChildOfTypeAt<model::LibraryElement> (c.focus) : nullptr;
        library.libraryFocus.setValue (c.focus, nullptr);

        library.removeGivenChildGroup (library.getChildOfTypeAt<model::LibraryElement> (c.removed), nullptr);
        const auto focus = static_cast<int> (library.libraryFocus.getValue());
        EXPECT_EQ (focus, c.expected) << c.focus << " " << c.removed;
        if (c.expected >= 0)
        {
            EXPECT_EQ (library.getChildOfTypeAt<model::LibraryElement> (focus), focused);
        }
        // Three remaining maps and the create tile.
        EXPECT_EQ (browserView->getInternalView().getNumTiles(), 4);
    }
}

TEST_F (LibraryBrowserFixture, ImportBarCountsOnlyFirstGenerationMapsNotInTheLibrary)
{
    {
        auto browserView = makeBrowser();
        EXPECT_EQ (browserView->getInternalView().getImportBar(), nullptr) << "no Libraries folder";
    }

    const auto converted = juce::String ("0123456789abcdef0123456789abcdef");
    // This uuid exists both as an old file and as a library entry, so the map counts as converted
    // and leaves nothing to import.
    writeLegacyMap (converted);
    addMap ("Converted", converted);
    {
        auto browserView = makeBrowser();
        EXPECT_EQ (browserView->getInternalView().getImportBar(), nullptr) << "every map converted";
    }

    // Neither of these uuids is in the library, so the count is 2 although three old files are on
    // disk.
    writeLegacyMap ("fedcba9876543210fedcba9876543210");
    writeLegacyMap ("00000000000000000000000000000001");
    auto browserView = makeBrowser();
    auto* bar = browserView->getInternalView().getImportBar();
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (bar->getCountLabel().getText(), "Found (2) Quarn 1 maps.");
    // The inner width of 980 less the bar's 318 and a margin of 30 puts it at x = 632. Inside, the
    // import button ends at 290, and after a gap of 8 the folder button fills the rest up to 318.
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (980 - 318 - 30, 20, 318, 28));
    EXPECT_EQ (bar->getImportButton().getBounds(), juce::Rectangle<int> (190, 0, 100, 28));
    EXPECT_EQ (bar->getFolderButton().getBounds(), juce::Rectangle<int> (298, 4, 20, 20));
}

TEST_F (LibraryBrowserFixture, ImportStartsOneConversionAtATimeAndOnlyWithAContentFolder)
{
    writeLegacyMap ("fedcba9876543210fedcba9876543210");
    // The bar works from the list of old maps passed in, so the file has to be written before this
    // line.
    view::Quarn1MapImportBar bar (library, browser, model::SampleMapConvertor::findLegacyMaps());

    // A relative path does not count as a content folder, so no converter is added.
    browserSettings->mainContentFolder.setValue ("relative/content", nullptr);
    bar.startImport();
    EXPECT_EQ (library.getChildOfType<model::SampleMapConvertor>(), nullptr);

    browserSettings->mainContentFolder.setValue (contentFolder.getFullPathName(), nullptr);
    int changes = 0;
    data::CallbackHandles handles;
    bar.addOnChanged (handles, [&changes] { ++changes; }, &handles);
    // The second call finds the converter of the first still in the library and adds none.
    bar.startImport();
    bar.startImport();
    EXPECT_EQ (library.getChildrenOfType<model::SampleMapConvertor>().size(), 1u);

    auto* convertor = library.getChildOfType<model::SampleMapConvertor>();
    // The conversion goes on while messages are pumped, so the test waits for a state of 2 or more
    // before it looks at the number of notifications.
    ASSERT_TRUE (quarn_test::pumpUntil ([convertor] { return static_cast<int> (convertor->state.getValue()) >= 2; }));
    EXPECT_EQ (changes, 1);
    bar.startImport();
    EXPECT_EQ (library.getChildrenOfType<model::SampleMapConvertor>().size(), 1u) << "a finished converter stays until closed";
    library.removeGivenChildGroup (convertor, nullptr);
}

TEST_F (LibraryBrowserFixture, FolderButtonRevealsThroughTheLauncher)
{
    juce::StringArray started;
    // Records the arguments and reports success, so the test does not open a real file manager.
    platform::Launcher::ScopedOverride launcher ([&started] (const juce::StringArray& arguments)
                                                 {
                                                     started = arguments;
                                                     return true;
                                                 });
    // The bar gets an empty list of maps. Whether the folder can be shown depends on the folder
    // itself and not on that list.
    view::Quarn1MapImportBar bar (library, browser, {});
    bar.revealLegacyFolder();
    EXPECT_TRUE (started.isEmpty()) << "no folder, nothing to show";

    writeLegacyMap ("fedcba9876543210fedcba9876543210");
    bar.revealLegacyFolder();
    EXPECT_FALSE (started.isEmpty());
    EXPECT_TRUE (started.joinIntoString (" ").contains ("Libraries"));
}

TEST_F (LibraryBrowserFixture, TheOpenMapsEntryWearsTheRing)
{
    const auto file = contentFolder.getChildFile ("QuarnMaps/Open.qnmap2");
    library_views_test::writeSmallMapFile (file, "Open", uuidOf (1));
    auto& open = addMap ("Open", uuidOf (1));
    open.setResourcePath (model::ResourcePath (model::ResourcePath::escapeField (file.getFullPathName())));
    // The twin shares the uuid but is not given the file's path, so the uuid alone is not enough
    // to mark an entry as loaded.
    auto& twin = addMap ("Same uuid, other file", uuidOf (1));
    auto browserView = makeBrowser();

    // An empty error message means the map was opened. The browser already exists, so its tile has
    // to pick up the change.
    ASSERT_EQ (model::Library::openMapFile (open.getResourcePath(), application, settings).getErrorMessage(), "");
    EXPECT_TRUE (static_cast<bool> (open.isLoaded.getValue()));
    EXPECT_FALSE (static_cast<bool> (twin.isLoaded.getValue()));
    EXPECT_TRUE (browserView->getInternalView().findTile (&open)->isShownLoaded());

    // Taking the map out of the application must clear the mark on the library entry too.
    application->removeGivenChildGroup (application->getChildOfType<model::Map>(), nullptr);
    EXPECT_FALSE (static_cast<bool> (open.isLoaded.getValue()));
}
