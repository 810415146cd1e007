/*
 * Checks how a kit picks random samples from an open map. The fixture joins a generated library, a
 * kit with all its pads and an undo manager; the tests then randomize one pad by its index or the
 * whole kit with -1. They follow the choice from the pad's category through the map's filters to
 * the values written into the pad. They also check the locks, the undo steps and the calls that
 * must do nothing.
 */
#include "model/map/MapFixtures.h"

#include "data/DataID.h"
#include "data/UndoManager.h"
#include "model/DrumCategory.h"
#include "model/DrumKit.h"
#include "model/map/MapFilterModel.h"
#include "model/Sample.h"

#include <gtest/gtest.h>

using quarn_test::makeLibraryData;
using quarn_test::makeOpenMap;

namespace
{
struct RandomizeFixture
{
    // The samples take the 14 categories in turn, so 280 of them give 20 per category and the
    // kicks are at 0, 14, 28 and so on.
    explicit RandomizeFixture (int numSamples = 280) : map (makeOpenMap (makeLibraryData (numSamples)))
    {
        for (int i = 0; i < model::DrumKit::numPads; ++i)
            kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);
        kit.registerIDs (registry);
        kit.setUndoManager (&undo);
    }

    // Neither pointer is checked, so the map must have its library loaded, as the one made in the
    // constructor has.
    const analysis::LibraryData& data() const { return *map->getLibraryElement()->getLibraryData(); }
    juce::String categoryOf (int pad) const { return kit.getPad (pad)->sampleCategory.getValue().toString(); }

    std::unique_ptr<model::Map> map;
    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::DrumKit kit;
};
} // namespace

TEST (DrumKitRandomize, NewKitFollowsTheCategoryLayoutOfTheActiveGrid)
{
    RandomizeFixture f;
    f.kit.activeDrumLayout.setValue (0, nullptr);
    f.kit.randomizeDrums (f.map.get(), -1, false, false);

    const auto padCount = f.kit.getActiveLayout().padCount;
    EXPECT_EQ (*f.undo.getUndoDescription(), "Randomize all drums");

    for (int pad = 0; pad < model::DrumKit::numPlayablePads; ++pad)
    {
        auto* sample = f.kit.getPad (pad);
        // Pads beyond the active grid must stay empty, although the kit holds samples for all of
        // them.
        if (pad >= padCount)
        {
            EXPECT_EQ (sample->samplePath.getValue().toString(), "") << pad;
            continue;
        }

        const auto index = static_cast<int> (sample->sampleIndex.getValue());
        // Fatal, because the index is used as a subscript below and a negative one would become a
        // huge size_t.
        ASSERT_GE (index, 0) << pad;
        // These pads had no category of their own, so the pad name from the category layout
        // decides which samples qualify.
        EXPECT_EQ (f.categoryOf (pad).toStdString(), f.kit.getPadName (pad)) << pad;
        EXPECT_EQ (f.data().records[(size_t) index].category, f.kit.getPadName (pad));
        EXPECT_EQ (sample->samplePath.getValue().toString(), f.data().getSampleFilePath (f.data().records[(size_t) index]));
        // The pad stores the colour of the map point as hex text without a prefix.
        EXPECT_EQ (sample->sampleColour.getValue().toString(), juce::String::toHexString ((juce::int64) f.map->getPointColour (index)));
        EXPECT_EQ (sample->libraryUuid.getValue(), f.map->library.getValue());
    }

    f.undo.undo();
    EXPECT_EQ (f.kit.getPad (0)->samplePath.getValue().toString(), "");
}

TEST (DrumKitRandomize, OnePadJoinsAnOpenTransactionOrMakesItsOwn)
{
    RandomizeFixture f;
    f.kit.randomizeDrums (f.map.get(), 3, false, false);
    // The description shows the pad index as passed, counted from 0.
    EXPECT_EQ (*f.undo.getUndoDescription(), "Randomizing drum 3");

    f.undo.beginTransaction ("Outer", false);
    f.kit.randomizeDrums (f.map.get(), 4, false, false);
    EXPECT_TRUE (f.undo.isTransactionOpen());
    f.undo.endTransaction();
    EXPECT_EQ (*f.undo.getUndoDescription(), "Outer");
}

