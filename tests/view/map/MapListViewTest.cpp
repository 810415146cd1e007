/*
 * Drives the map list over a library of forty samples and checks that rows, selection, keys and
 * drags stay in step with the open map. ListFixture builds the model and a view on a stage, for
 * tests that call the view directly. ListWindow puts a second view of the same model into a
 * desktop window, because the drag tests send their pointer events through a window peer. Files
 * dragged out of that window are recorded by a callback, while drops inside it are kept by a
 * target component to the right of the list.
 */
#include "view/map/DataViewFixture.h"

#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"
#include "view/map/MapListCellPainter.h"
#include "view/map/MapListView.h"
#include "view/toolkit/FileDragOut.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// The model and the view are held by pointer so that they can be built in the constructor body,
// once display exists: the model needs its map and filter model, and the view needs the model.
struct ListFixture
{
    ListFixture() : display (quarn_test::makeOpenMap (quarn_test::makeLibraryData (40)))
    {
        list = std::make_unique<model::MapListModel> (*display.map, *display.map->getFilterModel());
        list->setDrumKit (&display.kit);
        // The painter is in place before a view is built on the model.
        list->setCellPainter (std::make_unique<view::MapListCellPainter>());
        view = std::make_unique<view::MapListView> (*list, *display.map->getFilterModel(), *display.map, display.settings);
        display.stage.addAndMakeVisible (*view);
        view->setBounds (0, 0, 400, 300);
    }

    // The view goes before the model it refers to. Destroying the members in reverse order would
    // do the same, with display, which owns the map, going last.
    ~ListFixture()
    {
        view.reset();
        list.reset();
    }

    data_view_test::DisplayFixture display;
    std::unique_ptr<model::MapListModel> list;
    std::unique_ptr<view::MapListView> view;
};

// The character serves both as key code and as text character, with no modifiers held.
bool press (view::MapListView& view, juce::juce_wchar c) { return view.keyPressed (juce::KeyPress (c, {}, c)); }

/** A window like the root view around a list: real pointer events drive the drags, and the
    drag of files to other programs is recorded instead of started. */
struct ListWindow : juce::Component, juce::DragAndDropContainer, view::FileDragOut::Owner
{
    explicit ListWindow (ListFixture& f)
        : fileDragOut (*this, *this, [this] (const juce::DragAndDropTarget::SourceDetails& details, juce::StringArray& files, bool&)
                       {
                           // The description is kept for the test to examine. The path offered is
                           // fixed and does not depend on it, so the files and the dragged indices
                           // are checked separately.
                           collected = details.description;
                           files.add ("/samples/picked.wav");
                           return true;
                       })
    {
        list = std::make_unique<view::MapListView> (*f.list, *f.display.map->getFilterModel(), *f.display.map, f.display.settings);
        addAndMakeVisible (*list);
        list->setBounds (0, 0, 400, 300);
        addAndMakeVisible (target);
        target.setBounds (400, 0, 200, 300);
        // Takes the place of the system's drag: the files are noted and finished is called at
        // once, so the drag outside is over before this returns.
        fileDragOut.setExternalDrag ([this] (const juce::StringArray& files, bool, juce::Component*, std::function<void()> finished)
                                     {
                                         dragged.add (files);
                                         finished();
                                         return true;
                                     });
        // In window coordinates the list covers x from 0 to 400 and the target from 400 to 600;
        // any x below 0 is outside.
        setBounds (60, 60, 600, 300);
        EXPECT_TRUE (quarn_test::screenIsAtLeastTheSmallestAssumed()) << "the window is 600 x 300 at 60,60";
        // This creates the peer that mouse() sends its events through; without it getPeer() would
        // return null.
        addToDesktop (0);
        setVisible (true);
    }

    // The list is destroyed while the window still has its peer. Tests declare the ListFixture
    // before the window, so the model outlives this second view as well.
    ~ListWindow() override
    {
        list.reset();
        removeFromDesktop();
    }

