// Changing the drum category of a pad sample and of several map samples.
#include "MapFixtures.h"

#include "data/DataID.h"
#include "data/Transaction.h"
#include "data/UndoManager.h"
#include "model/Sample.h"
#include "model/map/SampleCategoryChange.h"

#include <gtest/gtest.h>

namespace
{
// The id of the fixture's map. A pad sample with this id belongs to the open map, and one with
// another id doesn't.
constexpr const char* categoryTestLibrary = "0123456789abcdef0123456789abcdef";

// Gives each case its own map of 40 samples, a pad sample whose changes can be undone, and a
// record of the change notices. The listener captures this object's address, so a fixture must
// stay where it was built.
struct CategoryChangeFixture
{
    CategoryChangeFixture()
    {
        map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (40));
        sample.registerIDs (registry);
        sample.setUndoManager (&undo);
        map->onSamplesChanged.addToHandleList (handles, [this] (std::vector<juce::uint64>& changed) { heard.push_back (changed); }, &listener);
    }

    // Makes the pad hold a sample of the open map. Categories repeat every 14 samples, so index 3
    // gives category 3, hihat_closed. The colour is a marker that shows whether a change wrote to
    // it.
    void holdMapSample (int index)
    {
        sample.libraryUuid.setValue (categoryTestLibrary, nullptr);
        sample.sampleIndex.setValue (index, nullptr);
        sample.samplePath.setValue ("/samples/x.wav", nullptr);
        sample.sampleCategory.setValue (quarn_test::categoryKeyOfNumber (index % 14), nullptr);
        sample.sampleColour.setValue ("ff112233", nullptr);
    }

    const analysis::LibraryData& data() const { return *map->getLibraryElement()->getLibraryData(); }

    std::unique_ptr<model::Map> map;
    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::Sample sample;
    data::CallbackHandles handles;
    // Only its address matters, as the identity of the listener.
    const char listener = 0;
    std::vector<std::vector<juce::uint64>> heard;
};
} // namespace

// Cases in which the map's own record must stay as it is. A pad without a sample is refused, and
// choosing the same category succeeds without an undo step. A sample from elsewhere changes on the
// pad alone and keeps its colour.
TEST (SampleCategoryChange, PadSampleTable)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* library;
        const char* category;
        int newCategory;
        const char* result;
        const char* categoryAfter;
        int undoSteps;
    };
    const Case cases[] = {
        { "no sample", "", categoryTestLibrary, "kick", 1, "No sample set", "kick", 0 },
        { "same category", "/s/a.wav", categoryTestLibrary, "snare", 1, "", "snare", 0 },
        { "another map", "/s/a.wav", "fedcba9876543210fedcba9876543210", "kick", 1, "", "snare", 1 },
        { "external file", "/s/a.wav", "EXTERNAL", "kick", 7, "", "cymbal_ride", 1 },
    };

    for (const auto& c : cases)
    {
        CategoryChangeFixture f;
        f.sample.samplePath.setValue (c.path, nullptr);
        f.sample.libraryUuid.setValue (c.library, nullptr);
        // Index 3 exists in the open map too, so a change that looked at the index and not at the
        // library id would hit the wrong record.
        f.sample.sampleIndex.setValue (3, nullptr);
        f.sample.sampleCategory.setValue (c.category, nullptr);
        f.sample.sampleColour.setValue ("ff112233", nullptr);
        // A copy, because a reference would compare the record with itself after the call.
        const auto before = f.data().records[3];

        EXPECT_EQ (model::updateSampleCategory (*f.map, f.sample, &f.undo, c.newCategory, nullptr), c.result) << c.name;
        EXPECT_EQ (f.sample.sampleCategory.getValue().toString(), c.categoryAfter) << c.name;
        EXPECT_EQ (f.sample.sampleColour.getValue().toString(), "ff112233") << c.name;
        EXPECT_EQ (f.undo.getNumTransactions(), c.undoSteps) << c.name;
        EXPECT_EQ (f.data().records[3].category, before.category) << c.name;
        EXPECT_TRUE (f.heard.empty()) << c.name;

        // The count was checked above without stopping the test, so it is asked again before
        // transaction 0 is read.
        if (c.undoSteps == 1 && f.undo.getNumTransactions() == 1)
        {
            EXPECT_EQ (f.undo.getTransaction (0)->getName(), "Update sample category");
            f.undo.undo();
            EXPECT_EQ (f.sample.sampleCategory.getValue().toString(), c.category) << c.name;
        }
    }
}

