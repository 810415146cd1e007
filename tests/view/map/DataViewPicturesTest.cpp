/*
 * Draws the display with the map that ships inside the plug-in, alone and within the whole editor,
 * checks coarse facts about the pictures and hands them to writePicture(). The fixture copies the
 * map into a temporary folder and opens it for each test. The tests of the display alone run once
 * with map mode 0, named earth, and once with 1, named galaxy. The map outlives each view, so
 * filters and colours set on it for one mode are undone before the next mode shows a new view.
 */
#include "view/map/DataViewFixture.h"

#include "model/map/MapFilterModel.h"
#include "view/StyleSheet.h"
#include "view/map/CategoryLabel.h"
#include "view/shell/RootViewFixture.h"
#include "model/ResourcePath.h"
#include "model/map/Library.h"

#include <gtest/gtest.h>

#include <limits>

using data_view_test::DisplayFixture;
using data_view_test::eventAt;

namespace
{
constexpr int pictureWidth = 1200;
constexpr int pictureHeight = 750;

// Lays out first, so that pending changes are in the picture. The snapshot is taken from the
// stage, cut to the view's bounds, rather than from the view itself.
juce::Image render (DisplayFixture& f)
{
    f.view->updateLayoutIfNeeded();
    return f.stage.createComponentSnapshot (f.view->getBounds(), false, 1.0f);
}

/** How many pixels of the picture differ clearly from the background. */
int drawnPixels (const juce::Image& image)
{
    // Looks at every second pixel both ways, about a quarter of them: 600 by 375 places in a 1200
    // by 750 picture. The limits in the tests are counts of these places.
    const auto background = juce::Colour (view::style::colours::map::background);
    auto count = 0;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
        {
            const auto c = image.getPixelAt (x, y);
            // The differences of the three channels are added up: 10 in each gives 30 and is not
            // counted, while 11, 10 and 10 give 31 and are.
            count += std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                             + std::abs (c.getBlue() - background.getBlue()) > 30 ? 1 : 0;
        }
    return count;
}

struct BuiltInMapPictures : public ::testing::Test
{
    void SetUp() override
    {
        // A map that cannot be loaded comes back as null; the fatal check then ends the set-up,
        // and the test body does not run.
        auto map = data_view_test::openBuiltInMap (folder.get());
        ASSERT_NE (map, nullptr);
        f = std::make_unique<DisplayFixture> (std::move (map));
    }

    void TearDown() override { f.reset(); }

    quarn_test::TemporaryFolder folder;
    std::unique_ptr<DisplayFixture> f;
};
} // namespace

TEST_F (BuiltInMapPictures, EarthAndGalaxyZoomedOutAndIn)
{
    for (const auto mode : { 0, 1 })
    {
        f->map->mapMode.setValue (mode, nullptr);
        auto& view = f->show (pictureWidth, pictureHeight);
        const auto name = juce::String (mode == 0 ? "map-earth" : "map-galaxy");
        ASSERT_GT (view.getFitZoom(), 0.0f);

        const auto fitted = render (*f);
        EXPECT_GT (drawnPixels (fitted), 2000) << name;
        quarn_test::writePicture (fitted, name + "-fit");

        // The translation is the negative of point 10's position, which brings that sample to the
        // middle of the view, so the close zoom has something to show.
        f->place (0.3f, { -f->map->getPoints()[10].x, -f->map->getPoints()[10].y });
        const auto close = render (*f);
        EXPECT_GT (drawnPixels (close), 500) << name;
        quarn_test::writePicture (close, name + "-zoomed-in");

        f->place (0.002f);
        quarn_test::writePicture (render (*f), name + "-zoomed-out");
        // The old view goes before the next show(), which would otherwise build its new view while
        // the old one was still alive on the same map. Clearing the flag lets the next mode fit
        // itself afresh instead of keeping the zoomed-out values.
        f->view.reset();
        f->map->hasPerformedInitialZoom.setValue (false, nullptr);
    }
}

