/*
 * Turns the analysed samples of a library element into coloured points on a 2D map and keeps an
 * index of them sorted by cell key. setLibraryElement drives this: it closes the old library,
 * takes the new element, creates the filter model, reads the three colours and then builds the
 * points, which need all of these. A point's position comes from the record's tsne values, while
 * its colour and key come from colour_x and colour_y. The index holds pointers into the points
 * vector, so adding or removing points means rebuilding it.
 */
#include "Map.h"

#include "model/analysis/LibraryData.h"
#include "model/PadAssignment.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "model/map/LibraryElement.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"
#include "model/map/MapIds.h"
#include "network/DownloadManager.h"

namespace model
{
namespace
{
juce::Colour parseColour (const data::DataValue& value)
{
    // Reads the hexadecimal ARGB text the element stores, so "ffffa500" gives 0xFFFFA500, with
    // alpha in the top byte.
    return juce::Colour (static_cast<juce::uint32> (value.getValue().toString().getHexValue64()));
}
} // namespace

// Interleaves the bits of both cell numbers, x in the even places and y in the odd ones, so cells
// that share their high bits sort near each other. At level 2, x = 3 (11) and y = 1 (01) give
// 0111, which is 7. Bits at or above the level are dropped, and negative cells count as their
// absolute value.
juce::BigInteger makeCellKey (int level, int xCell, int yCell)
{
    juce::BigInteger key;
    const auto x = std::abs (xCell), y = std::abs (yCell);

    for (int j = 0; j < level; ++j)
    {
        key.setBit (2 * j, ((x >> j) & 1) != 0);
        key.setBit (2 * j + 1, ((y >> j) & 1) != 0);
    }

    return key;
}

Map::Map()
    : DataGroup (typeName, schemaVersion),
      dataViewX (ids::map::dataViewX, 0.0, data::notUndoable),
      dataViewY (ids::map::dataViewY, 0.0, data::notUndoable),
      dataViewZoom (ids::map::dataViewZoom, static_cast<double> (0.01f), data::notUndoable,
                    std::make_unique<data::Limits> (0.002f, 0.3f, 0.00001f)),
      showWeightsOnMap (ids::map::showWeightsOnMap, false, data::notUndoable),
      showCategoryColours (ids::map::showCategoryColours, false, data::notUndoable),
      library (ids::map::library, juce::String(), data::notUndoable),
      libraryFirstDisplay (ids::map::libraryFirstDisplay, true, data::notUndoable),
      hasPerformedInitialZoom (ids::map::hasPerformedInitialZoom, false, data::notUndoable),
      triggerOnHover (ids::map::triggerOnHover, false, data::notUndoable),
      isCloudMap (ids::map::isCloudMap, false, data::notUndoable),
      cloudDownloadProgress (ids::map::cloudDownloadProgress, 0.0, data::notUndoable),
      loadingState (ids::map::loadingState, 0, data::notUndoable),
      mapMode (ids::map::mapMode, earthMode, data::notUndoable),
      mapFiltersShowHide (ids::map::mapFiltersShowHide, false, data::notUndoable)
{
    for (auto* value : { &dataViewX, &dataViewY, &dataViewZoom, &showWeightsOnMap, &showCategoryColours, &library,
                         &libraryFirstDisplay, &hasPerformedInitialZoom, &triggerOnHover, &isCloudMap,
                         &cloudDownloadProgress, &loadingState, &mapMode, &mapFiltersShowHide })
    {
        // These three are registered but not stored with the map, so they start from their
        // defaults.
        const auto stored = value != &showCategoryColours && value != &cloudDownloadProgress && value != &loadingState;
        addDataValue (value, stored);
    }
}

Map::~Map()
{
    // The group is going away: a cancelled download must not report into it.
    if (downloadManager != nullptr)
        downloadManager->setProgressCallback ({});
    downloadManager.reset();
    // Both models go before the element. Changed samples are still saved at the end, by the
    // element's own destructor.
    listModel.reset();
    filterModel.reset();
    element.reset();
}

juce::String Map::getDescription() const
{
    return "The currently loaded Map in Quarn. A map is a collection of samples that can be viewed as a 2D set of points that are arranged so that \n"
           "samples sharing similar characteristics and features are placed close together. The map can be zoomed and panned to explore the samples. Samples\n"
           "can be chosen and added to a Drum Kit. The map can be filtered to show only samples that match certain criteria.\n\n"
           "CHILDREN: NONE";
}

void Map::setLibraryElement (std::unique_ptr<LibraryElement> newElement)
{
    // A null element leaves the current library open.
    if (newElement == nullptr)
        return;

    // Closing first saves changed samples and sets isLoaded to false on the old element; the move
    // alone would skip the second step.
    closeLibrary();
    element = std::move (newElement);

    const auto* data = element->getLibraryData();

    // The samples have to be loaded before this call. Without them the element is kept, but no
    // points are built from it.
    if (data == nullptr)
        return;

    listModel.reset();
    filterModel = std::make_unique<MapFilterModel> (*this);
    isCloudMap.setValue (data->hasCloudPathEntries(), getSenderToken());

    colours[0] = parseColour (element->colour1);
    colours[1] = parseColour (element->colour2);
    colours[2] = parseColour (element->colour3);
    buildPoints();
}

void Map::buildPoints()
{
    const auto& records = element->getLibraryData()->records;
    const auto& filterRecords = filterModel->getRecords();

    // The index goes first, as its pointers refer to the points cleared next.
    keyIndex.clear();
    points.clear();
    points.reserve (filterRecords.size());

    for (size_t i = 0; i < filterRecords.size(); ++i)
    {
        // The filter records set the order of the points, so a point's place in the vector need
        // not match its sample's place in the library. sampleIndex links the two.
        const auto s = filterRecords[i].sampleIndex;
        const auto& record = records[s];

        MapPoint point;
        point.sampleIndex = s;
        point.x = mapSize * record.tsne_x;
        point.y = mapSize * record.tsne_y;
        point.colour = computePointColour (record);
        // A sample whose file cannot be found keeps its place among the points but is not shown.
        point.visible = record.show_on_map && filterRecords[i].resolved;
        computePointKey (point, record, keyLevel);
        point.filterRecordIndex = i;
        points.push_back (std::move (point));
    }

    // Pointers are collected only after the last push_back, since a vector that grows could move
    // its points and leave them dangling.
    for (auto& point : points)
        keyIndex.push_back (&point);

    // Points in the same cell have equal keys, and std::sort gives no fixed order among them.
    std::sort (keyIndex.begin(), keyIndex.end(), [] (const MapPoint* a, const MapPoint* b) { return a->key < b->key; });
}

void Map::closeLibrary()
{
    if (element != nullptr && element->hasLibraryData())
    {
        element->unloadLibraryData();
        element->isLoaded.setValue (false, getSenderToken());
    }

    // The points are not cleared here, so getLibrarySample has to check for a missing element and
    // missing data.
    element.reset();
}

const analysis::LibrarySample* Map::getLibrarySample (int pointIndex) const
{
    if (pointIndex < 0 || static_cast<size_t> (pointIndex) >= points.size() || element == nullptr)
        return nullptr;

    const auto* data = element->getLibraryData();
    // The argument counts points, not records, so it is translated through the point before the
    // records are read.
    const auto sample = points[static_cast<size_t> (pointIndex)].sampleIndex;

    if (data == nullptr || sample >= data->records.size())
        return nullptr;

    return &data->records[sample];
}

juce::uint32 Map::getPointColour (int pointIndex) const
{
    if (pointIndex < 0 || static_cast<size_t> (pointIndex) >= points.size())
        return noPointColour;

    return points[static_cast<size_t> (pointIndex)].colour;
}

void Map::setPointVisible (int pointIndex, bool visible)
{
    if (pointIndex >= 0 && static_cast<size_t> (pointIndex) < points.size())
        points[static_cast<size_t> (pointIndex)].visible = visible;
}

MapPoint* Map::updatePointFromSample (const analysis::LibrarySample* record, juce::uint64 sampleIndex)
{
    // Searches by sample, because the position in points is not the sample index. The point's
    // visibility and filter record stay as they were.
    const auto found = std::find_if (points.begin(), points.end(), [sampleIndex] (const MapPoint& p) { return p.sampleIndex == sampleIndex; });

    if (record == nullptr || found == points.end())
        return nullptr;

    auto& point = *found;
    point.x = mapSize * record->tsne_x;
    point.y = mapSize * record->tsne_y;
    point.colour = computePointColour (*record);

    // The entry is removed by address and put back before the first key that is not smaller, which
    // keeps the index sorted: with keys 2, 5 and 9, a new key of 6 goes in before 9. The point
    // itself stays where it is, so the other pointers remain valid.
    keyIndex.erase (std::find (keyIndex.begin(), keyIndex.end(), &point));
    computePointKey (point, *record, keyLevel);
    const auto insertAt = std::find_if (keyIndex.begin(), keyIndex.end(), [&point] (const MapPoint* p) { return ! (p->key < point.key); });
    keyIndex.insert (insertAt, &point);
    return &point;
}

bool Map::containsSample (const Sample& sample) const
{
    const auto id = sample.libraryUuid.getValue().toString();
    // The test for an empty id keeps a sample without a library uuid from matching a map whose
    // library value is empty too.
    return element != nullptr && element->hasLibraryData() && id.isNotEmpty() && id == library.getValue().toString();
}

void Map::assignSampleToDrum (Sample& sample, const analysis::LibrarySample& record, int mapSampleIndex,
                              const void* sender) const
{
    PadAssignment::assign (sample, PadAssignment::fromMap (*this, record, mapSampleIndex),
                           { PadAssignment::Gain::keep, true });
    // Called after the assignment, so listeners find the sample already changed; sender is passed
    // on to them.
    sample.onPlayed.call (sender);
}

void Map::computePointKey (MapPoint& point, const analysis::LibrarySample& record, int level)
{
    const auto cells = static_cast<double> (1 << level);
    const auto cellSize = 1.0 / cells;
    const auto top = cells - cellSize * 0.0001;
    // Maps a coordinate from -1..1 to a cell number. At level 3 there are 8 cells: -1 gives 0, 0
    // gives 4, and 1 would give 8 but is held just below it by top, so it lands in cell 7.
    const auto cellOf = [&] (float c) { return static_cast<int> (std::min (top, (static_cast<double> (c) + 1.0) * 0.5 / cellSize)); };
    point.key = makeCellKey (level, cellOf (record.colour_x), cellOf (record.colour_y));
}

juce::uint32 Map::computePointColour (const analysis::LibrarySample& record) const
{
    // Blends from the first colour towards the second by colour_x, then towards the third by
    // colour_y. The sign is ignored, so -0.25 and 0.25 both go a quarter of the way, and 0 for
    // both keeps the first colour.
    const auto a = colours[0].interpolatedWith (colours[1], std::abs (record.colour_x));
    const auto b = a.interpolatedWith (colours[2], std::abs (record.colour_y));
    // Saturation is raised to at least 0.5, so 0.2 becomes 0.5 and 0.8 stays; hue, brightness and
    // alpha are kept.
    return juce::Colour (b.getHue(), std::max (0.5f, b.getSaturation()), b.getBrightness(), b.getAlpha()).getARGB();
}

void Map::setListModel (std::unique_ptr<MapListModel> model)
{
    // Set this after setLibraryElement, which drops the list model when it takes over an element
    // with data.
    listModel = std::move (model);
}
} // namespace model
