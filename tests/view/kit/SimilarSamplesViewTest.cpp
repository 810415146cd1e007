// The similar-samples panel: following the pad, both searches, the tiles' layout, the try and
// restore clicks, dragging a tile and the background analysis.
#include "SimilarSamplesFixture.h"

#include "view/toolkit/PanelHeader.h"
#include "view/toolkit/Spinner_3Dot.h"

#include <gtest/gtest.h>

using similar_test::PanelFixture;

namespace
{
/** Sample 0 in the middle; the rest at growing distances, 3 and 5 (and 8 and 9) tied. */
std::vector<juce::Point<float>> ringPlaces()
{
    // Twelve samples surround sample 0 but the panel has ten tiles, so the two farthest, 4 at 0.9
    // and 12 at 0.95, must drop out.
    return { { 0.0f, 0.0f },  { 0.5f, 0.0f },  { 0.3f, 0.0f },  { 0.2f, 0.0f },   { 0.9f, 0.0f },
             { -0.2f, 0.0f }, { 0.0f, 0.25f }, { 0.0f, -0.6f }, { 0.0f, 0.45f }, { 0.0f, -0.45f },
             { 0.7f, 0.0f },  { 0.1f, 0.0f },  { 0.95f, 0.0f } };
}

// Bounds are relative to the parent, so heights here count from the top of the tile area and not
// from the top of the panel.
juce::Rectangle<int> boundsInArea (const view::SimilarSample& tile) { return tile.getBounds(); }
} // namespace

TEST (SimilarSamples, MapNeighboursComeNearestFirstWithTiesInLibraryOrder)
{
    PanelFixture f (similar_test::makePlacedData (ringPlaces()));
    f.holdMapSample (2, 0);
    f.root.select ({ 2 });

    // The distances behind this order are 0.1, 0.2, 0.2, 0.25, 0.3, 0.45, 0.45, 0.5, 0.6 and 0.7.
    // In both ties the lower index comes first, 3 before 5 and 8 before 9. The pad's own sample 0
    // is left out.
    EXPECT_EQ (f.tileIndices(), (std::vector<int> { 11, 3, 5, 6, 2, 8, 9, 1, 7, 10 }));
    ASSERT_NE (f.view->getCentreTile(), nullptr);
    // The centre tile takes its colour from the pad, whereas a neighbour takes the colour of its
    // point on the map.
    EXPECT_EQ (f.view->getCentreTile()->getTileColour(), juce::Colour (0xff3366cc));
    EXPECT_EQ (f.view->getSimilarTiles()[0]->getTileColour(), juce::Colour (f.map->getPointColour (11)));
    EXPECT_FALSE (f.view->getTileArea().isShowingEmptyText());
    // Positions from 0 upwards are neighbours, -1 is the centre tile and -2 means that no pad is
    // followed.
    EXPECT_EQ (f.view->getSelectedPosition(), -1);
    // The backup exists before anything is tried, so the centre tile has something to bring back.
    EXPECT_NE (f.view->getBackup(), nullptr);
}

TEST (SimilarSamples, TheKindOfSearchFollowsTheSampleIndexAndLibrary)
{
    struct Case
    {
        const char* name;
        const char* library;
        int index;
        bool features;
        size_t tiles;
        bool centre;
    };
    // The rows with features false leave the pad without a vector, so ten tiles in the first row
    // can come from the map places alone. Index 5 under a foreign id must not be read as sample 5
    // of this map.
    const Case cases[] = {
        { "map sample", similar_test::openLibrary, 5, false, 10, true },
        { "outside the map's points", similar_test::openLibrary, -1, false, 0, false },
        { "external index with this map's id", similar_test::openLibrary, 1000000, true, 10, true },
        { "another map's sample", "fedcba9876543210fedcba9876543210", 5, true, 10, true },
    };

    for (const auto& c : cases)
    {
        PanelFixture f (quarn_test::makeLibraryData (30));
        auto& pad = f.root.pad (4);
        // The pad borrows the features of sample 9, at distance zero from it. Sample 9 in first
        // place therefore shows that the search went by features. The vector is set before the
        // selection that starts the search.
        pad.featureVector = c.features ? f.map->getLibrarySample (9)->dna : std::vector<double>();
        f.holdMapSample (4, c.index, c.library);
        f.root.select ({ 4 });

        EXPECT_EQ (f.view->getSimilarTiles().size(), c.tiles) << c.name;
        EXPECT_EQ (f.view->getCentreTile() != nullptr, c.centre) << c.name;
        if (c.features)
        {
            EXPECT_EQ (f.view->getSimilarTiles()[0]->getMapSampleIndex(), 9) << c.name << ": the same features come first";
        }
    }
}

