#include "view/map/DataViewFixture.h"

#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"
#include "view/map/MapListCellPainter.h"
#include "view/map/MapListView.h"

#include <gtest/gtest.h>

namespace
{
struct ListFixture
{
    ListFixture() : display (quarn_test::makeOpenMap (quarn_test::makeLibraryData (40)))
    {
        list = std::make_unique<model::MapListModel> (*display.map, *display.map->getFilterModel());
        list->setDrumKit (&display.kit);
        list->setCellPainter (std::make_unique<view::MapListCellPainter>());
        view = std::make_unique<view::MapListView> (*list, *display.map->getFilterModel(), *display.map, display.settings);
        display.stage.addAndMakeVisible (*view);
        view->setBounds (0, 0, 400, 300);
    }

    ~ListFixture()
    {
        view.reset();
        list.reset();
    }

    data_view_test::DisplayFixture display;
    std::unique_ptr<model::MapListModel> list;
    std::unique_ptr<view::MapListView> view;
};

bool press (view::MapListView& view, juce::juce_wchar c) { return view.keyPressed (juce::KeyPress (c, {}, c)); }
} // namespace

TEST (MapListView, TheSelectionFollowsThePickedSampleAndShowRequests)
{
    ListFixture f;
    auto& table = f.view->getTable();
    EXPECT_EQ (table.getHeader().getNumColumns (true), 5);
    EXPECT_EQ (table.getHeader().getColumnName (3), "File");
    EXPECT_EQ (table.getHeader().getSortColumnId(), 3);

    f.list->selectedListIndex.setValue (3, nullptr);
    EXPECT_EQ (table.getSelectedRow(), 3);
    EXPECT_EQ (table.getNumSelectedRows(), 1);
    f.list->selectedListIndex.setValue (400, nullptr);
    EXPECT_EQ (table.getNumSelectedRows(), 0);

    f.display.map->onLocateSample.call (7, nullptr);
    EXPECT_EQ (table.getSelectedRow(), f.list->rowForRecord (7));

    // A sample the filters hide cannot be shown.
    f.display.map->getFilterModel()->addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (0b1)), nullptr);
    EXPECT_EQ (table.getNumRows(), f.list->getNumRows());
    table.deselectAllRows();
    f.display.map->onLocateSample.call (1, nullptr);
    EXPECT_EQ (table.getNumSelectedRows(), 0);

    f.display.map->showWeightsOnMap.setValue (true, nullptr);
    EXPECT_EQ (table.getHeader().getSortColumnId(), 2);
}

TEST (MapListView, ArrowsPlayAndHotSwapAndTheShortcutTableFollowsTheSettings)
{
    ListFixture f;
    auto& kit = f.display.kit;
    auto& settings = f.display.settings;
    kit.selectedDrums.setValue (juce::Array<juce::var> { 2 }, nullptr);
    f.view->getTable().selectRow (4);
    const auto sample = static_cast<int> (f.list->getRows()[4]);

    EXPECT_TRUE (f.view->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (static_cast<int> (f.display.pad (2).sampleIndex.getValue()), sample) << "left hot-swaps the row";
    EXPECT_TRUE (f.view->keyPressed (juce::KeyPress (juce::KeyPress::rightKey))) << "right plays";
    EXPECT_FALSE (f.view->keyPressed (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0)));

    settings.shortcutLoadIntoCategory.setValue ("c", nullptr);
    settings.shortcutLoadIntoFreeSlot.setValue ("f", nullptr);
    EXPECT_TRUE (press (*f.view, 'c')) << "taken while a row is selected";
    f.view->getTable().deselectAllRows();
    EXPECT_FALSE (press (*f.view, 'c'));
    EXPECT_FALSE (press (*f.view, 'f'));

    settings.shortcutHotswap.setValue ("a", nullptr);
    EXPECT_EQ (f.view->getShortcutCommand ('a'), 1);
    settings.shortcutWasdForMap.setValue (true, nullptr);
    EXPECT_EQ (f.view->getShortcutCommand ('a'), 7);
    EXPECT_TRUE (press (*f.view, 'a')) << "taken even without a selection";
    EXPECT_TRUE (press (*f.view, 'd'));
    settings.shortcutWasdForMap.setValue (false, nullptr);
    for (const auto c : { 'w', 'a', 's', 'd' })
        EXPECT_EQ (f.view->getShortcutCommand (static_cast<juce::juce_wchar> (c)), -1) << c;
    EXPECT_FALSE (press (*f.view, 'w'));
}

TEST (MapListView, AListMadeWhileFiltersAreSetShowsOnlyPassingSamples)
{
    auto map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (42));
    auto& filters = *map->getFilterModel();
    filters.addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (0b10)), nullptr);
    model::MapListModel list (*map, filters);
    ASSERT_EQ (list.getNumRows(), 3);
    for (int row = 0; row < list.getNumRows(); ++row)
        EXPECT_FALSE (filters.getRecords()[(size_t) list.getRows()[(size_t) row]].filteredOut) << row;
}
