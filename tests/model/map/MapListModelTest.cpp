/*
 * Drives the sample list of a map without a window: rows are sorted and filtered, cells are
 * clicked, and the effects are read from the map, the drum kit and its undo history. The list
 * keeps an order of record indices in which visible records come first and filtered ones last, so
 * a row number has to be translated before it names a record. A click or a key auditions the
 * sample on a fixed pad or swaps it into the selected one. Tests that use row numbers as record
 * numbers first sort by column 0, which restores record order.
 */
#include "MapFixtures.h"

#include "data/DataID.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"
#include "model/PadAssignment.h"
#include "model/Sample.h"

#include <gtest/gtest.h>

using quarn_test::makeLibraryData;
using quarn_test::makeOpenMap;

namespace
{
// Just the file names are exchanged. Categories and ratings stay as makeLibraryData gave them, so
// record 0 is liked and the next liked one would be record 5.
std::unique_ptr<analysis::LibraryData> makeNamedData (const std::vector<std::string>& fileNames)
{
    auto data = makeLibraryData (static_cast<int> (fileNames.size()));
    for (size_t i = 0; i < fileNames.size(); ++i)
        data->records[i].file_name = fileNames[i];
    return data;
}

// A drum kit with all its pads, attached to an undo manager whose history starts empty.
struct UndoableKit
{
    UndoableKit()
    {
        // The pads are added before the undo manager is attached and without passing one, so
        // filling the kit leaves no step that would spoil the tests' counts.
        for (int i = 0; i < model::DrumKit::numPads; ++i)
            kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);
        kit.registerIDs (registry);
        kit.setUndoManager (&undo);
    }

    // The kit is declared last and thus destroyed first, while the registry and the undo manager
    // it was given still exist.
    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::DrumKit kit;
};

// An open map, a kit and the list that joins them. The list refers to the other two, so it has to
// stay the last member: it is built after them and destroyed before them.
struct ListFixture
{
    explicit ListFixture (std::unique_ptr<analysis::LibraryData> data)
        : map (makeOpenMap (std::move (data))), list (*map, *map->getFilterModel())
    {
        list.setDrumKit (&kit.kit);
    }

    // getRows() also holds the filtered records at its end. The first getNumRows() entries are the
    // ones the list shows.
    std::vector<juce::uint64> visibleRows() { return { list.getRows().begin(), list.getRows().begin() + list.getNumRows() }; }

    std::unique_ptr<model::Map> map;
    UndoableKit kit;
    model::MapListModel list;
};
} // namespace

TEST (MapListModel, FilteredOutRecordsStayLastInTheirPreviousOrder)
{
    ListFixture f (makeLibraryData (10));
    // Samples 0, 5 and 7 are hidden by their categories.
    auto& filters = *f.map->getFilterModel();
    // Each of the ten records has a category of its own, numbered like the record, so clearing
    // three bits hides exactly three records and leaves seven rows.
    juce::BigInteger allowed;
    allowed.setRange (0, 14, true);
    allowed.clearBit (0);
    allowed.clearBit (5);
    allowed.clearBit (7);
    filters.addFilter (std::make_unique<model::filter::Filter_Category> (allowed), nullptr);

    EXPECT_EQ (f.list.getNumRows(), 7);
    const std::vector<juce::uint64> hidden { 0, 5, 7 };
    EXPECT_EQ (std::vector<juce::uint64> (f.list.getRows().begin() + 7, f.list.getRows().end()), hidden);

    f.list.sortOrderChanged (3, false);
    EXPECT_EQ (std::vector<juce::uint64> (f.list.getRows().begin() + 7, f.list.getRows().end()), hidden);

    // Columns 6 and -1 do not exist. Such a request must leave both the order and the remembered
    // sort column as they were.
    const auto before = f.list.getRows();
    f.list.sortOrderChanged (6, true);
    f.list.sortOrderChanged (-1, true);
    EXPECT_EQ (f.list.getRows(), before);
    EXPECT_EQ (f.list.getSortColumn(), 3);

    // Column 0 stands for record order, and asking for it backwards does not reverse it.
    f.list.sortOrderChanged (0, false);
    EXPECT_EQ (f.visibleRows(), (std::vector<juce::uint64> { 1, 2, 3, 4, 6, 8, 9 }));
}