TEST (SimilarSamples, FollowsTheLastSelectedPad)
{
    PanelFixture f (quarn_test::makeLibraryData (30));
    f.holdMapSample (1, 3);
    f.holdMapSample (2, 4);

    f.root.select ({ 1, 2 });
    EXPECT_EQ (f.view->getCurrentSample(), &f.root.pad (2));
    EXPECT_EQ (f.view->getStripColour(), juce::Colour (0xff3366cc));
    // Kept for comparing addresses: if the tiles were rebuilt while the old ones still existed,
    // the first tile would have another address.
    auto* firstTile = f.view->getSimilarTiles().front().get();

    // Pad 2 was the last of the two selected pads and is now the only one, so the followed pad
    // stays the same and no new search is due.
    f.root.select ({ 2 });
    EXPECT_EQ (f.view->getSimilarTiles().front().get(), firstTile) << "the followed pad again changes nothing";

    // A colour written from outside reaches the strip without a new selection.
    f.root.pad (2).sampleColour.setValue ("ff00ff00", nullptr);
    EXPECT_EQ (f.view->getStripColour(), juce::Colour (0xff00ff00));

    // An empty path alone makes the pad count as empty, although its index and library id are
    // still set.
    f.root.pad (2).samplePath.setValue ("", nullptr);
    EXPECT_TRUE (f.view->getSimilarTiles().empty());
    EXPECT_TRUE (f.view->getTileArea().isShowingEmptyText());

    // Having no pad differs from having an empty one: the current sample is null, the strip turns
    // white and the position is -2.
    f.root.select ({});
    EXPECT_EQ (f.view->getCurrentSample(), nullptr);
    EXPECT_EQ (f.view->getStripColour(), juce::Colours::white);
    EXPECT_EQ (f.view->getSelectedPosition(), -2);

    f.root.select ({ 7 });
    EXPECT_TRUE (f.view->getTileArea().isShowingEmptyText()) << "a pad without a sample";
    EXPECT_EQ (f.view->getCentreTile(), nullptr);
}

TEST (SimilarSamples, AClosedPanelDoesNotSearchAndOpeningSearchesOnlyAFullyLoadedPad)
{
    // 0.999 lies just below the end of loading and shows that nearly loaded is not enough.
    for (const auto progress : { 1.0, 0.999 })
    {
        // The panel starts closed, so that the selection below comes before the opening.
        PanelFixture f (quarn_test::makeLibraryData (30), 40, 700, false);
        // A closed panel does not watch the loading of samples; the same is checked again after it
        // has been opened and closed.
        EXPECT_FALSE (f.view->isWatchingSampleLoading());
        f.holdMapSample (1, 3);
        f.root.pad (1).loadProgress.setValue (progress, nullptr);
        f.root.select ({ 1 });
        EXPECT_TRUE (f.view->getSimilarTiles().empty());

        f.root.application->showSimilarSamplesPanel.setValue (true, nullptr);
        // The panel opens in an animation, so the open amount reaches 1 when that has been run to
        // its end.
        f.stage.finishAnimations();
        EXPECT_FLOAT_EQ (f.view->getOpenAmount(), 1.0f);
        EXPECT_EQ (f.view->getSimilarTiles().size(), progress == 1.0 ? 10u : 0u) << progress;

        f.root.application->showSimilarSamplesPanel.setValue (false, nullptr);
        f.stage.finishAnimations();
        EXPECT_FALSE (f.view->isWatchingSampleLoading());
    }
}

