/*
 * Checks how an open map turns library records into points, filter records and a key index, and
 * how these follow later changes. Setting a library element that has data builds them, with the
 * record index shared by all. Editing a record changes nothing on the map until
 * updatePointFromSample is called for it. The last test runs the whole way through a file: save,
 * load, change a rating in the list, close and load again.
 */
#include "MapFixtures.h"

#include "data/UndoManager.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using quarn_test::makeElement;
using quarn_test::makeLibraryData;
using quarn_test::makeOpenMap;

TEST (OpenMap, StartsWithItsDefaultsAndRecordsNoUndo)
{
    model::Map map;
    data::UndoManager undo;
    map.setUndoManager (&undo);

    // The default is a float, and 0.01f widened to double isn't the double 0.01. Both sides
    // therefore go through the same widening.
    EXPECT_EQ (static_cast<double> (map.dataViewZoom.getValue()), static_cast<double> (0.01f));
    EXPECT_TRUE (static_cast<bool> (map.libraryFirstDisplay.getValue()));
    EXPECT_EQ (static_cast<int> (map.mapMode.getValue()), 0);
    EXPECT_FALSE (map.getValueTree().hasProperty ("show_category_colours"));
    EXPECT_TRUE (map.getValueTree().hasProperty ("has_performed_intial_zoom"));

    map.dataViewX.setValue (12.0, nullptr);
    map.mapMode.setValue (2, nullptr);
    EXPECT_EQ (undo.getNumTransactions(), 0);
    EXPECT_EQ (map.getFilterModel(), nullptr);
    EXPECT_EQ (map.getLibrarySample (0), nullptr);
}

// The position in the records is the identity of a sample: points, filter records and
// getLibrarySample all use it. An index outside the records gives a null sample and opaque red as
// the colour.
TEST (OpenMap, BuildsOnePointPerSampleWithTheSameIndex)
{
    auto map = makeOpenMap (makeLibraryData (50));
    const auto& points = map->getPoints();
    const auto& records = map->getLibraryElement()->getLibraryData()->records;

    ASSERT_EQ (points.size(), 50u);
    ASSERT_NE (map->getFilterModel(), nullptr);
    EXPECT_EQ (map->getFilterModel()->getRecords().size(), 50u);

    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_EQ (points[i].sampleIndex, i);
        EXPECT_EQ (points[i].filterRecordIndex, i);
        EXPECT_FLOAT_EQ (points[i].x, 1000.0f * records[i].tsne_x);
        // Compares addresses, since getLibrarySample hands out the record itself and not a copy.
        EXPECT_EQ (map->getLibrarySample (static_cast<int> (i)), &records[i]);
    }

    EXPECT_TRUE (std::is_sorted (map->getKeyIndex().begin(), map->getKeyIndex().end(),
                                 [] (auto* a, auto* b) { return a->key < b->key; }));
    EXPECT_EQ (map->getLibrarySample (-1), nullptr);
    EXPECT_EQ (map->getLibrarySample (50), nullptr);
    EXPECT_EQ (map->getPointColour (-1), 0xFFFF0000u);
}

// Record 1 has neither a known path entry nor a file name. It stays in its slot as a hidden,
// filtered-out point. Dropping it would shift samples 2 to 4 to wrong indices, so only the
// filtered count falls, from 5 to 4.
TEST (OpenMap, SampleWithoutUsableLocationKeepsTheIndicesOfLaterSamples)
{
    auto data = makeLibraryData (5);
    data->records[1].path_id = 99;
    data->records[1].file_name.clear();
    auto map = makeOpenMap (std::move (data));

    ASSERT_EQ (map->getPoints().size(), 5u);
    EXPECT_FALSE (map->getPoints()[1].visible);
    EXPECT_TRUE (map->getFilterModel()->getRecords()[1].filteredOut);
    EXPECT_EQ (map->getFilterModel()->getRecords()[3].sampleIndex, 3u);
    EXPECT_EQ (map->getFilterModel()->getRecords()[3].fileName, "hihat_closed_3.wav");
    EXPECT_EQ (static_cast<int> (map->getFilterModel()->filteredSampleCount.getValue()), 4);
}

TEST (OpenMap, ElementWithoutDataLeavesThePointsInPlace)
{
    auto map = makeOpenMap (makeLibraryData (10));
    auto* filters = map->getFilterModel();
    // Set by hand on a map without cloud paths, so the flag would go back to false if the element
    // without data were evaluated.
    map->isCloudMap.setValue (true, nullptr);

    map->setLibraryElement (std::make_unique<model::LibraryElement>());
    EXPECT_EQ (map->getFilterModel(), filters);
    EXPECT_EQ (map->getPoints().size(), 10u);
    EXPECT_TRUE (static_cast<bool> (map->isCloudMap.getValue()));

    map->setLibraryElement (nullptr);
    // A null element is ignored and the current one stays.
    EXPECT_NE (map->getLibraryElement(), nullptr);
}