TEST (MapListModel, SortsByColumnWithTiesInRecordOrder)
{
    ListFixture f (makeNamedData ({ "x/b.wav", "y/B.wav", "z/a.wav", "w/b.wav" }));
    const auto order = [&f] (int column, bool forwards)
    {
        f.list.sortOrderChanged (column, forwards);
        return f.visibleRows();
    };

    using Rows = std::vector<juce::uint64>;
    EXPECT_EQ (order (3, true), (Rows { 1, 2, 0, 3 }));  // code points: capitals first, equal names by record
    // Backwards by name is the exact reverse of the line above, so the two equal names change
    // places as well: 3 before 0.
    EXPECT_EQ (order (3, false), (Rows { 3, 0, 2, 1 }));
    // The folder decides here, not the file name: w, x, y, z belong to records 3, 0, 1 and 2.
    EXPECT_EQ (order (5, true), (Rows { 3, 0, 1, 2 }));
    EXPECT_EQ (order (2, true), (Rows { 0, 1, 2, 3 }));  // only record 0 is liked
    // Unlike the names, equal ratings keep record order in this direction too. Record 0 moves to
    // the end while 1, 2, 3 stay as they are.
    EXPECT_EQ (order (2, false), (Rows { 1, 2, 3, 0 }));
    EXPECT_EQ (order (0, false), (Rows { 0, 1, 2, 3 }));

    const auto byColour = order (1, true);
    // The colours come from random positions, so no fixed order can be written down. It is enough
    // that no hue is smaller than the one before it.
    for (size_t i = 1; i < byColour.size(); ++i)
        EXPECT_LE (juce::Colour (f.map->getPointColour ((int) byColour[i - 1])).getHue(),
                   juce::Colour (f.map->getPointColour ((int) byColour[i])).getHue());
}

TEST (MapListModel, StarClickTogglesTheRatingAndNamesTheSample)
{
    ListFixture f (makeLibraryData (6));
    const char owner = 0;
    data::CallbackHandles handles;
    std::vector<juce::uint64> heard;
    f.map->onSamplesChanged.addToHandleList (handles, [&] (std::vector<juce::uint64>& s) { heard = s; }, &owner);
    f.list.sortOrderChanged (0, true);

    // Record 1 starts out not liked and record 0 liked, so the two clicks cover both directions of
    // the toggle.
    f.list.cellClicked (1, model::ListColumns::liked.id, model::MapListModel::Keys {});
    EXPECT_EQ (heard, std::vector<juce::uint64> { 1 });
    EXPECT_TRUE (f.map->getFilterModel()->getRecords()[1].favourite);

    f.list.cellClicked (0, model::ListColumns::liked.id, model::MapListModel::Keys {});
    EXPECT_EQ (heard, std::vector<juce::uint64> { 0 });
    EXPECT_NE (f.map->getLibraryElement()->getLibraryData()->records[0].rating, 1);
    EXPECT_TRUE (f.map->getLibraryElement()->hasUnsavedLibraryData());

    const auto path = f.kit.kit.getPad (64)->samplePath.getValue().toString();
    // A click with a modifier held extends or changes the selection, so it must not audition the
    // sample. The ratings toggled above have left no undo step either.
    f.list.cellClicked (2, model::ListColumns::file.id, model::MapListModel::Keys { .shiftCtrlOrAlt = true });
    EXPECT_EQ (f.kit.kit.getPad (64)->samplePath.getValue().toString(), path);
    EXPECT_EQ (f.kit.undo.getNumTransactions(), 0);
}