TEST (SimilarSamples, TilesStackOutwardFromTheCentreGettingSmaller)
{
    PanelFixture f (quarn_test::makeLibraryData (30), 40, 700);
    f.holdMapSample (1, 3);
    f.root.select ({ 1 });

    const auto& area = f.view->getTileArea();
    // The header takes the top 22 pixels, which leaves 678 of the 700 for the tiles.
    ASSERT_EQ (area.getBounds(), juce::Rectangle<int> (0, 22, 40, 678));
    const auto ah = area.getHeight();
    EXPECT_EQ (f.view->getCentreTile()->getBounds(), juce::Rectangle<int> (0, ah / 2 - 20, 40, 40));
    EXPECT_EQ (f.view->getSpinner().getBounds(), f.view->getCentreTile()->getBounds());

    // Two tiles share each size, one above and one below the centre, and each pair is 0.05 smaller
    // than the pair before.
    const float scales[] = { 0.95f, 0.95f, 0.90f, 0.90f, 0.85f, 0.85f, 0.80f, 0.80f, 0.75f, 0.75f };
    // Even positions go above the centre and odd ones below. Position 4 has rank 3, so its centre
    // lies at 339 - 3 * 52 = 183.
    const int ranks[] = { 1, -1, 2, -2, 3, -3, 4, -4, 5, -5 };
    for (size_t p = 0; p < 10; ++p)
    {
        const auto& tile = *f.view->getSimilarTiles()[p];
        EXPECT_FLOAT_EQ (tile.getScale(), scales[p]) << p;
        // The step of 52 is a tile of 40 and a gap of 12; eleven tiles and ten gaps need 560
        // pixels, which fit in 678.
        EXPECT_EQ (boundsInArea (tile).getCentreY(), ah / 2 - 52 * ranks[p]) << p;
        EXPECT_EQ (tile.getWidth(), 40) << p;
        // The scale shrinks the square drawn inside the tile and not the tile itself: at 0.95 the
        // square is 30.4 wide in a tile of 40.
        EXPECT_FLOAT_EQ (tile.getSquare().getWidth(), 32.0f * scales[p]) << p;
    }

    // Too short for eleven tiles and their gaps: the gap shrinks first, then the tiles.
    struct Case { int height; int side; int step; };
    // At height 522 the area is 500: eleven tiles of 40 leave 60 for ten gaps, so the step is 40 +
    // 6. At 422 the area is 400: no gap fits, and 400 / 11 rounds down to tiles of 36.
    for (const auto& c : { Case { 522, 40, 46 }, Case { 422, 36, 36 } })
    {
        f.view->setSize (40, c.height);
        const auto areaHeight = c.height - 22;
        EXPECT_EQ (f.view->getCentreTile()->getWidth(), c.side) << c.height;
        EXPECT_EQ (f.view->getSimilarTiles()[0]->getBounds().getCentreY(), areaHeight / 2 - c.step) << c.height;
        EXPECT_EQ (f.view->getSimilarTiles()[1]->getBounds().getCentreY(), areaHeight / 2 + c.step) << c.height;
    }
}

