/*
 * Tests how LibraryData finds samples with similar dna and what happens to a sample when its
 * category changes. dnaDistance() gives the measure by which the nearest search ranks records, and
 * computeWeightedNeighbourPosition() turns neighbours into a position and a colour.
 * changeSampleCategory() is checked as a whole, with its refusals, on records that the helpers
 * build in memory.
 */
#include "model/analysis/LibraryData.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
analysis::LibrarySample makeSample (std::vector<double> dna, float x = 0.0f, float y = 0.0f, int id = -1)
{
    analysis::LibrarySample s;
    s.id = id;
    s.dna = std::move (dna);
    s.tsne_x = x;
    s.tsne_y = y;
    // Colour is the position divided by 100, so an expected colour follows from the expected
    // position.
    s.colour_x = x / 100.0f;
    s.colour_y = y / 100.0f;
    return s;
}

std::vector<double> oneHotDna (int category, double extra)
{
    // Slots 0 to 13 mark the category, 14 and 15 hold features. Category 1 with extra 0.08 gives 1
    // in slot 1, 0.08 in slot 14 and 0.04 in slot 15.
    std::vector<double> dna (16, 0.0);
    dna[(size_t) category] = 1.0;
    dna[14] = extra;
    dna[15] = extra * 0.5;
    return dna;
}

/** Records of two categories along a line, ready for a category change. */
analysis::LibraryData makeTwoCategoryData (int perCategory)
{
    analysis::LibraryData data;
    data.pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };

    for (int i = 0; i < 2 * perCategory; ++i)
    {
        const auto category = i < perCategory ? 0 : 1;
        // x rises evenly from -0.5: with 8 per category, i = 4 gives 4 / 16 - 0.5 = -0.25. The
        // first three records share id -1, so an id can't tell them apart.
        auto s = makeSample (oneHotDna (category, i * 0.01), (float) i / (float) (2 * perCategory) - 0.5f, 0.1f * (float) category,
                             i < 3 ? -1 : i + 1);
        s.category = category == 0 ? "kick" : "snare";
        s.file_name = "s" + std::to_string (i) + ".wav";
        s.path_id = 1;
        // This is the index the record is about to get, so it must stay in step with the push
        // below.
        data.categoryMembers[s.category].push_back (i);
        data.records.push_back (s);
    }

    data.setAnalysisStage (4);
    return data;
}
} // namespace

TEST (SamplePlacement, DistanceOfUnequalVectorsIsTheLargestDouble)
{
    EXPECT_DOUBLE_EQ (analysis::dnaDistance ({ 0.0, 0.0 }, { 3.0, 4.0 }), 5.0);
    // Two empty vectors rank last, not first as a distance of 0 would put them.
    EXPECT_EQ (analysis::dnaDistance ({}, {}), std::numeric_limits<double>::max());
    EXPECT_EQ (analysis::dnaDistance ({ 1.0 }, { 1.0, 2.0 }), std::numeric_limits<double>::max());
}

TEST (SamplePlacement, NearestSearchEqualsBruteForce)
{
    analysis::LibraryData data;
    juce::Random random (7);

    for (int i = 0; i < 400; ++i)
    {
        std::vector<double> dna (41);
        for (auto& v : dna)
            v = (double) random.nextInt (4); // coarse values make many equal distances
        data.records.push_back (makeSample (dna, 0.0f, 0.0f, i % 3 == 0 ? -1 : i));
    }
    // One vector of another length is mixed in; its distance is the largest double, so it belongs
    // at the end of the ranking.
    data.records[17].dna.resize (12);

    for (int q = 0; q < 20; ++q)
    {
        const auto& query = data.records[(size_t) (q * 13)].dna;
        // -1 excludes nothing. As every third record has that id, some odd q exclude nothing
        // either: q = 5 picks record 36.
        const auto excluded = q % 2 == 0 ? -1 : data.records[(size_t) (q * 7 + 1)].id;

        std::vector<std::pair<double, int>> all;
        for (size_t i = 0; i < data.records.size(); ++i)
            if (excluded == -1 || data.records[i].id != excluded)
                all.push_back ({ analysis::dnaDistance (data.records[i].dna, query), (int) i });
        // The order among equal distances is part of what is tested: lower index first, which a
        // plain sort wouldn't guarantee.
        std::stable_sort (all.begin(), all.end(), [] (auto& a, auto& b) { return a.first < b.first; });

        for (const unsigned k : { 1u, 5u, 40u })
        {
            const auto found = data.findNearestSamples (query, k, excluded);
            ASSERT_EQ (found.size(), (size_t) k);
            for (size_t i = 0; i < found.size(); ++i)
            {
                EXPECT_EQ (found[i].index, all[i].second) << q << " k " << k << " at " << i;
                EXPECT_EQ (found[i].distance, all[i].first);
                EXPECT_EQ (found[i].record, &data.records[(size_t) found[i].index]);
            }
        }
    }
}