    view::FileDragOut& getFileDragOut() override { return fileDragOut; }

    // Sends the state of the pointer, not a change: JUCE works out the press, drag or release by
    // comparing it with the event before. Thus up then down is a press, down then down a drag, and
    // down then up a release. The position is relative to the window, and each event is stamped 30
    // ms after the last so that time keeps moving forward.
    void mouse (juce::Point<float> position, bool down)
    {
        time += 30.0;
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                     juce::ModifierKeys (down ? juce::ModifierKeys::leftButtonModifier : 0),
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     static_cast<juce::int64> (time));
    }

    /** A pad's stand-in: takes what the list drags and keeps it. */
    struct Target : juce::Component, juce::DragAndDropTarget
    {
        bool isInterestedInDragSource (const SourceDetails&) override { return true; }
        void itemDropped (const SourceDetails& details) override { dropped.add (details.description); }
        juce::Array<juce::var> dropped;
    } target;

    view::FileDragOut fileDragOut;
    std::unique_ptr<view::MapListView> list;
    juce::var collected;
    // One entry for each drag handed to the outside, holding the files of that drag.
    juce::Array<juce::StringArray> dragged;
    double time = juce::Time::getMillisecondCounterHiRes();
};
} // namespace

// Samples dragged from the list must reach other programs as files, as from the map itself.
TEST (MapListView, DraggingRowsOutOfTheWindowOffersTheirSamples)
{
    ListFixture f;
    ListWindow window (f);
    auto& table = window.list->getTable();
    // The middle of a row, for a table that is not scrolled. If header and rows were both 20
    // pixels high, row 2 would be at 20 + 40 + 10 = 70.
    const auto rowY = [&table] (int row)
    { return (float) (table.getHeader().getHeight() + table.getRowHeight() * row + table.getRowHeight() / 2); };
    quarn_test::pumpMessages (20);

    // The move with the button up comes first, so the next event is a fresh press over the row.
    window.mouse ({ 100.0f, rowY (2) }, false);
    window.mouse ({ 100.0f, rowY (2) }, true);
    window.mouse ({ 100.0f, rowY (2) }, false);
    ASSERT_EQ (table.getSelectedRow(), 2);
    // The click puts the row's sample on the pad, and the list may order itself anew after
    // that, the selection following the sample: the drag starts where the row now is.
    quarn_test::pumpMessages (20);
    const auto row = table.getSelectedRow();
    ASSERT_GE (row, 0);
    // A row number is only a position in the current order, so the sample index is read before the
    // drag and compared with the dragged one afterwards.
    const auto pressedSample = (int) f.list->getRows()[(size_t) row];
    const auto y = rowY (row);

    // A press followed by two short moves is enough to start the drag while the pointer is still
    // over the list, hence the state inside below.
    window.mouse ({ 100.0f, y }, true);
    window.mouse ({ 110.0f, y + 6.0f }, true);
    window.mouse ({ 120.0f, y + 12.0f }, true);
    EXPECT_EQ (window.fileDragOut.getState(), view::FileDragOut::State::inside) << "the list's drag did not go through FileDragOut";
    // Left of the window's edge at 0, with the button still down: this is the move that turns the
    // inner drag into one offering files.
    window.mouse ({ -80.0f, y }, true);
    // The offer may come from a later message, so the test waits for the record to fill instead of
    // reading it straight after the move.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! window.dragged.isEmpty(); }, 2000)) << "no files offered to other programs";
    window.mouse ({ -80.0f, y }, false);
    quarn_test::pumpMessages (20);

    // The description is an object with a content type and an array of sample indices. The
    // pointers are asserted first because the lines after them dereference them.
    const auto* object = window.collected.getDynamicObject();
    ASSERT_NE (object, nullptr);
    EXPECT_EQ (object->getProperty ("content_type").toString(), "MAP_SAMPLE_DRAG");
    const auto* indices = object->getProperty ("map_indices").getArray();
    ASSERT_NE (indices, nullptr);
    ASSERT_EQ (indices->size(), 1);
    EXPECT_EQ ((int) indices->getFirst(), pressedSample);
    EXPECT_EQ (window.dragged.getFirst(), juce::StringArray ("/samples/picked.wav"));
}