TEST (SimilarSamples, ClickingTriesRestoresAndAuditions)
{
    PanelFixture f (quarn_test::makeLibraryData (30));
    auto& pad = f.holdMapSample (1, 3);
    pad.gain.setValue (0.3, nullptr);
    pad.pitch.setValue (0.7, nullptr);
    f.root.select ({ 1 });
    // Counts are compared with this base, so transactions from the preparation do not matter.
    const auto base = f.root.undo().getNumTransactions();

    int auditions = 0;
    data::CallbackHandles handles;
    pad.onAuditionRequested.addToHandleList (handles, [&auditions] { ++auditions; }, &handles);

    // Fetches the tile anew at each use, because a new search would replace the tiles and leave a
    // stored reference dangling.
    auto tiles = [&f] (size_t p) -> view::SimilarSample& { return *f.view->getSimilarTiles()[p]; };
    // Both indices are noted before the first click, as the undo steps at the end are checked
    // against them.
    const auto first = tiles (0).getMapSampleIndex();
    const auto second = tiles (1).getMapSampleIndex();

    f.click (tiles (0));
    EXPECT_EQ (f.root.undo().getNumTransactions(), base + 1);
    EXPECT_EQ (f.root.lastUndoName(), "Set similar Sample");
    EXPECT_EQ ((int) pad.sampleIndex.getValue(), first);
    EXPECT_FLOAT_EQ ((float) pad.gain.getValue(), 0.3f) << "the pad keeps its gain";
    EXPECT_EQ (f.view->getSelectedPosition(), 0);
    // The click makes the panel busy, and it stays so until the pad's load progress is back at
    // 1.0.
    EXPECT_TRUE (f.view->isBusy());
    EXPECT_TRUE (tiles (0).isSelected());
    EXPECT_EQ (f.view->getStripColour(), juce::Colour (0xff3366cc)) << "the panel's own write keeps the strip";

    // The engine loads the tried sample; the tiles stay while the user tries them.
    auto* tileBefore = &tiles (0);
    pad.loadProgress.setValue (0.4, nullptr);
    // Reaching 1.0 would normally be a reason to search. Here it just ends the busy state, or the
    // tiles would be rebuilt around the tried sample.
    pad.loadProgress.setValue (1.0, nullptr);
    EXPECT_EQ (&tiles (0), tileBefore);
    EXPECT_FALSE (f.view->isBusy());

    f.click (tiles (0));
    EXPECT_EQ (auditions, 1) << "the selected tile again auditions";
    EXPECT_EQ (f.root.undo().getNumTransactions(), base + 1);

    // A second try moves the selection and adds a transaction of its own, so the two tries can be
    // undone one by one.
    f.click (tiles (1));
    EXPECT_FALSE (tiles (0).isSelected());
    EXPECT_EQ ((int) pad.sampleIndex.getValue(), second);
    EXPECT_EQ (f.root.undo().getNumTransactions(), base + 2);

    // The restore goes back past both tries to sample 3, not to the first tile, and is itself one
    // undoable transaction.
    f.click (*f.view->getCentreTile());
    EXPECT_EQ ((int) pad.sampleIndex.getValue(), 3) << "the centre brings back the sample before the first try";
    EXPECT_EQ (pad.samplePath.getValue().toString(), "/samples/pad1.wav");
    EXPECT_FLOAT_EQ ((float) pad.pitch.getValue(), 0.7f);
    EXPECT_EQ (f.root.undo().getNumTransactions(), base + 3);
    EXPECT_EQ (f.root.lastUndoName(), "Set similar Sample");
    EXPECT_EQ (f.view->getSelectedPosition(), -1);

    // Three undos walk back the three transactions: the restore gives the second tile again, the
    // second try gives the first, and the first try gives sample 3.
    f.root.undo().undo();
    EXPECT_EQ ((int) pad.sampleIndex.getValue(), second);
    f.root.undo().undo();
    EXPECT_EQ ((int) pad.sampleIndex.getValue(), first);
    EXPECT_FLOAT_EQ ((float) pad.gain.getValue(), 0.3f);
    f.root.undo().undo();
    EXPECT_EQ ((int) pad.sampleIndex.getValue(), 3);
    EXPECT_FLOAT_EQ ((float) pad.pitch.getValue(), 0.7f);
}

TEST (SimilarSamples, ANeighbourTileDescribesItsSampleForThePads)
{
    PanelFixture f (quarn_test::makeLibraryData (30));
    f.holdMapSample (1, 3);
    f.root.select ({ 1 });

    const auto& tile = *f.view->getSimilarTiles()[0];
    const auto description = tile.getDragDescription();
    ASSERT_NE (description.getDynamicObject(), nullptr);
    // The count pins the description to the three properties checked below, so an added one fails
    // here.
    EXPECT_EQ (description.getDynamicObject()->getProperties().size(), 3);
    EXPECT_EQ (description["content_type"].toString(), "SimilarSample");
    EXPECT_EQ ((int) description["map_sample_index"], tile.getMapSampleIndex());
    EXPECT_EQ (description["colour"].toString(), juce::String::toHexString ((juce::int64) f.map->getPointColour (tile.getMapSampleIndex())));
}