TEST (SamplePlacement, NearestSearchEdgeCases)
{
    analysis::LibraryData data;
    data.records = { makeSample ({ 2.0 }), makeSample ({ 1.0 }), makeSample ({ 1.0, 1.0 }), makeSample ({ 3.0 }, 0, 0, 4) };

    EXPECT_TRUE (data.findNearestSamples ({ 0.0 }, 0, -1).empty());
    EXPECT_TRUE (data.findNearestSamples ({}, 3, -1).empty());

    const auto all = data.findNearestSamples ({ 0.0 }, 9, -1);
    ASSERT_EQ (all.size(), 4u);
    EXPECT_EQ (all[0].index, 1);
    EXPECT_EQ (all[3].index, 2); // the vector of another length comes last

    const auto tie = data.findNearestSamples ({ 2.0 }, 2, 4); // records 1 and 3 lie at distance 1; 3 is excluded
    ASSERT_EQ (tie.size(), 2u);
    EXPECT_EQ (tie[1].index, 1);

    data.records[3].dna = { 1.0 };
    EXPECT_EQ (data.findNearestSamples ({ 2.0 }, 2, -1)[1].index, 1); // equal distances keep record order
    // Excludes by index, which also works for records that share id -1. Record 1 matches the query
    // exactly but is left out, so record 3 with the same dna is found.
    EXPECT_EQ (data.findNearestSamplesExcludingIndex ({ 1.0 }, 1, 1)[0].index, 3);
}