// An audition is no edit of the kit: Undo and Redo still walk the kit's own edits.
TEST (MapListModel, SetMapSampleAuditionsOnTheMapSelectPadWithoutAnUndoStep)
{
    ListFixture f (makeLibraryData (8));
    f.list.sortOrderChanged (0, true);
    auto& kit = f.kit.kit;
    auto* mapSelect = kit.getPad (model::DrumKit::mapSelectPad);
    EXPECT_EQ (static_cast<int> (f.list.selectedListIndex.getValue()), -1);
    {
        // One edit is made and then undone, which leaves a step waiting for Redo. An audition
        // recorded in the history would discard it, and the checks at the end would notice.
        const data::ScopedTransaction edit (&f.kit.undo, "Kit edit");
        kit.getPad (2)->gain.setValue (0.25, nullptr);
    }
    ASSERT_EQ (f.kit.undo.getNumTransactions(), 1);
    f.kit.undo.undo();
    ASSERT_TRUE (f.kit.undo.canRedo());

    // A single selected pad gives way to pad 64, where the audition is placed. A selection of
    // several pads is kept.
    struct Case { juce::Array<juce::var> selection, expected; };
    const Case cases[] = { { { 5 }, { 64 } }, { { 5, 7 }, { 5, 7 } }, { { 64 }, { 64 } } };

    for (const auto& c : cases)
    {
        kit.selectedDrums.setValue (c.selection, nullptr);
        f.list.cellClicked (3, model::ListColumns::file.id, model::MapListModel::Keys {});
        EXPECT_EQ (*kit.selectedDrums.getValue().getArray(), c.expected);
    }

    // Record 3 gives "Folder3", since 3 % 7 is 3, and the fourth category key, "hihat_closed".
    EXPECT_EQ (mapSelect->samplePath.getValue().toString(), "/samples/Folder3/Sub/hihat_closed_3.wav");
    EXPECT_EQ (static_cast<int> (mapSelect->sampleIndex.getValue()), 3);
    EXPECT_EQ (mapSelect->sampleCategory.getValue().toString(), "hihat_closed");
    EXPECT_EQ (mapSelect->libraryUuid.getValue(), f.map->library.getValue());
    EXPECT_EQ (mapSelect->sampleColour.getValue().toString(), juce::String::toHexString ((juce::int64) f.map->getPointColour (3)));
    EXPECT_TRUE (mapSelect->featureVector.empty()) << "a map sample's features stay in its map";
    EXPECT_EQ (static_cast<int> (f.list.selectedListIndex.getValue()), 3);
    EXPECT_EQ (f.kit.undo.getNumTransactions(), 1) << "each audition became a step";
    ASSERT_NE (f.kit.undo.getRedoDescription(), nullptr) << "an audition cleared redo";
    EXPECT_EQ (*f.kit.undo.getRedoDescription(), "Kit edit");

    // The selection follows the record, not the row. Backwards by name, tom, snare, shaker, kick
    // and hihat_open come first, so record 3 moves from row 3 to row 5.
    f.list.sortOrderChanged (3, false);
    EXPECT_NE (f.list.rowForRecord (3), 3);
    EXPECT_EQ (static_cast<int> (f.list.selectedListIndex.getValue()), f.list.rowForRecord (3));
}