TEST_F (BuiltInMapPictures, MidZoomAndAfterTheZoom)
{
    // Paints the view straight into an image. Unlike render() it forces no layout, and it is
    // called before, during and after the zoom, so the view has already drawn a frame when the
    // wheel moves.
    const auto paint = [] (view::DataView& view)
    {
        juce::Image image (juce::Image::RGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
        return image;
    };
    for (const auto mode : { 0, 1 })
    {
        f->map->mapMode.setValue (mode, nullptr);
        auto& view = f->show (pictureWidth, pictureHeight);
        const auto name = juce::String (mode == 0 ? "map-earth" : "map-galaxy");
        (void) paint (view);

        // Halfway through a wheel zoom about a point off the centre.
        const juce::Point<float> mouse (800.0f, 250.0f);
        view.mouseWheelMove (eventAt (view, mouse, {}, mouse), { 0.0f, 1.0f, false, false, false });
        // This stops the zoom part of the way. In galaxy mode the view must then report scaled
        // tiles; in earth mode it must not.
        f->stage.step (0.1f);
        const auto during = paint (view);
        EXPECT_EQ (view.isShowingScaledTiles(), mode == 1) << name;
        EXPECT_GT (drawnPixels (during), 500) << name;
        quarn_test::writePicture (during, name + "-mid-zoom");

        f->stage.step (1.0f);
        // Passing the end of the animation is not enough: each try paints once more and asks
        // whether scaled tiles are still on show, and the test stops if they do not go.
        ASSERT_TRUE (quarn_test::pumpUntil ([&]
        {
            (void) paint (view);
            return ! view.isShowingScaledTiles();
        })) << name;
        const auto after = paint (view);
        EXPECT_GT (drawnPixels (after), 500) << name;
        quarn_test::writePicture (after, name + "-after-zoom");
        f->view.reset();
        f->map->hasPerformedInitialZoom.setValue (false, nullptr);
    }
}

TEST_F (BuiltInMapPictures, HoverSelectionTrailAndTriggerRings)
{
    for (const auto mode : { 0, 1 })
    {
        f->map->mapMode.setValue (mode, nullptr);
        auto& view = f->show (pictureWidth, pictureHeight);
        const auto name = juce::String (mode == 0 ? "map-earth" : "map-galaxy");
        f->place (0.06f, {});

        // Walk the selection along a few samples: trail dots stay where it was.
        auto start = -1;
        // Picks the visible sample nearest to (450, 375), which is 150 pixels left of the middle,
        // so that the four moves to the right have room. Hidden points are passed over, and -1 is
        // left if no point is visible.
        auto nearest = std::numeric_limits<float>::max();
        const auto& points = f->map->getPoints();
        for (size_t i = 0; i < points.size(); ++i)
            if (const auto d = view.mapToScreen ({ points[i].x, points[i].y }).getDistanceFrom ({ 450.0f, 375.0f }); points[i].visible && d < nearest)
            {
                nearest = d;
                start = static_cast<int> (i);
            }
        ASSERT_NE (start, -1);
        view.selectMapSample (start, false, true);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
            f->stage.step (0.12f);
        }
        // Let a re-centring pan end, so that the selection is in view.
        f->stage.step (0.5f);
        f->stage.step (0.5f);
        // The pulse starts after the long steps; started before them, it would have aged by 1.0
        // more when the picture is taken.
        view.startTriggerPulse (view.getSelectedPoint());
        f->stage.step (0.1f);

        const auto selected = view.getSelectedPoint();
        ASSERT_NE (selected, -1);
        // In galaxy mode the mouse goes to the sample's own place. In earth mode a sample is shown
        // in a grid cell, so the mouse goes to the centre of that cell.
        const auto at = mode == 1 ? view.mapToScreen ({ f->map->getPoints()[(size_t) selected].x, f->map->getPoints()[(size_t) selected].y })
                                  : f->cellCentre (view.cellOf ({ f->map->getPoints()[(size_t) selected].x, f->map->getPoints()[(size_t) selected].y }));
        view.mouseMove (eventAt (view, at, {}, at));
        EXPECT_EQ (view.getHoveredPoint(), selected) << "at " << at.toString() << " cell " << view.cellOf ({ f->map->getPoints()[(size_t) selected].x, f->map->getPoints()[(size_t) selected].y }).toString()
                                                     << " of " << view.getColumns() << "x" << view.getRows();
        quarn_test::writePicture (render (*f), name + "-selection-trail-hover");
        f->view.reset();
    }
}

// The labels are drawn into the display's frame with the samples; the marks of the selection and
// of a played sample lie over them.
TEST_F (BuiltInMapPictures, TheMarksOfASampleUnderALabelLieOverTheLabel)
{
    for (const auto mode : { 0, 1 })
    {
        f->map->mapMode.setValue (mode, nullptr);
        auto& view = f->show (pictureWidth, pictureHeight);
        const auto name = juce::String (mode == 0 ? "map-earth" : "map-galaxy");
        view.updateLayoutIfNeeded();
        const view::CategoryLabel* snare = nullptr;
        for (const auto& label : view.getCategoryLabels())
            if (label->getText() == "snare")
                snare = label.get();
        ASSERT_NE (snare, nullptr);

        // Finds the visible sample nearest to the label's centre, so that its marks fall where the
        // text is.
        auto under = -1;
        auto nearest = std::numeric_limits<float>::max();
        const auto& points = f->map->getPoints();
        const auto centre = snare->getBounds().getCentre().toFloat();
        for (size_t i = 0; i < points.size(); ++i)
            if (const auto d = view.mapToScreen ({ points[i].x, points[i].y }).getDistanceFrom (centre); points[i].visible && d < nearest)
            {
                nearest = d;
                under = static_cast<int> (i);
            }
        ASSERT_NE (under, -1);
        const auto before = render (*f);
        view.selectMapSample (under, false, true);
        f->stage.step (0.5f);
        f->stage.step (0.5f);
        view.startTriggerPulse (under);
        f->stage.step (0.1f);
        const auto marked = render (*f);
        EXPECT_TRUE (toolkit_test::differ (before, marked)) << name;
        quarn_test::writePicture (marked, name + "-marks-under-a-label");
        f->view.reset();
        f->map->hasPerformedInitialZoom.setValue (false, nullptr);
    }
}

