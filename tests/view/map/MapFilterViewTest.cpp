/*
 * Checks the panel's count line, first as bare formatting and then as a label that follows the
 * filter model, and the panel of a map that has no such model.
 */
#include "view/toolkit/ToolkitTestHelpers.h"

#include "model/map/MapFilterModel.h"
#include "model/map/MapFixtures.h"
#include "view/map/MapFilterView.h"

#include <gtest/gtest.h>

TEST (MapFilterView, TheCountLineGroupsDigitsAndShowsTheFilteredShare)
{
    struct Case
    {
        juce::int64 filtered, total;
        const char* text;
    };
    // Equal counts are written once, without the slash. A minus sign stays outside the grouping:
    // -1234567 becomes -1,234,567.
    for (const auto& c : { Case { 1234, 5678, "Samples: 1,234/5,678" }, Case { 5678, 5678, "Samples: 5,678" },
                           Case { 0, 12, "Samples: 0/12" }, Case { 1234567, 1234567, "Samples: 1,234,567" },
                           Case { -1234567, 100, "Samples: -1,234,567/100" } })
        EXPECT_EQ (view::MapFilterView::formatCount (c.filtered, c.total), c.text);

    auto map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (28));
    view::MapFilterView filters (*map, map->getFilterModel());
    EXPECT_EQ (filters.getCountLabel().getText(), "Samples: 28");
    // Category 0 holds two of the 28 samples. The label is read without pumping messages, so it
    // must change within this call.
    map->getFilterModel()->addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (0b1)), nullptr);
    EXPECT_EQ (filters.getCountLabel().getText(), "Samples: 2/28");
}

TEST (MapFilterView, WithoutAFilterModelThePanelStaysEmpty)
{
    model::Map map;
    // Both construction and layout must cope with the absent model.
    view::MapFilterView filters (map, map.getFilterModel());
    filters.setBounds (0, 0, 240, 400);
    EXPECT_FALSE (filters.getCountLabel().isVisible());
    EXPECT_EQ (filters.getNumChildComponents(), 0);
}