TEST (MapListModel, HotSwapReplacesTheSelectedPadUnlessItIsLocked)
{
    ListFixture f (makeLibraryData (8));
    f.list.sortOrderChanged (0, true);
    auto& kit = f.kit.kit;
    kit.selectedDrums.setValue (juce::Array<juce::var> { 9 }, nullptr);
    ASSERT_EQ (kit.lastSelectedPad, 9);
    auto* pad = kit.getPad (9);
    pad->samplePath.setValue ("/before.wav", nullptr);
    pad->gain.setValue (0.25, nullptr);
    // Steps are compared with a count taken just before the click, so the preparation above does
    // not matter. The count is taken again after unlocking for the same reason.
    const auto steps = f.kit.undo.getNumTransactions();

    pad->isLockedFromRandom.setValue (true, nullptr);
    // The right button asks for a hot-swap. On a locked pad it must change neither the path nor
    // the history.
    f.list.cellClicked (6, model::ListColumns::file.id, model::MapListModel::Keys { .rightButton = true });
    EXPECT_EQ (f.kit.undo.getNumTransactions(), steps);
    EXPECT_EQ (pad->samplePath.getValue().toString(), "/before.wav");

    pad->isLockedFromRandom.setValue (false, nullptr);
    const auto unlocked = f.kit.undo.getNumTransactions();
    f.list.cellClicked (6, model::ListColumns::file.id, model::MapListModel::Keys { .rightButton = true });
    EXPECT_EQ (pad->samplePath.getValue().toString(), "/samples/Folder6/Sub/tom_6.wav");
    // The swap also resets the gain, because the old value was set for the old sample.
    EXPECT_NE (static_cast<double> (pad->gain.getValue()), 0.25);
    EXPECT_EQ (f.kit.undo.getNumTransactions(), unlocked + 1);
    EXPECT_EQ (*f.kit.undo.getUndoDescription(), "Hot-swap Sample");

    // Path and gain belong to one step, so a single Undo brings both back.
    f.kit.undo.undo();
    EXPECT_EQ (pad->samplePath.getValue().toString(), "/before.wav");
    EXPECT_EQ (static_cast<double> (pad->gain.getValue()), 0.25);
}

TEST (MapListModel, SelectionMovedByKeysAuditionsOrHotSwaps)
{
    ListFixture f (makeLibraryData (8));
    f.list.sortOrderChanged (0, true);
    auto& kit = f.kit.kit;
    kit.selectedDrums.setValue (juce::Array<juce::var> { 9 }, nullptr);

    f.list.selectedRowsChanged (2, { .navigationKey = true });
    EXPECT_EQ (kit.getPad (64)->samplePath.getValue().toString(), "/samples/Folder2/Sub/clap_2.wav");
    EXPECT_EQ (kit.getPad (9)->samplePath.getValue().toString(), "");
    EXPECT_EQ (f.kit.undo.getUndoDescription(), nullptr) << "an audition is no step";

    // The audition has moved the selection to pad 64, so pad 9 must be selected again before the
    // hot-swap can reach it.
    kit.selectedDrums.setValue (juce::Array<juce::var> { 9 }, nullptr);
    f.list.selectedRowsChanged (6, { .navigationKey = true, .command = true });
    EXPECT_EQ (kit.getPad (9)->samplePath.getValue().toString(), "/samples/Folder6/Sub/tom_6.wav");
    EXPECT_EQ (*f.kit.undo.getUndoDescription(), "Hot-swap Sample");

    const auto steps = f.kit.undo.getNumTransactions();
    f.list.selectedRowsChanged (99, { .navigationKey = true });
    EXPECT_EQ (f.kit.undo.getNumTransactions(), steps) << "a row past the records is no sample";
}

TEST (MapListModel, MouseSelectionChangesNothing)
{
    ListFixture f (makeLibraryData (4));
    // Without a navigation key the change of selection came from the mouse, and clicks are handled
    // by cellClicked. Acting here as well would treat one click twice.
    f.list.selectedRowsChanged (2, {});
    EXPECT_EQ (f.kit.kit.getPad (64)->samplePath.getValue().toString(), "");
    EXPECT_EQ (f.kit.undo.getNumTransactions(), 0);
}

TEST (MapListModel, DragDescribesTheSelectedRecords)
{
    ListFixture f (makeLibraryData (8));
    f.list.sortOrderChanged (0, false);
    juce::SparseSet<int> selection;
    EXPECT_TRUE (f.list.getDragSourceDescription (selection).isVoid());

    // The end of a range is exclusive, so this selects rows 2, 3 and 4. Rows 40 and 41 lie past
    // the eight records and must be left out of the description.
    selection.addRange ({ 2, 5 });
    selection.addRange ({ 40, 42 });
    const auto description = f.list.getDragSourceDescription (selection);
    EXPECT_EQ (description["content_type"].toString(), "MAP_SAMPLE_DRAG");
    const auto* indices = description["map_indices"].getArray();
    ASSERT_NE (indices, nullptr);
    // The drag carries record indices, not rows, so it still names the same samples if the list is
    // sorted meanwhile.
    EXPECT_EQ (*indices, (juce::Array<juce::var> { (int) f.list.getRows()[2], (int) f.list.getRows()[3], (int) f.list.getRows()[4] }));
}