// Offering files to other programs must not cost the drags inside the window: onto a pad, say.
TEST (MapListView, DraggingRowsOntoATargetInTheWindowDropsTheirSamplesThere)
{
    ListFixture f;
    ListWindow window (f);
    auto& table = window.list->getTable();
    quarn_test::pumpMessages (20);
    // Here the row is selected by code, not by a click. It is read back after the messages have
    // run, since its position may have changed by then.
    table.selectRow (3);
    quarn_test::pumpMessages (20);
    const auto row = table.getSelectedRow();
    ASSERT_GE (row, 0);
    const auto pressedSample = (int) f.list->getRows()[(size_t) row];
    const auto y = (float) (table.getHeader().getHeight() + table.getRowHeight() * row + table.getRowHeight() / 2);

    window.mouse ({ 100.0f, y }, true);
    window.mouse ({ 120.0f, y + 4.0f }, true);
    // From 300, over the list, the pointer goes to 500 and 505, over the target. Every position
    // stays inside the 600-pixel window, so no files may be offered.
    window.mouse ({ 300.0f, y }, true);
    window.mouse ({ 500.0f, y }, true);
    window.mouse ({ 505.0f, y }, true);
    window.mouse ({ 505.0f, y }, false);
    // The drop is waited for as well, and only then are the outside record and the idle state
    // checked; an earlier look would say nothing about how the drag ended.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! window.target.dropped.isEmpty(); }, 2000)) << "the drop never reached the target";
    EXPECT_TRUE (window.dragged.isEmpty()) << "nothing left the window";
    EXPECT_EQ (window.fileDragOut.getState(), view::FileDragOut::State::idle);

    const auto* object = window.target.dropped.getFirst().getDynamicObject();
    ASSERT_NE (object, nullptr);
    EXPECT_EQ (object->getProperty ("content_type").toString(), "MAP_SAMPLE_DRAG");
    const auto* indices = object->getProperty ("map_indices").getArray();
    ASSERT_NE (indices, nullptr);
    ASSERT_EQ (indices->size(), 1);
    EXPECT_EQ ((int) indices->getFirst(), pressedSample);
}

TEST (MapListView, TheSelectionFollowsThePickedSampleAndShowRequests)
{
    ListFixture f;
    auto& table = f.view->getTable();
    EXPECT_EQ (table.getHeader().getNumColumns (true), 5);
    EXPECT_EQ (table.getHeader().getColumnName (3), "File");
    EXPECT_EQ (table.getHeader().getSortColumnId(), 3);

    // Writing the model's index must move the table's selection at once; no messages are pumped in
    // between.
    f.list->selectedListIndex.setValue (3, nullptr);
    EXPECT_EQ (table.getSelectedRow(), 3);
    EXPECT_EQ (table.getNumSelectedRows(), 1);
    // With forty samples there is no row 400, so an index past the end clears the selection and
    // does not keep the old one or pick the last row.
    f.list->selectedListIndex.setValue (400, nullptr);
    EXPECT_EQ (table.getNumSelectedRows(), 0);

    // The request names a sample, not a row. The list is sorted, so rowForRecord has to translate
    // 7 into the place where that sample now stands.
    f.display.map->onLocateSample.call (7, nullptr);
    EXPECT_EQ (table.getSelectedRow(), f.list->rowForRecord (7));

    // A sample the filters hide cannot be shown.
    f.display.map->getFilterModel()->addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (0b1)), nullptr);
    EXPECT_EQ (table.getNumRows(), f.list->getNumRows());
    // Clearing the selection first makes the next check meaningful: a row left over from the
    // earlier request would otherwise still be counted.
    table.deselectAllRows();
    f.display.map->onLocateSample.call (1, nullptr);
    EXPECT_EQ (table.getNumSelectedRows(), 0);

    // Showing weights moves the sort from column 3, the file name, to column 2.
    f.display.map->showWeightsOnMap.setValue (true, nullptr);
    EXPECT_EQ (table.getHeader().getSortColumnId(), 2);
}