TEST (DrumKitRandomize, LocksAndTheCurrentSampleAreRespected)
{
    RandomizeFixture f (28); // two samples per category
    auto* locked = f.kit.getPad (0);
    locked->isLockedFromRandom.setValue (true, nullptr);
    // The lock holds even when the pad is asked for by its own index.
    f.kit.randomizeDrums (f.map.get(), 0, false, false);
    EXPECT_EQ (locked->samplePath.getValue().toString(), "");

    auto* pad = f.kit.getPad (1);
    // The pad's own category wins over the layout, whose default name for pad 1 is "snare".
    pad->sampleCategory.setValue ("kick", nullptr);
    pad->lockControlsDuringRandomize.setValue (true, nullptr);
    pad->gain.setValue (0.3, nullptr);
    int previous = -1;
    for (int round = 0; round < 10; ++round)
    {
        f.kit.randomizeDrums (f.map.get(), 1, false, true);
        const auto now = static_cast<int> (pad->sampleIndex.getValue());
        // The current sample is left out of the choice. With only the kicks 0 and 14 to choose
        // from, the rounds must alternate; the -1 before the first round matches neither.
        EXPECT_NE (now, previous);
        EXPECT_TRUE (now == 0 || now == 14);
        previous = now;
    }
    // The controls lock keeps the gain through all ten rounds while the sample itself still
    // changes.
    EXPECT_DOUBLE_EQ (static_cast<double> (pad->gain.getValue()), 0.3);

    auto* snare = f.kit.getPad (2);
    snare->sampleCategory.setValue ("snare", nullptr);
    f.kit.randomizeDrums (f.map.get(), 2, false, true);
    // Without the controls lock the pad takes the default gain of its category: -2 dB for a snare
    // is 10^(-0.1), about 0.794.
    EXPECT_NEAR (static_cast<double> (snare->gain.getValue()), std::pow (10.0, -2.0 / 20.0), 1e-6);
}

TEST (DrumKitRandomize, ActiveFilterLimitsTheChoice)
{
    RandomizeFixture f (140); // ten samples per category
    auto& filters = *f.map->getFilterModel();
    auto* pad = f.kit.getPad (5);
    pad->sampleCategory.setValue ("kick", nullptr);

    // Of the kicks 0, 14, ... 126 only 0 and 70 are liked: the pad alternates between them.
    filters.addFilter (std::make_unique<model::filter::Filter_Favorites>(), nullptr);
    int previous = -1;
    for (int round = 0; round < 6; ++round)
    {
        f.kit.randomizeDrums (f.map.get(), 5, false, false);
        const auto now = static_cast<int> (pad->sampleIndex.getValue());
        EXPECT_TRUE (now == 0 || now == 70) << now;
        EXPECT_NE (now, previous);
        previous = now;
    }

    // The favourites filter has to go first, so that the category filter acts alone.
    filters.clearAllFilters();
    // The value 2 has only bit 1 set, and 1 is the category number of the snare.
    filters.addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (2)), nullptr); // snares only
    pad->samplePath.setValue ("/kept.wav", nullptr);
    f.kit.randomizeDrums (f.map.get(), 5, false, false);
    // No kick passes the filter, so the pad keeps what it had; the choice neither ignores the
    // filter nor moves to another category.
    EXPECT_EQ (pad->samplePath.getValue().toString(), "/kept.wav");
}

TEST (DrumKitRandomize, NothingHappensWithoutALoadedMap)
{
    RandomizeFixture f;
    const auto steps = f.undo.getNumTransactions();
    f.kit.randomizeDrums (nullptr, -1, false, false);

    model::Map empty;
    f.kit.randomizeDrums (&empty, -1, false, false);
    // Neither a null map nor a map without a library may leave an undo step behind, not even an
    // empty one.
    EXPECT_EQ (f.undo.getNumTransactions(), steps);
    EXPECT_EQ (f.kit.getPad (0)->samplePath.getValue().toString(), "");
}