TEST (MapListModel, AssigningWritesQualityAndColourText)
{
    auto map = makeOpenMap (makeLibraryData (2));
    model::Sample pad;
    analysis::LibrarySample record;
    record.file_name = "URL|https://example.com|/tmp/cache|kick|ogg,mp3";
    record.category = "kick";
    // Index 99 is past the map's two records, so there is no point colour to take and the pad gets
    // "ffff0000".
    model::PadAssignment::assign (pad, model::PadAssignment::fromMap (*map, record, 99), { model::PadAssignment::Gain::reset, true });
    EXPECT_EQ (static_cast<int> (pad.quality.getValue()), 1);
    EXPECT_EQ (pad.sampleColour.getValue().toString(), "ffff0000");

    record.file_name = "/elsewhere/kick.wav";
    // The same pad is used again, so its quality must go back from 1 to 0 for a plain file path.
    model::PadAssignment::assign (pad, model::PadAssignment::fromMap (*map, record, 1), { model::PadAssignment::Gain::reset, true });
    EXPECT_EQ (static_cast<int> (pad.quality.getValue()), 0);
}

TEST (MapListModel, DescribesEachCellAsPlainData)
{
    ListFixture f (makeLibraryData (6));
    f.list.sortOrderChanged (3, false);
    const auto& records = f.map->getFilterModel()->getRecords();
    const juce::uint64 record = 5;  // liked, and not on its own row once sorted
    const auto row = f.list.rowForRecord (5);
    // If row and record were equal, a getCell that mistook one for the other would pass unnoticed.
    ASSERT_NE (row, 5);

    struct Case { int column; juce::String text; };
    // The colour and liked columns have no text of their own. Every cell of the row still carries
    // the colour and the liked state, whichever column is asked for.
    const Case cases[] = { { model::ListColumns::colour.id, {} },
                           { model::ListColumns::liked.id, {} },
                           { model::ListColumns::file.id, records[record].fileName },
                           { model::ListColumns::category.id, records[record].categoryName },
                           { model::ListColumns::folder.id, records[record].folder } };

    for (const auto& c : cases)
    {
        const auto cell = f.list.getCell (row, c.column);
        ASSERT_TRUE (cell.has_value()) << c.column;
        EXPECT_EQ (cell->columnId, c.column);
        EXPECT_EQ (cell->text, c.text) << c.column;
        EXPECT_EQ (cell->colour.getARGB(), f.map->getPointColour (static_cast<int> (record)));
        EXPECT_TRUE (cell->favourite);
    }
    EXPECT_FALSE (f.list.getCell (f.list.rowForRecord (4), model::ListColumns::liked.id)->favourite);

    // With six records, row 6 is the first one past the end. Columns 0 and 6 lie on either side of
    // the existing ones.
    const std::pair<int, int> outside[] = { { 6, 3 }, { -1, 3 }, { 0, 0 }, { 0, 6 } };
    for (const auto& [badRow, badColumn] : outside)
        EXPECT_FALSE (f.list.getCell (badRow, badColumn).has_value()) << badRow << ", " << badColumn;
}

TEST (MapListModel, RowsStayBlankUntilAPainterIsInstalled)
{
    ListFixture f (makeLibraryData (3));
    juce::Image image (juce::Image::ARGB, 100, 20, true);
    {
        // The inner block ends the Graphics object before the pixels are read. The image starts
        // out transparent, so any drawing would show up as a non-zero alpha.
        juce::Graphics g (image);
        f.list.paintRowBackground (g, 0, 100, 20, true);
        f.list.paintCell (g, 0, model::ListColumns::colour.id, 100, 20, true);
        f.list.paintCell (g, 0, model::ListColumns::file.id, 100, 20, true);
    }

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}
