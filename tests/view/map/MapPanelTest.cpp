/*
 * Checks how the map panel lays out its parts and swaps the map display for the list. The fixture
 * owns the map, kit, settings and stage, and each test makes its own panel over them. The tests
 * then write the map's values, such as mapMode and mapFiltersShowHide, and read the bounds and
 * visibility of the parts. Slides move only as the stage is stepped, so positions can be checked
 * both midway and at rest.
 */
#include "view/toolkit/ToolkitTestHelpers.h"
#include "view/shell/BarTestHelpers.h"
#include "model/DrumKit.h"
#include "model/map/MapFixtures.h"
#include "model/map/MapListModel.h"
#include "model/Settings.h"
#include "support/TestHelpers.h"
#include "view/map/MapPanelView.h"
#include "view/StyleSheet.h"
#include "view/map/DataView.h"
#include "view/map/MapFilterView.h"
#include "view/map/MapListView.h"
#include "view/map/MapOptionsBarView.h"
#include "view/map/ZoomView.h"

#include <gtest/gtest.h>

namespace
{
struct MapPanelFixture : public ::testing::Test
{
    MapPanelFixture()
    {
        map->getLibraryElement()->name.setValue ("Acoustic Kits", nullptr);
    }

    // The caller owns the panel, which refers to the fixture's map, kit and settings. As a local
    // of the test body it is destroyed before them.
    std::unique_ptr<view::MapPanelView> makePanel (int width, int height)
    {
        auto panel = std::make_unique<view::MapPanelView> (*map, kit, settings);
        stage.setSize (width, height);
        stage.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, width, height);
        return panel;
    }

    std::unique_ptr<model::Map> map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (12));
    model::DrumKit kit;
    model::Settings settings;
    toolkit_test::Stage stage;
};
} // namespace

TEST_F (MapPanelFixture, FilterPanelSlidesInAtTheRightAndTheOptionsBarFollowsIt)
{
    auto panel = makePanel (1000, 600);
    EXPECT_FALSE (panel->getFilterView().isVisible());
    // The bar is flush right, 1000 - 122 = 878. The zoom strip stands 10 pixels from the right
    // edge, 964 + 26 = 990, and 5 pixels below the bar, 168 + 5 = 173.
    EXPECT_EQ (panel->getOptionsBar().getBounds(), juce::Rectangle<int> (878, 0, 122, 168));
    EXPECT_EQ (panel->getDataView().getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_EQ (panel->getZoomView().getBounds(), juce::Rectangle<int> (964, 173, 26, 260));

    map->mapFiltersShowHide.setValue (true, nullptr);
    EXPECT_TRUE (panel->getFilterView().isVisible());
    // Partway through the slide the panel must lie strictly between its resting place at 760 and
    // the right edge at 1000.
    stage.step (0.15f);
    EXPECT_GT (panel->getFilterView().getX(), 760);
    EXPECT_LT (panel->getFilterView().getX(), 1000);

    // Reversing mid-slide starts from where the panel is.
    map->mapFiltersShowHide.setValue (false, nullptr);
    // The amount is still about 0.5 after the reversal: changing direction must not make the panel
    // jump to either end.
    EXPECT_NEAR (panel->getFilterAmount(), 0.5f, 0.01f);
    map->mapFiltersShowHide.setValue (true, nullptr);
    stage.finishAnimations();
    // At rest it takes 240 pixels at the right, 1000 - 240 = 760, and the height left below the
    // bar, 600 - 168 = 432. The bar widens to match and the map gives up the same 240.
    EXPECT_EQ (panel->getFilterView().getBounds(), juce::Rectangle<int> (760, 168, 240, 432));
    EXPECT_EQ (panel->getOptionsBar().getBounds(), juce::Rectangle<int> (760, 0, 240, 168));
    EXPECT_EQ (panel->getDataView().getBounds(), juce::Rectangle<int> (0, 0, 760, 600));
    EXPECT_EQ (panel->getFilterEdge().getBounds(), juce::Rectangle<int> (760, 0, 4, 600));
    EXPECT_TRUE (panel->getFilterEdge().isVisible());
    EXPECT_EQ (panel->getFilterConstrainer().getMinimumWidth(), 200);
    EXPECT_EQ (panel->getFilterConstrainer().getMaximumWidth(), 840) << "the map keeps 160 pixels";

    // Resizing the filter view itself must make the whole panel lay itself out again: at 300 wide
    // it starts at 1000 - 300 = 700, and the map ends there.
    panel->getFilterView().setSize (300, panel->getFilterView().getHeight());
    EXPECT_EQ (panel->getFilterView().getX(), 700);
    EXPECT_EQ (panel->getDataView().getWidth(), 700);

    map->mapFiltersShowHide.setValue (false, nullptr);
    // The edge goes as soon as hiding begins, while the filter view stays visible until its slide
    // has ended.
    EXPECT_FALSE (panel->getFilterEdge().isVisible());
    stage.finishAnimations();
    EXPECT_FALSE (panel->getFilterView().isVisible());
    EXPECT_EQ (panel->getDataView().getWidth(), 1000);
}

TEST_F (MapPanelFixture, ListModeBuildsTheListOnceAndTheMapDisplayReturns)
{
    auto panel = makePanel (1000, 600);
    // The list is not built with the panel but on the first change to mode 2.
    EXPECT_EQ (panel->getListView(), nullptr);

    map->mapMode.setValue (2, nullptr);
    auto* list = panel->getListView();
    ASSERT_NE (list, nullptr);
    EXPECT_NE (map->getListModel(), nullptr);
    EXPECT_TRUE (list->isVisible());
    EXPECT_FALSE (panel->getDataView().isVisible());
    EXPECT_FALSE (panel->getZoomView().isVisible());
    // The list stops at the options bar, 1000 - 122 = 878, whereas the map runs beneath it at full
    // width.
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (0, 0, 878, 600));
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a')));

    map->mapMode.setValue (0, nullptr);
    map->mapMode.setValue (2, nullptr);
    // The same pointer as before: leaving the mode only hides the list, and coming back shows it
    // again.
    EXPECT_EQ (panel->getListView(), list);

    map->mapMode.setValue (1, nullptr);
    EXPECT_FALSE (list->isVisible());
    EXPECT_TRUE (panel->getDataView().isVisible());
    EXPECT_TRUE (panel->getZoomView().isVisible());

    // The map outlives the panel, so the list model must be gone from it once the panel is
    // destroyed.
    panel.reset();
    EXPECT_EQ (map->getListModel(), nullptr);
}

