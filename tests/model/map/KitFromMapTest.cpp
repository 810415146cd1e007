// Bringing a kit back in line with the open map: its files, and the colours of its pads.
#include "MapFixtures.h"

#include "audio/ReferenceCountedBuffer.h"
#include "data/DataID.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/map/KitFromMap.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace kit_from_map_test
{
/** A kit of four pads: pad 0 holds map sample 3 under an old path, pad 1 a sample of another
    library, pad 2 nothing and pad 3 a map index the map does not have. */
struct MapKit
{
    // The members are built before this body runs, so the map and its library id are ready here.
    // The pads are added first, so that the registry and undo manager are handed to a kit that
    // already holds them.
    MapKit()
    {
        for (int i = 0; i < 4; ++i)
            kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);
        kit.registerIDs (registry);
        kit.setUndoManager (&undo);

        const auto library = map->library.getValue().toString();
        give (0, library, 3, "/old/place/hihat_closed_3.wav");
        give (1, "EXTERNAL", 3, "/elsewhere/other.wav");
        give (2, library, 3, "");
        give (3, library, 99, "/old/place/gone.wav");
    }

    // Writes with no undo manager, so setting up a pad adds no undo step and the tests can count
    // the steps made by the code under test.
    void give (int index, const juce::String& library, int sampleIndex, const juce::String& path)
    {
        pad (index).libraryUuid.setValue (library, nullptr);
        pad (index).sampleIndex.setValue (sampleIndex, nullptr);
        pad (index).samplePath.setValue (path, nullptr);
    }

    // The result is dereferenced unchecked, so the index must be from 0 to 3.
    model::Sample& pad (int index) { return *kit.getChildOfTypeAt<model::Sample> (index); }

    // The registry and undo manager stand before the kit so that they are destroyed after it.
    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::DrumKit kit;
    std::unique_ptr<model::Map> map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (20));
};
} // namespace kit_from_map_test

TEST (KitFromMap, RebuildingTakesThePathsOfTheMapsOwnPadsFromItsData)
{
    kit_from_map_test::MapKit k;
    ASSERT_EQ (model::rebuildDrumKitFromMap (k.kit, *k.map), "");

    // Pad 0 alone gets a new path. Pad 1 has the same index 3 but another library id, pad 2 has
    // the right library and index but an empty path, and pad 3 asks for index 99 in a map of 20
    // samples.
    EXPECT_EQ (k.pad (0).samplePath.getValue().toString(), "/samples/Folder3/Sub/hihat_closed_3.wav");
    EXPECT_EQ (k.pad (1).samplePath.getValue().toString(), "/elsewhere/other.wav");
    EXPECT_EQ (k.pad (2).samplePath.getValue().toString(), "");
    EXPECT_EQ (k.pad (3).samplePath.getValue().toString(), "/old/place/gone.wav");
    ASSERT_NE (k.undo.getUndoDescription(), nullptr);
    EXPECT_EQ (*k.undo.getUndoDescription(), "Rebuild drum kit from Map.");
    // A single undo must bring the old path back, which shows that the rebuild was recorded.
    k.undo.undo();
    EXPECT_EQ (k.pad (0).samplePath.getValue().toString(), "/old/place/hihat_closed_3.wav");
}

TEST (KitFromMap, ReassigningGivesLoadedPadsTheColourOfTheirNearestMapSample)
{
    kit_from_map_test::MapKit k;
    for (const auto index : { 0, 1 })
    {
        k.pad (index).loadedBuffer = new audio::ReferenceCountedBuffer ("pad", 1, 16, 44100.0);
        k.pad (index).sampleColour.setValue ("ff000000", nullptr);
    }
    // Each vector is copied from a map sample, so that sample lies at distance zero. Pad 0 has
    // sampleIndex 3 but the features of sample 5, which shows that the colour follows the features
    // and not the index. Pad 1 is coloured although its library is another one.
    k.pad (0).featureVector = k.map->getLibrarySample (5)->dna;
    k.pad (1).featureVector = k.map->getLibrarySample (12)->dna;
    // Pad 3 gets features but no loadedBuffer, so a missing buffer is the one reason left for
    // skipping it.
    k.pad (3).featureVector = k.map->getLibrarySample (7)->dna;
    k.pad (3).sampleColour.setValue ("ff000000", nullptr);

    ASSERT_EQ (model::reassignDrumColours (k.kit, *k.map), "");

    EXPECT_EQ (k.pad (0).sampleColour.getValue().toString(), juce::String::toHexString ((juce::int64) k.map->getPointColour (5)));
    EXPECT_EQ (k.pad (1).sampleColour.getValue().toString(), juce::String::toHexString ((juce::int64) k.map->getPointColour (12)));
    EXPECT_EQ (k.pad (3).sampleColour.getValue().toString(), "ff000000") << "a pad with nothing loaded keeps its colour";
}