TEST (MapListView, ArrowsPlayAndHotSwapAndTheShortcutTableFollowsTheSettings)
{
    ListFixture f;
    auto& kit = f.display.kit;
    auto& settings = f.display.settings;
    // Pad 2 is the selected drum, so it is the one that receives the sample of row 4 when the left
    // key is pressed.
    kit.selectedDrums.setValue (juce::Array<juce::var> { 2 }, nullptr);
    f.view->getTable().selectRow (4);
    const auto sample = static_cast<int> (f.list->getRows()[4]);

    EXPECT_TRUE (f.view->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (static_cast<int> (f.display.pad (2).sampleIndex.getValue()), sample) << "left hot-swaps the row";
    EXPECT_TRUE (f.view->keyPressed (juce::KeyPress (juce::KeyPress::rightKey))) << "right plays";
    // The same arrow with shift held is refused, which leaves the key free for another component.
    EXPECT_FALSE (f.view->keyPressed (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0)));

    settings.shortcutLoadIntoCategory.setValue ("c", nullptr);
    settings.shortcutLoadIntoFreeSlot.setValue ("f", nullptr);
    // The load shortcuts act on the selected row, so the same key is refused once nothing is
    // selected.
    EXPECT_TRUE (press (*f.view, 'c')) << "taken while a row is selected";
    f.view->getTable().deselectAllRows();
    EXPECT_FALSE (press (*f.view, 'c'));
    EXPECT_FALSE (press (*f.view, 'f'));

    settings.shortcutHotswap.setValue ("a", nullptr);
    EXPECT_EQ (f.view->getShortcutCommand ('a'), 1);
    // The letter 'a' now has two uses and the map keys win: its command changes from 1, the
    // hot-swap set above, to 7.
    settings.shortcutWasdForMap.setValue (true, nullptr);
    EXPECT_EQ (f.view->getShortcutCommand ('a'), 7);
    EXPECT_TRUE (press (*f.view, 'a')) << "taken even without a selection";
    EXPECT_TRUE (press (*f.view, 'd'));
    settings.shortcutWasdForMap.setValue (false, nullptr);
    // Switching the map keys off removes all four letters. The hot-swap that 'a' had before does
    // not come back, so it gives -1 like the others.
    for (const auto c : { 'w', 'a', 's', 'd' })
        EXPECT_EQ (f.view->getShortcutCommand (static_cast<juce::juce_wchar> (c)), -1) << c;
    EXPECT_FALSE (press (*f.view, 'w'));
}

TEST (MapListView, AListMadeWhileFiltersAreSetShowsOnlyPassingSamples)
{
    auto map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (42));
    auto& filters = *map->getFilterModel();
    // The filter is set before the model exists, so the model must apply it while being built; no
    // later change will prompt it. The mask 0b10 has only bit 1 set, and 3 of the 42 samples pass.
    filters.addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (0b10)), nullptr);
    model::MapListModel list (*map, filters);
    ASSERT_EQ (list.getNumRows(), 3);
    // Rows hold sample indices, so each is looked up in the filter's records to confirm that it
    // passed. The count asserted above keeps this loop from succeeding on an empty list.
    for (int row = 0; row < list.getNumRows(); ++row)
        EXPECT_FALSE (filters.getRecords()[(size_t) list.getRows()[(size_t) row]].filteredOut) << row;
}
