/*
 * Analyses an installed drum kit, shows the result in a map's list and swaps one of the listed
 * samples onto a pad, which then has to sound. The data passes from the analyzer to a library
 * element, from there to the map and so to the list model. The test is skipped on machines without
 * the kit.
 */
#include "ProcessorFixture.h"

#include "model/analysis/LibraryAnalyzer.h"
#include "model/analysis/LibraryData.h"
#include "data/UndoManager.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace processor_fixture;

TEST (MapSamplePlayback, AnAnalysedKitSampleReachesAPadThroughTheListAndPlays)
{
    const juce::File kitFolder ("/usr/share/hydrogen/data/drumkits/Audiophob");
    if (! kitFolder.isDirectory())
        GTEST_SKIP() << quarn_test::absentFromMachine << "hydrogen-drumkits is not installed";

    HeadlessProcessor host;
    host.prepare();

    auto data = std::make_unique<analysis::LibraryData>();
    data->setMapFile (host.folder.getChildFile ("Audiophob.qnmap2"));
    {
        // The analyzer writes into data from its own thread. It is waited for and destroyed in
        // this scope, before data is moved into the library element.
        analysis::LibraryAnalyzer analyzer (kitFolder.getFullPathName(), "*.wav;*.flac", false, false, true, *data, false);
        analyzer.startThread();
        ASSERT_TRUE (analyzer.waitForThreadToExit (60000));
        ASSERT_EQ (analyzer.getResult(), "");
    }
    ASSERT_FALSE (data->records.empty());

    auto element = std::make_unique<model::LibraryElement>();
    element->uuid.setValue ("00112233445566778899aabbccddeeff", nullptr);
    element->setLibraryData (std::move (data));
    model::Map map;
    // Has to be the same id as the element's uuid above, since the map refers to its library by
    // it.
    map.library.setValue ("00112233445566778899aabbccddeeff", nullptr);
    map.setLibraryElement (std::move (element));

    model::MapListModel list (map, *map.getFilterModel());
    list.setDrumKit (&host.kit());
    list.sortOrderChanged (3, true);
    ASSERT_GT (list.getNumRows(), 0);

    // The selection decides which pad the swap goes to, here pad 2.
    host.kit().selectedDrums.setValue (juce::Array<juce::var> { 2 }, nullptr);
    const auto row = list.getNumRows() / 2;
    // A row is a place in the sorted list, while the record is the index into the library, so the
    // pad's sampleIndex is compared with the record.
    const auto record = list.getRows()[(size_t) row];
    list.hotSwapSample (row);

    auto& pad = host.pad (2);
    const auto* librarySample = map.getLibrarySample ((int) record);
    ASSERT_NE (librarySample, nullptr);
    EXPECT_EQ (pad.samplePath.getValue().toString(), map.getLibraryElement()->getLibraryData()->getSampleFilePath (*librarySample));
    EXPECT_EQ (static_cast<int> (pad.sampleIndex.getValue()), (int) record);
    EXPECT_TRUE (juce::File (pad.samplePath.getValue().toString()).existsAsFile());

    const auto sounded = quarn_test::pumpUntil ([&] { return busPeak (host.render ({ { 36 + 2, 0 } }), 0) > 0.001f; }, 10000);
    EXPECT_TRUE (sounded);
    host.settle();
}
