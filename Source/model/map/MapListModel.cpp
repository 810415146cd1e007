/*
 * Presents the map's filter records as a sortable table and loads its rows into the drum kit. The
 * list rows holds record indices, those that pass the filters first and sorted, the filtered-out
 * ones behind them; the filter model's visible count tells how many are shown. Clicks and
 * navigation keys go from row to record to library sample, and from there to the map-select pad or
 * the last selected pad. In the other direction, a change of the map-select pad's sample, or a new
 * sort, sets the selected row. Nothing can be loaded before setDrumKit has supplied a kit.
 */
#include "MapListModel.h"

#include "model/analysis/LibraryData.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapIds.h"
#include "model/PadAssignment.h"
#include "model/Sample.h"

#include <cstring>

namespace model
{
MapListModel::MapListModel (Map& mapToShow, MapFilterModel& filters)
    : selectedListIndex (ids::mapList::selectedListIndex, -1, 1), map (mapToShow), filterModel (filters)
{
    // Starts as one row per record, in record order; sorting later only permutes these indices.
    rows.resize (filterModel.getRecords().size());
    std::iota (rows.begin(), rows.end(), juce::uint64 { 0 });
    // Filters set before the list was made must order it too: passing samples first, each
    // part in record order, as a filter change would leave them.
    const auto& records = filterModel.getRecords();
    // With five records of which 1 and 3 are filtered out, this leaves 0, 2, 4, 1, 3.
    std::stable_partition (rows.begin(), rows.end(), [&records] (juce::uint64 r) { return r < records.size() && ! records[r].filteredOut; });

    filterModel.onFilterChanged.addToHandleList (
        filterHandles,
        [this]
        {
            if (sortColumn <= folderColumn)
                resortRows();
        },
        &ownerToken);
}

// The subscribed callbacks capture this, so they are dropped before any member they use is
// destroyed.
MapListModel::~MapListModel()
{
    mapSelectHandles.clear();
    kitHandles.clear();
    filterHandles.clear();
}

// The number of passing records, not the size of rows, which also holds the filtered-out ones at
// its end.
int MapListModel::getNumRows()
{
    return static_cast<int> (filterModel.filteredSampleCount.getValue());
}

// The count and rows are kept by different models, so the smaller one limits access: a count of 10
// over 8 rows gives 8.
int MapListModel::getNumUsableRows() const
{
    return juce::jmin (static_cast<int> (filterModel.filteredSampleCount.getValue()), static_cast<int> (rows.size()));
}

// The range tests must come first, since the last test reads rows at that position. It then checks
// that the record index found there still has a record.
bool MapListModel::isUsableRow (int row) const
{
    return row >= 0 && row < getNumUsableRows() && rows[static_cast<size_t> (row)] < filterModel.getRecords().size();
}

void MapListModel::setCellPainter (std::unique_ptr<CellPainter> painter)
{
    // Takes ownership and destroys the previous painter. With a null painter the paint methods
    // draw nothing.
    cellPainter = std::move (painter);
}

std::optional<MapListCell> MapListModel::getCell (int row, int columnId) const
{
    // The range test relies on colour having the lowest and folder the highest column id.
    if (! isUsableRow (row) || columnId < ListColumns::colour.id || columnId > ListColumns::folder.id)
        return std::nullopt;

    const auto recordIndex = rows[static_cast<size_t> (row)];
    const auto& record = filterModel.getRecords()[recordIndex];

    MapListCell cell;
    cell.columnId = columnId;
    // Points are looked up by record index, not by row, so a colour stays with its sample when the
    // list is sorted.
    cell.colour = juce::Colour (map.getPointColour (static_cast<int> (recordIndex)));
    cell.favourite = record.favourite;

    if (columnId == ListColumns::file.id)
        cell.text = record.fileName;
    else if (columnId == ListColumns::category.id)
        cell.text = record.categoryName;
    else if (columnId == ListColumns::folder.id)
        cell.text = record.folder;

    return cell;
}

void MapListModel::paintRowBackground (juce::Graphics& g, int, int width, int height, bool selected)
{
    if (cellPainter != nullptr)
        cellPainter->paintRowBackground (g, width, height, selected);
}

void MapListModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    if (cellPainter == nullptr)
        return;

    if (const auto cell = getCell (row, columnId))
        cellPainter->paintCell (g, *cell, width, height, selected);
}