TEST (OpenMap, CloudPathEntriesMakeACloudMap)
{
    auto data = makeLibraryData (3);
    data->pathEntries[2] = { analysis::LibraryData::cloudFolder, "https://example.com/base|kit" };
    auto map = makeOpenMap (std::move (data));
    EXPECT_TRUE (static_cast<bool> (map->isCloudMap.getValue()));

    // The flag is worked out again for new data, so a cloud map can turn into a local one.
    map->setLibraryElement (makeElement (makeLibraryData (3)));
    EXPECT_FALSE (static_cast<bool> (map->isCloudMap.getValue()));
}

// With 5 bits for each axis, -1 to 1 becomes cell 0 to 31. The bits of x go to the even places and
// those of y to the odd ones. The point (0, 0) lies in cell 16 of both axes, which sets bits 8 and
// 9: 256 + 512 = 768. The point (1, -1) sets the even bits only, giving 341.
TEST (OpenMap, PointKeysInterleaveTheColourCells)
{
    struct Case { float x, y; int expected; };
    const Case cases[] = { { -1.0f, -1.0f, 0 }, { 1.0f, 1.0f, 1023 }, { 0.0f, 0.0f, 768 }, { 1.0f, -1.0f, 341 } };

    for (const auto& c : cases)
    {
        analysis::LibrarySample record;
        record.colour_x = c.x;
        record.colour_y = c.y;
        model::MapPoint point;
        model::Map::computePointKey (point, record, 5);
        EXPECT_EQ (point.key.toInt64(), c.expected) << c.x << ", " << c.y;
    }
}

// With three equal corner colours a blend can't bring in another hue. The grey has saturation 0,
// so the 0.5 found here comes from the lower limit on saturation.
TEST (OpenMap, EqualColoursGiveThatColourAtLeastHalfSaturated)
{
    auto element = makeElement (makeLibraryData (4));
    for (auto* value : { &element->colour1, &element->colour2, &element->colour3 })
        value->setValue ("ff808080", nullptr);

    model::Map map;
    map.setLibraryElement (std::move (element));
    const juce::Colour colour (map.getPointColour (2));
    EXPECT_FLOAT_EQ (colour.getSaturation(), 0.5f);
    EXPECT_FLOAT_EQ (colour.getHue(), 0.0f);
    EXPECT_EQ (colour.getAlpha(), 0xff);
}

// Position 0.25 becomes 250, and colour (1, 1) gives 1023, the highest 5-bit key. The point must
// move within the sorted index, and the unchanged size of 30 shows that no second entry is left
// behind.
TEST (OpenMap, UpdatingAPointMovesItAndKeepsTheKeyIndexSorted)
{
    auto map = makeOpenMap (makeLibraryData (30));
    auto* data = map->getLibraryElement()->getLibraryDataForEditing();
    auto& record = data->records[7];
    record.tsne_x = 0.25f;
    record.colour_x = record.colour_y = 1.0f;

    auto* point = map->updatePointFromSample (&record, 7);
    ASSERT_NE (point, nullptr);
    EXPECT_FLOAT_EQ (point->x, 250.0f);
    EXPECT_EQ (point->key.toInt64(), 1023);
    EXPECT_EQ (map->getKeyIndex().size(), 30u);
    EXPECT_TRUE (std::is_sorted (map->getKeyIndex().begin(), map->getKeyIndex().end(),
                                 [] (auto* a, auto* b) { return a->key < b->key; }));
    EXPECT_EQ (map->updatePointFromSample (&record, 99), nullptr);
}

TEST (OpenMap, ChangesSurviveClosingAndReopeningTheMapFile)
{
    quarn_test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("Drums.qnmap2");
    {
        auto data = makeLibraryData (12);
        for (auto& record : data->records)
            record.id = -1;
        ASSERT_EQ (analysis::LibraryData::saveToMapFile (file, *data, false).getErrorMessage(), "");
    }

    const auto open = [&file]
    {
        std::unique_ptr<analysis::LibraryData> loaded;
        // EXPECT is used because an ASSERT can't return from a lambda that has a result.
        EXPECT_EQ (analysis::LibraryData::loadFromMapFile (file, loaded, true).getErrorMessage(), "");
        return makeOpenMap (std::move (loaded));
    };

    auto map = open();
    const auto liked = map->getLibraryElement()->getLibraryData()->records[3].rating == 1;
    {
        // The list refers to the map and its filter model, so it lives in a block that ends before
        // the library is closed.
        model::MapListModel list (*map, *map->getFilterModel());
        list.sortOrderChanged (0, true);
        // A row depends on the sort order, so the record index is translated first. The click
        // flips the liked state, which is why the last check expects the opposite of what was
        // read.
        list.cellClicked (list.rowForRecord (3), model::ListColumns::liked.id, model::MapListModel::Keys {});
    }
    EXPECT_TRUE (map->getLibraryElement()->hasUnsavedLibraryData());

    // No save is called here: the change has to be in the file by the time it is loaded again.
    // Closing a second time does no harm.
    map->closeLibrary();
    EXPECT_EQ (map->getLibraryElement(), nullptr);
    map->closeLibrary();

    auto reopened = open();
    EXPECT_EQ (reopened->getLibraryElement()->getLibraryData()->records[3].rating == 1, ! liked);
}
