// Bringing a kit back in line with the open map: its files, and the colours of its pads.
#include "MapFixtures.h"

#include "audio/ReferenceCountedBuffer.h"
#include "data/DataID.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/map/KitFromMap.h"

#include <gtest/gtest.h>

namespace kit_from_map_test
{
/** A kit of four pads: pad 0 holds map sample 3 under an old path, pad 1 a sample of another
    library, pad 2 nothing and pad 3 a map index the map does not have. */
struct MapKit
{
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

    void give (int index, const juce::String& library, int sampleIndex, const juce::String& path)
    {
        pad (index).libraryUuid.setValue (library, nullptr);
        pad (index).sampleIndex.setValue (sampleIndex, nullptr);
        pad (index).samplePath.setValue (path, nullptr);
    }

    model::Sample& pad (int index) { return *kit.getChildOfTypeAt<model::Sample> (index); }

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

    EXPECT_EQ (k.pad (0).samplePath.getValue().toString(), "/samples/Folder3/Sub/hihat_closed_3.wav");
    EXPECT_EQ (k.pad (1).samplePath.getValue().toString(), "/elsewhere/other.wav");
    EXPECT_EQ (k.pad (2).samplePath.getValue().toString(), "");
    EXPECT_EQ (k.pad (3).samplePath.getValue().toString(), "/old/place/gone.wav");
    ASSERT_NE (k.undo.getUndoDescription(), nullptr);
    EXPECT_EQ (*k.undo.getUndoDescription(), "Rebuild drum kit from Map.");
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
    k.pad (0).featureVector = k.map->getLibrarySample (5)->dna;
    k.pad (1).featureVector = k.map->getLibrarySample (12)->dna;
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

    closed.setLibraryElement (quarn_test::makeElement (nullptr));
    EXPECT_EQ (model::rebuildDrumKitFromMap (k.kit, closed), "Map data not loaded.");

    auto empty = quarn_test::makeOpenMap (quarn_test::makeLibraryData (0));
    EXPECT_EQ (model::reassignDrumColours (k.kit, *empty), "No samples in Map.");
}