TEST_F (MapPanelFixture, TheDisplayDrawsTheOpenMapAndAMapWithoutPointsDrawsNothing)
{
    auto panel = makePanel (1000, 150);
    // At 150 pixels high the panel is shorter than the 168-pixel bar, so the strip shrinks to a
    // height of 0, never below, with its top 5 pixels above the bottom edge.
    EXPECT_EQ (panel->getZoomView().getBounds(), juce::Rectangle<int> (964, 145, 26, 0));

    auto& display = panel->getDataView();
    // The cells are read directly and not through a paint, so the layout has to be brought up to
    // date first. A pointIndex of -1 marks a cell without a point.
    display.updateLayoutIfNeeded();
    auto shownCells = 0;
    for (int i = 0; i < display.getColumns(); ++i)
        for (int j = 0; j < display.getRows(); ++j)
            shownCells += display.getCell (i, j).pointIndex != -1 ? 1 : 0;
    EXPECT_GT (shownCells, 0);

    model::Map empty;
    view::DataView nothing (empty, kit, settings);
    nothing.setSize (300, 200);
    const auto blank = quarn_test::renderComponent (nothing, 300, 200);
    // The background, perhaps under the faint watermark.
    const auto nearBackground = [] (juce::Colour c)
    {
        // Each colour channel may be up to 4 levels off.
        const auto b = juce::Colour (view::style::colours::map::background);
        return std::abs (c.getRed() - b.getRed()) <= 4 && std::abs (c.getGreen() - b.getGreen()) <= 4
               && std::abs (c.getBlue() - b.getBlue()) <= 4;
    };
    EXPECT_TRUE (nearBackground (blank.getPixelAt (150, 100)));
    EXPECT_FLOAT_EQ (nothing.getZoom(), 0.01f);

    const auto help = panel->getHelpSection();
    EXPECT_EQ (help->getTitle(), "Map");
    EXPECT_EQ (help->getItems().size(), 2u);

    panel->setBounds (0, 0, 900, 500);
    const auto image = quarn_test::renderComponent (*panel, 900, 500);
    bar_test::saveSnapshot (image, "map_panel");
    EXPECT_TRUE (nearBackground (image.getPixelAt (5, 5)));
}