TEST (KitFromMap, NeitherRunsWithoutLoadedMapData)
{
    kit_from_map_test::MapKit k;
    model::Map closed;
    EXPECT_EQ (model::rebuildDrumKitFromMap (k.kit, closed), "No open Map.");
    EXPECT_EQ (model::reassignDrumColours (k.kit, closed), "No open Map.");

    // An element without data gets past the first refusal and meets the second. A map with data
    // but no samples then meets the third.
    closed.setLibraryElement (quarn_test::makeElement (nullptr));
    EXPECT_EQ (model::rebuildDrumKitFromMap (k.kit, closed), "Map data not loaded.");

    auto empty = quarn_test::makeOpenMap (quarn_test::makeLibraryData (0));
    EXPECT_EQ (model::reassignDrumColours (k.kit, *empty), "No samples in Map.");
}

namespace kit_from_map_test
{
/** Pads 0 and 1 loaded with the features of map samples 5 and 12, coloured black. */
struct LoadedMapKit : MapKit
{
    // The base constructor has already filled the pads, so this replaces nothing but buffer,
    // features and colour. Pad 0 keeps sampleIndex 3 while its features point to sample 5.
    LoadedMapKit()
    {
        for (const auto& [index, mapSample] : { std::pair (0, 5), std::pair (1, 12) })
        {
            pad (index).loadedBuffer = new audio::ReferenceCountedBuffer ("pad", 1, 16, 44100.0);
            pad (index).featureVector = map->getLibrarySample (mapSample)->dna;
            pad (index).sampleColour.setValue (black, nullptr);
        }
    }

    juce::String colourOf (int index) { return pad (index).sampleColour.getValue().toString(); }
    juce::String pointColour (int mapSample) const { return juce::String::toHexString ((juce::int64) map->getPointColour (mapSample)); }

    // Waits for the job count to reach zero, then pumps a little longer, because a finished job
    // may still have a message queued. Without that second wait a late callback could arrive after
    // the checks and go unnoticed.
    static void settleJobs()
    {
        ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }));
        quarn_test::pumpMessages (30);
    }

    static inline const juce::String black { "ff000000" };
};
} // namespace kit_from_map_test

TEST (KitFromMap, TheColourSearchWritesTheColoursAsOneStepOnALaterTurn)
{
    kit_from_map_test::LoadedMapKit k;
    model::PadColourSearch search (k.kit);
    std::vector<juce::String> results;
    const auto before = k.undo.getNumTransactions();

    // The empty return value says that the search began; its outcome comes later through the
    // callback. No messages have been pumped yet, so the pads must still be black below.
    ASSERT_EQ (search.start (*k.map, [&results] (const juce::String& error) { results.push_back (error); }), "");
    EXPECT_TRUE (search.isRunning());
    EXPECT_EQ (k.colourOf (0), k.black) << "the search runs beside the message thread";

    ASSERT_TRUE (quarn_test::pumpUntil ([&results] { return ! results.empty(); }));
    // Comparing the whole list also proves that the callback ran just once.
    EXPECT_EQ (results, std::vector<juce::String> { "" });
    EXPECT_FALSE (search.isRunning());
    EXPECT_EQ (k.colourOf (0), k.pointColour (5));
    EXPECT_EQ (k.colourOf (1), k.pointColour (12));
    // Two pads changed colour, yet the count rises by one, so a single undo takes back both.
    EXPECT_EQ (k.undo.getNumTransactions(), before + 1);
}

TEST (KitFromMap, ACancelledOrDestroyedColourSearchChangesNothing)
{
    kit_from_map_test::LoadedMapKit k;
    const auto before = k.undo.getNumTransactions();
    auto calls = 0;
    {
        model::PadColourSearch search (k.kit);
        ASSERT_EQ (search.start (*k.map, [&calls] (const juce::String&) { ++calls; }), "");
        // The search object stays alive while the jobs settle, so a late result would have a live
        // target to write to and would show up in the checks.
        search.cancel();
        EXPECT_FALSE (search.isRunning());
        k.settleJobs();
    }
    {
        model::PadColourSearch search (k.kit);
        // Here the search is destroyed straight after starting, and the jobs settle after the
        // scope has closed, so a result must not reach an object that is gone.
        ASSERT_EQ (search.start (*k.map, [&calls] (const juce::String&) { ++calls; }), "");
    }
    k.settleJobs();
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (k.colourOf (0), k.black);
    EXPECT_EQ (k.undo.getNumTransactions(), before);
}

TEST (KitFromMap, AColourSearchThatCannotBeginSaysWhyAtOnceAndLeavesOneUnderWay)
{
    kit_from_map_test::LoadedMapKit k;
    model::PadColourSearch search (k.kit);
    std::vector<juce::String> results;
    ASSERT_EQ (search.start (*k.map, [&results] (const juce::String& error) { results.push_back (error); }), "");

    model::Map closed;
    // The refused start has its own callback, which would add a "closed: " entry. The single empty
    // result below shows that it was dropped and that the first callback stayed in place.
    EXPECT_EQ (search.start (closed, [&results] (const juce::String& error) { results.push_back ("closed: " + error); }), "No open Map.");
    EXPECT_TRUE (search.isRunning()) << "the pass under way goes on";

    ASSERT_TRUE (quarn_test::pumpUntil ([&results] { return ! results.empty(); }));
    EXPECT_EQ (results, std::vector<juce::String> { "" });
    EXPECT_EQ (k.colourOf (0), k.pointColour (5));
}
