/*
 * Writes four pictures of the map panel over a built-in map: the earth and the list, each with the
 * filter panel hidden and shown. Changing the map's values is what moves the panel from one state
 * to the next.
 */
#include "view/map/DataViewFixture.h"

#include "model/map/MapFilterModel.h"
#include "view/map/MapFilterView.h"
#include "view/map/MapListView.h"
#include "view/map/MapPanelView.h"

#include <gtest/gtest.h>

TEST (MapPanelPictures, EarthAndListWithTheFilterPanelHiddenAndShown)
{
    // Declared first so that it is destroyed last and the folder outlives the map opened from it.
    quarn_test::TemporaryFolder folder;
    auto map = data_view_test::openBuiltInMap (folder.get());
    ASSERT_NE (map, nullptr);
    data_view_test::DisplayFixture f (std::move (map));
    auto panel = std::make_unique<view::MapPanelView> (*f.map, f.kit, f.settings);
    f.stage.setSize (1200, 750);
    f.stage.addAndMakeVisible (*panel);
    panel->setBounds (0, 0, 1200, 750);

    const auto shoot = [&] (const juce::String& name)
    {
        // Without this the picture would catch the filter panel partway through its slide.
        f.stage.finishAnimations();
        quarn_test::writePicture (f.stage.createComponentSnapshot (panel->getBounds(), false, 1.0f), name);
    };

    shoot ("map-panel-earth");
    f.map->mapFiltersShowHide.setValue (true, nullptr);
    f.map->getFilterModel()->addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (0b11)), nullptr);
    shoot ("map-panel-earth-filters");
    EXPECT_TRUE (panel->getFilterView().getCountLabel().getText().contains ("/"));

    // The list view is asserted here because mode 2 is what brings it into being.
    f.map->mapMode.setValue (2, nullptr);
    ASSERT_NE (panel->getListView(), nullptr);
    shoot ("map-panel-list-filters");
    f.map->mapFiltersShowHide.setValue (false, nullptr);
    f.map->getFilterModel()->clearAllFilters();
    shoot ("map-panel-list");
    panel.reset();
}