TEST_F (BuiltInMapPictures, FiltersGreyTheOthersAndDimTheirLabelsAndCategoryColours)
{
    for (const auto mode : { 0, 1 })
    {
        f->map->mapMode.setValue (mode, nullptr);
        auto& view = f->show (pictureWidth, pictureHeight);
        const auto name = juce::String (mode == 0 ? "map-earth" : "map-galaxy");

        // Bit 0 alone lets the kick category through, so labels of other categories dim.
        f->map->getFilterModel()->addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (0b1)), nullptr);
        auto dimmed = 0;
        for (const auto& label : view.getCategoryLabels())
            dimmed += label->isDimmed() ? 1 : 0;
        EXPECT_GT (dimmed, 0);
        quarn_test::writePicture (render (*f), name + "-filtered-kick");
        // The filter is cleared before the colours are switched on, so that the next picture shows
        // the category colours alone.
        f->map->getFilterModel()->clearAllFilters();

        f->map->showCategoryColours.setValue (true, nullptr);
        quarn_test::writePicture (render (*f), name + "-category-colours");
        f->map->showCategoryColours.setValue (false, nullptr);
        f->view.reset();
        f->map->hasPerformedInitialZoom.setValue (false, nullptr);
    }
}

TEST (EditorWithBuiltInMap, TheWholeEditorShowsTheOpenMapInPlace)
{
    quarn_test::RootViewModels models;
    const auto mapData = model::getEmbeddedMapData();
    const auto file = models.folder.getChildFile (model::Map::builtInMapFileName);
    ASSERT_TRUE (file.replaceWithData (mapData.getData(), mapData.getSize()));
    EXPECT_EQ (model::Library::openMapFile (model::ResourcePath (file.getFullPathName()), models.application, &models.settings).getErrorMessage(), "");
    auto* map = models.application->getChildOfType<model::Map>();
    ASSERT_NE (map, nullptr);
    ASSERT_FALSE (map->getPoints().empty());

    // The map is already open when the editor is built, so the first picture shows an editor that
    // started with a map.
    auto root = models.makeRootView (1200, 750);
    models.host.settle();
    const auto image = models.host.createComponentSnapshot (models.host.getLocalBounds(), false, 1.0f);
    quarn_test::writePicture (image, "editor-map-earth");
    EXPECT_GT (drawnPixels (image), 2000);

    // The mode is changed under the live editor, which must follow without being built again.
    map->mapMode.setValue (1, nullptr);
    models.host.settle();
    quarn_test::writePicture (models.host.createComponentSnapshot (models.host.getLocalBounds(), false, 1.0f), "editor-map-galaxy");
    root.reset();
}

// What the library does when the open map's file is deleted by another instance: the map goes
// and the map area says which file went (the model's test follows the whole way there).
TEST (EditorWithBuiltInMap, AMapClosedBecauseItsFileWasDeletedSaysSoInTheMapArea)
{
    quarn_test::RootViewModels models;
    const auto mapData = model::getEmbeddedMapData();
    const auto file = models.folder.getChildFile (model::Map::builtInMapFileName);
    ASSERT_TRUE (file.replaceWithData (mapData.getData(), mapData.getSize()));
    ASSERT_EQ (model::Library::openMapFile (model::ResourcePath (file.getFullPathName()), models.application, &models.settings).getErrorMessage(), "");
    auto root = models.makeRootView (1200, 750);
    models.host.settle();
    ASSERT_NE (root->findPanel (view::MainContentComponent::Panel::mapPanel), nullptr);

    const auto before = models.host.createComponentSnapshot (models.host.getLocalBounds(), false, 1.0f);
    // The message is set while the map is still open, so it is there by the time the map area
    // loses its map.
    models.library.setMapAreaProblem ("The map \"Tessarin_Quarn_Map_001\" was closed: its file " + file.getFullPathName()
                                      + " was deleted outside this window.");
    auto* map = models.application->getChildOfType<model::Map>();
    // The library is closed first, while the pointer is still good; after the removal the map is
    // not touched again.
    map->closeLibrary();
    models.application->removeGivenChildGroup (map, nullptr);
    models.host.settle();
    // The panel was found before the removal, so null here shows that the editor took it down by
    // itself when the map went.
    EXPECT_EQ (root->findPanel (view::MainContentComponent::Panel::mapPanel), nullptr);
    const auto after = models.host.createComponentSnapshot (models.host.getLocalBounds(), false, 1.0f);
    EXPECT_TRUE (toolkit_test::differ (before, after));
    quarn_test::writePicture (after, "editor-map-deleted-elsewhere");
    root.reset();
}