TEST (SamplePlacement, WeightedPosition)
{
    const auto a = makeSample ({}, 0.0f, 0.0f), b = makeSample ({}, 10.0f, 0.0f), c = makeSample ({}, 20.0f, 0.0f);
    float position[2], colour[2];

    EXPECT_EQ (analysis::computeWeightedNeighbourPosition ({}, position, colour), "No samples input.");

    // The expected values fit weights that fall linearly from the nearest to the farthest: 1, 0.5
    // and 0 for distances 1, 2 and 3. Then x = (0 + 5 + 0) / 1.5 = 3.33.
    EXPECT_EQ (analysis::computeWeightedNeighbourPosition ({ { &a, 0, 1.0 }, { &b, 1, 2.0 }, { &c, 2, 3.0 } }, position, colour), "");
    EXPECT_NEAR (position[0], 10.0f / 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ (position[1], 0.0f);
    EXPECT_NEAR (colour[0], 0.1f / 3.0f, 1e-6f);

    // With equal distances there is no such range to scale by, and the first neighbour's position
    // is expected: 20, not the mean of 10.
    EXPECT_EQ (analysis::computeWeightedNeighbourPosition ({ { &c, 2, 4.0 }, { &a, 0, 4.0 } }, position, colour), "");
    EXPECT_FLOAT_EQ (position[0], 20.0f);

    EXPECT_EQ (analysis::computeWeightedNeighbourPosition ({ { &b, 1, 9.0 } }, position, colour), "");
    EXPECT_FLOAT_EQ (position[0], 10.0f);
    EXPECT_FLOAT_EQ (colour[0], 0.1f);
}

TEST (SamplePlacement, CategoryChangeTable)
{
    struct Case { int index; std::string key; int stage; const char* expected; };
    // There are ten records, so 20 is out of range. Keys are case-sensitive. The last row asks for
    // the category the sample already has, which succeeds and leaves it unmodified.
    const Case cases[] = {
        { -1, "snare", 4, "Invalid sample ID" },
        { 20, "snare", 4, "Invalid sample ID" },
        { 1, "snare", 2, "Analysis hasn't completed yet." },
        { 1, "NONE", 4, "Invalid sample category." },
        { 1, "Snare", 4, "Invalid sample category." },
        { 1, "kick", 4, "" },
    };

    for (const auto& c : cases)
    {
        auto data = makeTwoCategoryData (5);
        data.setAnalysisStage (c.stage);
        const auto before = data.records;
        EXPECT_EQ (data.changeSampleCategory (c.index, c.key), c.expected) << c.index << " " << c.key;
        EXPECT_EQ (data.records[1].category, before[1].category);
        EXPECT_FALSE (data.records[1].modified);
    }

    analysis::LibraryData empty;
    empty.setAnalysisStage (4);
    EXPECT_EQ (empty.changeSampleCategory (0, "snare"), "No sample data in library.");

    auto noDna = makeTwoCategoryData (3);
    noDna.records[1].dna.clear();
    EXPECT_EQ (noDna.changeSampleCategory (1, "snare"), "No DNA loaded. We can't update the sample DNA without the previous data.");
    // 13 values can't hold all 14 category slots.
    noDna.records[1].dna.assign (13, 0.0);
    EXPECT_EQ (noDna.changeSampleCategory (1, "snare"), "Invalid sample DNA data.");

    auto noList = makeTwoCategoryData (3);
    noList.categoryMembers.erase ("kick");
    EXPECT_EQ (noList.changeSampleCategory (1, "snare"), "Could not find given category data for original sample.");
}

TEST (SamplePlacement, OnlySampleCannotBePlacedAndKeepsItsLists)
{
    // With the other record gone there are no neighbours to place this one by, and the failed
    // change must leave its category and list as they were.
    auto data = makeTwoCategoryData (1);
    data.records.pop_back();
    data.categoryMembers.erase ("snare");
    EXPECT_EQ (data.changeSampleCategory (0, "snare"), "Could not calculate new position for sample");
    EXPECT_EQ (data.categoryMembers["kick"], std::vector<int> { 0 });
    EXPECT_TRUE (data.categoryMembers["snare"].empty());
    EXPECT_EQ (data.records[0].category, "kick");
}

TEST (SamplePlacement, KickBecomesSnareAmongItsNearestSnares)
{
    auto data = makeTwoCategoryData (8);
    const int index = 1; // an unsaved kick (id -1), as are records 0 and 2
    ASSERT_EQ (data.changeSampleCategory (index, "snare"), "");

    const auto& changed = data.records[index];
    EXPECT_EQ (changed.category, "snare");
    // The old category is cleared and slot 1, for snare, set to 1. The feature in slot 14 keeps
    // its 0.01, since a new category doesn't change the sound.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (changed.dna[(size_t) i], i == 1 ? 1.0 : 0.0);
    EXPECT_DOUBLE_EQ (changed.dna[14], 0.01);
    EXPECT_TRUE (changed.modified);

    const auto& kicks = data.categoryMembers["kick"];
    const auto& snares = data.categoryMembers["snare"];
    // The index must leave one list and enter the other exactly once, or the sample would belong
    // to two categories or be listed twice.
    EXPECT_EQ (std::count (kicks.begin(), kicks.end(), index), 0);
    EXPECT_EQ (std::count (snares.begin(), snares.end(), index), 1);
    EXPECT_GT (data.categoryLabels.count ("snare"), 0u);
}