// A click in the liked column only toggles the rating. Elsewhere a plain click loads the
// map-select pad and a right click swaps the sample of the last selected pad.
void MapListModel::cellClicked (int row, int columnId, Keys keys)
{
    if (! isUsableRow (row))
        return;

    if (columnId == ListColumns::liked.id)
    {
        auto* element = map.getLibraryElement();

        if (element == nullptr || ! element->hasLibraryData())
            return;

        const auto recordIndex = rows[static_cast<size_t> (row)];
        const auto& record = filterModel.getRecords()[recordIndex];
        auto changed = false;
        element->getLibraryDataForEditing()->setSampleRating (record.sampleIndex, ! record.favourite, changed);

        if (changed)
        {
            // The record is not written here: the new rating goes to the library data, and the
            // map's change list tells the listeners which sample to look at again. The index is
            // copied into its own vector for that call.
            std::vector<juce::uint64> indices { record.sampleIndex };
            map.onSamplesChanged.call (indices, &ownerToken);
        }
        // Returns even when nothing changed, so a click in this column never loads a sample.
        return;
    }

    if (keys.shiftCtrlOrAlt)
        return;

    if (keys.rightButton)
        hotSwapSample (row);
    else
        setMapSample (row);
}

void MapListModel::sortOrderChanged (int columnId, bool forwards)
{
    // An unknown column keeps the present order. This relies on noSortColumn being the lowest and
    // folderColumn the highest constant.
    if (columnId < noSortColumn || columnId > folderColumn)
        return;

    sortColumn = columnId;
    sortForwards = forwards;
    resortRows();
}

void MapListModel::resortRows()
{
    const auto& records = filterModel.getRecords();
    const auto passes = [&records] (juce::uint64 r) { return r < records.size() && ! records[r].filteredOut; };
    // Splits before sorting, so that only passing rows are compared. Indices without a record land
    // in the tail too, which keeps the table lookups below within range.
    const auto firstFilteredOut = std::stable_partition (rows.begin(), rows.end(), passes);

    if (sortColumn == colourColumn)
    {
        // Each hue is worked out once, not once per comparison: a sort of 50,000 rows compares a million times.
        std::vector<float> hues (records.size());
        for (auto row = rows.begin(); row != firstFilteredOut; ++row)
            hues[*row] = juce::Colour (map.getPointColour (static_cast<int> (*row))).getHue();
        std::sort (rows.begin(), firstFilteredOut, [this, &hues] (juce::uint64 a, juce::uint64 b)
        {
            // Equal hues fall back to the record index in both directions: records 3 and 7 of one
            // hue stay 3, 7 even when sorting backwards. std::sort is not stable, so without this
            // their order would be unspecified.
            if (hues[a] != hues[b])
                return sortForwards ? hues[a] < hues[b] : hues[a] > hues[b];
            return a < b;
        });
    }
    else if (sortColumn >= fileColumn)
    {
        // The texts' bytes, looked up once: the comparisons then touch neither the records nor the strings' headers.
        std::vector<const char*> texts (records.size());
        for (auto row = rows.begin(); row != firstFilteredOut; ++row)
        {
            const auto& record = records[*row];
            // All three choices are strings of the record itself, so no temporary is made and the
            // pointer stays valid as long as the records are unchanged, which must hold until the
            // sort ends.
            texts[*row] = (sortColumn == fileColumn       ? record.fileName
                           : sortColumn == categoryColumn ? record.categoryName
                                                          : record.folder)
                              .toRawUTF8();
        }
        std::sort (rows.begin(), firstFilteredOut, [this, &texts] (juce::uint64 a, juce::uint64 b)
        {
            const auto order = std::strcmp (texts[a], texts[b]);
            if (order != 0)
                return sortForwards ? order < 0 : order > 0;
            // Unlike hues, equal texts reverse with the direction: 3, 7 forwards becomes 7, 3
            // backwards.
            return sortForwards ? a < b : a > b;
        });
    }
    else
    {
        std::sort (rows.begin(), firstFilteredOut, [this] (juce::uint64 a, juce::uint64 b) { return compareRows (a, b); });
    }
    // The selected sample may now stand in another row, so its position is looked up again.
    syncSelectedRow();
}