// For a sample of the open map the record changes as well, the point gets a new colour and the pad
// takes it over. Listeners hear of it once, and category and colour together are one undo step.
TEST (SampleCategoryChange, SampleOfTheOpenMapMovesItsPointAndTakesItsNewColour)
{
    CategoryChangeFixture f;
    f.holdMapSample (3); // a hihat_closed
    const auto oldColour = f.map->getPointColour (3);

    EXPECT_EQ (model::updateSampleCategory (*f.map, f.sample, &f.undo, 0, nullptr), "");

    EXPECT_EQ (f.sample.sampleCategory.getValue().toString(), "kick");
    EXPECT_EQ (f.data().records[3].category, "kick");
    EXPECT_TRUE (f.map->getLibraryElement()->hasUnsavedLibraryData());
    const auto newColour = f.map->getPointColour (3);
    EXPECT_NE (newColour, oldColour);
    EXPECT_EQ (f.sample.sampleColour.getValue().toString(), juce::String::toHexString ((juce::int64) newColour));
    ASSERT_EQ (f.heard.size(), 1u);
    EXPECT_EQ (f.heard[0], std::vector<juce::uint64> { 3 });
    EXPECT_EQ (f.undo.getNumTransactions(), 1);
}

// The map has to accept the change before the pad is touched. Otherwise a refusal would leave the
// pad with a category that its map record doesn't have.
TEST (SampleCategoryChange, RefusedMapChangeLeavesThePadAsItWas)
{
    CategoryChangeFixture f;
    f.holdMapSample (3);
    // The map refuses changes while its analysis is still running.
    f.map->getLibraryElement()->getLibraryDataForEditing()->setAnalysisStage (2);

    EXPECT_EQ (model::updateSampleCategory (*f.map, f.sample, &f.undo, 0, nullptr), "Analysis hasn't completed yet.");
    EXPECT_EQ (f.sample.sampleCategory.getValue().toString(), "hihat_closed");
    EXPECT_EQ (f.sample.sampleColour.getValue().toString(), "ff112233");
    EXPECT_EQ (f.undo.getNumTransactions(), 0);
    EXPECT_TRUE (f.heard.empty());
}

TEST (SampleCategoryChange, SeveralMapSamples)
{
    {
        CategoryChangeFixture f;
        // Sample 99 doesn't exist among the 40. It is skipped without an error because others
        // could be changed, yet the notice still lists the ids as they were passed in.
        EXPECT_EQ (model::setMapSampleCategories (*f.map, { 1, 2, 99, 5 }, 6), "");
        for (const auto i : { 1, 2, 5 })
            EXPECT_EQ (f.data().records[(size_t) i].category, "tom") << i;
        ASSERT_EQ (f.heard.size(), 1u);
        EXPECT_EQ (f.heard[0], (std::vector<juce::uint64> { 1, 2, 99, 5 }));
    }
    {
        CategoryChangeFixture f;
        // An empty selection counts as success and still sends one notice, with an empty list.
        EXPECT_EQ (model::setMapSampleCategories (*f.map, {}, 6), "");
        ASSERT_EQ (f.heard.size(), 1u);
        EXPECT_TRUE (f.heard[0].empty());
    }
    {
        // When not one sample could move the caller hears why.
        CategoryChangeFixture f;
        EXPECT_EQ (model::setMapSampleCategories (*f.map, { 99, 100 }, 6), "Invalid sample ID");
        f.map->getLibraryElement()->getLibraryDataForEditing()->setAnalysisStage (2);
        // Sample 1 exists, so this message comes from the unfinished analysis and not from the id.
        EXPECT_EQ (model::setMapSampleCategories (*f.map, { 1 }, 6), "Analysis hasn't completed yet.");
    }
    {
        // A map that was never given a library element.
        model::Map closed;
        EXPECT_EQ (model::setMapSampleCategories (closed, { 1 }, 6), "No Map open.");
    }
}