TEST (SimilarSamples, HeaderClicksToggleThePanelOrTheStaggeredGrowth)
{
    PanelFixture f (quarn_test::makeLibraryData (5));
    auto& header = f.view->getHeader();
    // The setting is static and outlives the view, so it is noted here and put back at the end to
    // keep later tests unaffected.
    const auto staggered = view::SimilarSamplesView::isStaggeredGrowth();

    // The event belongs to the header but is handed to the view, which handles the header's
    // clicks. The right button switches the growth and leaves the panel open; the left one closes
    // it.
    f.view->mouseUp (kit_test::mouseEvent (header, kit_test::right, { 20.0f, 10.0f }));
    EXPECT_NE (view::SimilarSamplesView::isStaggeredGrowth(), staggered);
    EXPECT_TRUE ((bool) f.root.application->showSimilarSamplesPanel.getValue());

    f.view->mouseUp (kit_test::mouseEvent (header, kit_test::left, { 20.0f, 10.0f }));
    EXPECT_FALSE ((bool) f.root.application->showSimilarSamplesPanel.getValue());
    EXPECT_FALSE (f.view->getIconButton().getToggleState());

    view::SimilarSamplesView::setStaggeredGrowth (staggered);
}

TEST (SimilarSamples, APadWithoutFeaturesIsAnalysedAwayFromTheMessageThread)
{
    PanelFixture f (quarn_test::makeLibraryData (30));
    // Has audio but no feature vector, which is what makes the panel start an analysis.
    auto& pad = f.holdExternalFile (3, similar_test::makeDrumHit (80.0));
    f.root.select ({ 3 });

    EXPECT_TRUE (f.view->getSpinner().isVisible());
    EXPECT_TRUE (f.view->getSimilarTiles().empty());
    // The centre tile is there while the neighbours are still being worked out.
    ASSERT_NE (f.view->getCentreTile(), nullptr);

    ASSERT_TRUE (quarn_test::pumpUntil ([&f] { return ! f.view->getSimilarTiles().empty(); }, 20000));
    EXPECT_EQ (f.view->getSimilarTiles().size(), 10u);
    // The result is stored in the pad as well; a pad that has features is searched without an
    // analysis, as the next test shows.
    EXPECT_FALSE (pad.featureVector.empty());
    EXPECT_FALSE (f.view->getSpinner().isVisible());
}

TEST (SimilarSamples, AStaleAnalysisIsNeverAppliedToAnotherPad)
{
    PanelFixture f (quarn_test::makeLibraryData (30));
    auto& external = f.holdExternalFile (3, similar_test::makeDrumHit (80.0));
    auto& other = f.holdExternalFile (4, similar_test::makeDrumHit (200.0));
    // With features given, pad 4 gets its tiles at once, and a change to them afterwards could
    // come from pad 3's analysis alone.
    other.featureVector = f.map->getLibrarySample (12)->dna;

    f.root.select ({ 3 });
    EXPECT_TRUE (f.view->isAnalysing());
    // Following another pad ends the analysing state at once, without waiting for the first
    // result.
    f.root.select ({ 4 });
    EXPECT_FALSE (f.view->isAnalysing());
    EXPECT_FALSE (f.view->getSpinner().isVisible());
    const auto tiles = f.tileIndices();
    ASSERT_EQ (tiles.size(), 10u);

    // Give the first analysis every chance to come back.
    quarn_test::pumpMessages (1500);
    EXPECT_EQ (f.tileIndices(), tiles);
    // The late result is dropped altogether: it is not even stored in the pad it was made from.
    EXPECT_TRUE (external.featureVector.empty());
    EXPECT_EQ (other.featureVector, f.map->getLibrarySample (12)->dna);
}

TEST (SimilarSamples, ClosingThePanelWhileItAnalysesDropsTheAnalysis)
{
    PanelFixture f (quarn_test::makeLibraryData (30));
    auto& pad = f.holdExternalFile (3, similar_test::makeDrumHit (80.0));
    f.root.select ({ 3 });
    // Without a running analysis the rest of the test would pass without checking anything.
    ASSERT_TRUE (f.view->isAnalysing());

    f.view.reset();
    // The view is gone but its job may still run, so the test waits until no job is left.
    ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, 20000));
    // Delivers messages the finished job may have posted; a result that still reached the pad
    // would show in the check below.
    quarn_test::pumpMessages (50);
    EXPECT_TRUE (pad.featureVector.empty());
}