// A strict ordering, as std::sort requires: a row never comes before itself. Both indices must
// have a record, which resortRows ensures by its split. The colour and text cases follow the same
// rules as the table sorts there, so a change to one belongs in the other.
bool MapListModel::compareRows (juce::uint64 a, juce::uint64 b) const
{
    const auto& records = filterModel.getRecords();
    const auto& ra = records[a];
    const auto& rb = records[b];

    if (ra.filteredOut)
        return false;
    if (rb.filteredOut)
        return true;

    switch (sortColumn)
    {
        // Ignores the sort direction.
        case noSortColumn: return ra.sampleIndex < rb.sampleIndex;

        case colourColumn:
        {
            const auto hueA = juce::Colour (map.getPointColour (static_cast<int> (a))).getHue();
            const auto hueB = juce::Colour (map.getPointColour (static_cast<int> (b))).getHue();

            if (hueA != hueB)
                return sortForwards ? hueA < hueB : hueA > hueB;
            return a < b;
        }

        case likedColumn:
            if (ra.favourite == rb.favourite)
                return a < b;
            // Forwards puts liked samples first, backwards puts them last.
            return sortForwards ? ra.favourite : rb.favourite;

        case fileColumn:
        case categoryColumn:
        case folderColumn:
        {
            const auto& textA = sortColumn == fileColumn       ? ra.fileName
                                : sortColumn == categoryColumn ? ra.categoryName
                                                               : ra.folder;
            const auto& textB = sortColumn == fileColumn       ? rb.fileName
                                : sortColumn == categoryColumn ? rb.categoryName
                                                               : rb.folder;
            // Byte order of UTF-8 is code-point order, as juce::String::compare's, without decoding.
            const auto order = std::strcmp (textA.toRawUTF8(), textB.toRawUTF8());

            if (order != 0)
                return sortForwards ? order < 0 : order > 0;
            return sortForwards ? a < b : a > b;
        }

        default:
            return a < b;
    }
}

void MapListModel::selectedRowsChanged (int lastRowSelected, Keys keys)
{
    // Only selections made with navigation keys load a sample. Mouse clicks arrive through
    // cellClicked, and would otherwise load twice.
    if (! isUsableRow (lastRowSelected) || ! keys.navigationKey)
        return;

    if (keys.command)
        hotSwapSample (lastRowSelected);
    else
        setMapSample (lastRowSelected);
}

juce::var MapListModel::getDragSourceDescription (const juce::SparseSet<int>& selectedRows)
{
    juce::Array<juce::var> indices;

    for (const auto index : getSampleIndicesForRows (selectedRows))
        indices.add (static_cast<int> (index));

    // A void description when no selected row is usable.
    if (indices.isEmpty())
        return {};

    auto description = std::make_unique<juce::DynamicObject>();
    description->setProperty (ids::mapList::contentType, ids::mapList::mapSampleDrag);
    description->setProperty (ids::mapList::mapIndices, indices);
    // The var takes over the reference-counted object, so the unique_ptr has to let go of it.
    return juce::var (description.release());
}

std::vector<juce::uint64> MapListModel::getSampleIndicesForRows (const juce::SparseSet<int>& selectedRows) const
{
    std::vector<juce::uint64> result;
    const auto numRows = getNumUsableRows();

    for (int i = 0; i < selectedRows.getNumRanges(); ++i)
    {
        const auto range = selectedRows.getRange (i);

        // Ranges exclude their end and are clipped to the usable rows: with 5 rows, the range 3 to
        // 8 yields rows 3 and 4. What is collected are the record indices stored there.
        for (auto row = juce::jmax (0, range.getStart()); row < juce::jmin (numRows, range.getEnd()); ++row)
            result.push_back (rows[static_cast<size_t> (row)]);
    }

    return result;
}

void MapListModel::setDrumKit (DrumKit* kit)
{
    // The old kit's subscriptions go before the pointers change, so no callback of the old kit can
    // act on the new one.
    mapSelectHandles.clear();
    kitHandles.clear();
    mapSelectSample = nullptr;
    drumKit = kit;

    if (drumKit == nullptr)
        return;

    drumKit->watchChildrenOfType<Sample> (
        kitHandles,
        [this] (Sample* added)
        {
            // Only the child at the map-select position drives the list's selection; other pads
            // are ignored.
            if (drumKit->indexOfChildOfType<Sample> (added) == DrumKit::mapSelectPad)
                watchMapSelectSample (added);
        },
        [this] (Sample* removed)
        {
            if (removed != mapSelectSample)
                return;

            mapSelectHandles.clear();
            mapSelectSample = nullptr;
            // With no map-select sample left, this sets the selection to -1.
            syncSelectedRow();
        },
        &ownerToken);
}

void MapListModel::watchMapSelectSample (Sample* sample)
{
    // Drops the previous sample's subscription, so that one pad at most moves the selection.
    mapSelectHandles.clear();
    mapSelectSample = sample;
    // Subscribed under its own tag: the model's own assignments must move the selection too.
    sample->sampleIndex.addCallback (mapSelectHandles, [this] (juce::var&) { syncSelectedRow(); }, &mapSelectHandles);
}

// Goes from row to record to the library's sample. The record's sampleIndex is handed back as
// well, since callers need it for the assignment; it is left untouched when the row is unusable.
const analysis::LibrarySample* MapListModel::findLibraryRecord (int row, juce::uint64& sampleIndex) const
{
    if (! isUsableRow (row))
        return nullptr;

    sampleIndex = filterModel.getRecords()[rows[static_cast<size_t> (row)]].sampleIndex;
    return map.getLibrarySample (static_cast<int> (sampleIndex));
}

void MapListModel::setMapSample (int row)
{
    juce::uint64 sampleIndex = 0;
    const auto* record = findLibraryRecord (row, sampleIndex);

    if (record == nullptr || drumKit == nullptr || mapSelectSample == nullptr)
        return;

    // An audition is no edit of the kit, as on the map display: it leaves no undo step and keeps redo.
    const data::ScopedUndoSuspend unrecorded (drumKit->getUndoManager());
    const data::ScopedUndoSuspend unrecordedPad (mapSelectSample->getUndoManager());
    PadAssignment::assign (*mapSelectSample, PadAssignment::fromMap (map, *record, static_cast<int> (sampleIndex)),
                           { PadAssignment::Gain::reset, true });

    // Moves a single selected pad to the map-select pad, so a selection of just pad 3 is replaced,
    // while pads 3 and 5 together stay selected.
    if (const auto* selection = drumKit->selectedDrums.getValue().getArray();
        selection != nullptr && selection->size() == 1 && static_cast<int> ((*selection)[0]) != DrumKit::mapSelectPad)
        drumKit->selectedDrums.setValue (juce::Array<juce::var> { DrumKit::mapSelectPad }, &ownerToken);
}

void MapListModel::hotSwapSample (int row)
{
    juce::uint64 sampleIndex = 0;
    const auto* record = findLibraryRecord (row, sampleIndex);

    // lastSelectedPad must be a playable pad, from 0 to numPlayablePads - 1.
    if (record == nullptr || drumKit == nullptr || drumKit->lastSelectedPad < 0 || drumKit->lastSelectedPad >= DrumKit::numPlayablePads)
        return;

    auto* pad = drumKit->getPad (drumKit->lastSelectedPad);

    if (pad == nullptr || static_cast<bool> (pad->isLockedFromRandom.getValue()))
        return;

    // Unlike the audition in setMapSample, this edits the kit, so it is recorded as one named undo
    // step.
    const data::ScopedTransaction transaction (drumKit->getUndoManager(), "Hot-swap Sample");
    PadAssignment::assign (*pad, PadAssignment::fromMap (map, *record, static_cast<int> (sampleIndex)),
                           { PadAssignment::Gain::reset, true });
}

void MapListModel::retriggerMapSample()
{
    // Plays the pad's present sample again without assigning anything; an empty path requests
    // nothing.
    if (mapSelectSample != nullptr && mapSelectSample->samplePath.getValue().toString().isNotEmpty())
        mapSelectSample->onAuditionRequested.call (&ownerToken);
}

void MapListModel::syncSelectedRow()
{
    auto row = -1;

    // The lookup gives a record index, which still has to be turned into a row of the present
    // order.
    if (mapSelectSample != nullptr)
        row = rowForRecord (PadAssignment::pointOnMap (*mapSelectSample, map));

    selectedListIndex.setValue (row, &ownerToken);
}

// The inverse of rows, found by a linear search: with rows 4, 0, 2, record 2 gives row 2. A
// negative or unknown index gives -1, meaning no selection.
int MapListModel::rowForRecord (juce::int64 recordIndex) const
{
    if (recordIndex < 0)
        return -1;

    const auto found = std::find (rows.begin(), rows.end(), static_cast<juce::uint64> (recordIndex));
    return found != rows.end() ? static_cast<int> (std::distance (rows.begin(), found)) : -1;
}
} // namespace model
