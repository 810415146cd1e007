/*
 * Tests how MapFilterModel decides which samples of a map pass its filters, and how it reports
 * that. Filters are added to a generated map, and the model's counts are compared with a
 * brute-force count over the same records. Further tests cover the filter callbacks, the
 * adjustment of counts after single samples change, and the folder tree that is built on job
 * threads and delivered through the message loop. The expected values rest on the pattern of the
 * generated data: sample i has category i % 14 and folder i % 7.
 */
#include "MapFixtures.h"

#include "model/DrumCategory.h"
#include "model/map/MapFilterModel.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using quarn_test::makeLibraryData;
using quarn_test::makeOpenMap;
using namespace model::filter;

namespace
{
// Not a multiple of 14 or 7, so groups differ in size: 3000 is 14 * 214 + 4, which gives
// categories 0 to 3 215 samples each and the others 214.
constexpr int numSamples = 3000;

// An open map together with its own filter model, made afresh for a test or a case so that no
// filter carries over.
struct FilteredMap
{
    FilteredMap() : map (makeOpenMap (makeLibraryData (numSamples))), filters (*map->getFilterModel()) {}

    int passing() const { return filters.filteredSampleCount.getValue(); }
    // A category without an entry makes at() throw instead of passing for a count of zero.
    int visible (int category) const { return filters.getCategoryCounts().at (category).visible; }

    /** The passing count by brute force over the analysed samples. */
    int countWhere (const std::function<bool (const analysis::LibrarySample&, int)>& test) const
    {
        // The test gets the position as well as the record, because category and folder can be
        // worked out from the position without asking the model. For example, i % 14 == 0 counts
        // 215 kicks.
        const auto& records = map->getLibraryElement()->getLibraryData()->records;
        int n = 0;
        for (size_t i = 0; i < records.size(); ++i)
            n += test (records[i], static_cast<int> (i)) ? 1 : 0;
        return n;
    }

    // Must stay above the reference, which is taken from this map during construction. Once a test
    // resets the map, filters refers to nothing and must not be used.
    std::unique_ptr<model::Map> map;
    model::MapFilterModel& filters;
};

// Bit n stands for category n, so { 0, 1 } gives the binary value 11.
juce::BigInteger categories (std::initializer_list<int> numbers)
{
    juce::BigInteger set;
    for (auto n : numbers)
        set.setBit (n);
    return set;
}
} // namespace

TEST (MapFilterModel, WithoutFiltersEveryRecordPasses)
{
    FilteredMap m;
    // No filter is added here, so the evaluation is asked for directly. The other tests get their
    // counts by adding a filter.
    m.filters.updateFilteredSamples();
    EXPECT_EQ (static_cast<int> (m.filters.totalSampleCount.getValue()), numSamples);
    EXPECT_EQ (m.passing(), numSamples);
    EXPECT_FALSE (static_cast<bool> (m.filters.filterActive.getValue()));

    for (int c = 0; c < 14; ++c)
        EXPECT_EQ (m.visible (c), m.filters.getCategoryCounts().at (c).total);

    const auto& records = m.filters.getRecords();
    // Sample 17 shows the pattern: 17 % 14 is 3, the closed hi-hat, and 17 % 7 is 3, hence
    // Folder3. The category name is expected as display text, not as the key stored in the sample.
    EXPECT_EQ (records[17].sampleIndex, 17u);
    EXPECT_EQ (records[17].fileName, "hihat_closed_17.wav");
    EXPECT_EQ (records[17].folder, "/samples/Folder3/Sub");
    EXPECT_EQ (records[17].categoryName, juce::String (model::getCategoryDisplayName ("hihat_closed", false)));
}

TEST (MapFilterModel, FiltersCountByCategoryFavouritesTextAndFolder)
{
    // Pairs a way of setting filters with a predicate that states the same rule independently of
    // the model.
    struct Case
    {
        const char* name;
        std::function<void (model::MapFilterModel&)> apply;
        std::function<bool (const analysis::LibrarySample&, int)> expected;
    };

    // The number given to Filter_TextSearch chooses what is searched: 0 the file name, 1 the
    // folder and 2 either of them. With "3" and mode 2, sample 10 passes by its folder, as 10 % 7
    // is 3, and sample 13 by the number in its file name.
    const Case cases[] = {
        { "kick and snare", [] (auto& f) { f.addFilter (std::make_unique<Filter_Category> (categories ({ 0, 1 })), nullptr); },
          [] (const auto&, int i) { return i % 14 <= 1; } },
        { "empty category set", [] (auto& f) { f.addFilter (std::make_unique<Filter_Category> (juce::BigInteger()), nullptr); },
          [] (const auto&, int) { return false; } },
        { "favourites", [] (auto& f) { f.addFilter (std::make_unique<Filter_Favorites>(), nullptr); },
          [] (const auto& s, int) { return s.rating == 1; } },
        { "favourite kicks and snares",
          [] (auto& f)
          {
              // Filters of different kinds narrow each other: a sample has to pass both, so only
              // the favourites among the 430 kicks and snares remain.
              f.addFilter (std::make_unique<Filter_Category> (categories ({ 0, 1 })), nullptr);
              f.addFilter (std::make_unique<Filter_Favorites>(), nullptr);
          },
          [] (const auto& s, int i) { return i % 14 <= 1 && s.rating == 1; } },
        { "upper-case file text", [] (auto& f) { f.addFilter (std::make_unique<Filter_TextSearch> ("KICK", 0), nullptr); },
          [] (const auto&, int i) { return i % 14 == 0; } },
        { "file text in folder mode", [] (auto& f) { f.addFilter (std::make_unique<Filter_TextSearch> ("kick", 1), nullptr); },
          [] (const auto&, int) { return false; } },
        { "folder text", [] (auto& f) { f.addFilter (std::make_unique<Filter_TextSearch> ("folder3", 1), nullptr); },
          [] (const auto&, int i) { return i % 7 == 3; } },
        { "either text", [] (auto& f) { f.addFilter (std::make_unique<Filter_TextSearch> ("3", 2), nullptr); },
          [] (const auto&, int i) { return i % 7 == 3 || juce::String (i).contains ("3"); } },
        { "empty text", [] (auto& f) { f.addFilter (std::make_unique<Filter_TextSearch> ("", 0), nullptr); },
          [] (const auto&, int) { return true; } },
        { "mode out of range", [] (auto& f) { f.addFilter (std::make_unique<Filter_TextSearch> ("", 3), nullptr); },
          [] (const auto&, int) { return false; } },
        { "two folders",
          [] (auto& f)
          {
              // Folders are given as 64-bit hashes of their full path, so the text must match the
              // record's folder exactly. Folder2 has 429 samples and Folder5 has 428, which makes
              // 857 passing.
              f.addFilter (std::make_unique<Filter_Folder> (std::unordered_set<juce::uint64> {
                               static_cast<juce::uint64> (juce::String ("/samples/Folder2/Sub").hashCode64()),
                               static_cast<juce::uint64> (juce::String ("/samples/Folder5/Sub").hashCode64()) }),
                           nullptr);
          },
          [] (const auto&, int i) { return i % 7 == 2 || i % 7 == 5; } },
    };

    for (const auto& c : cases)
    {
        FilteredMap m;
        c.apply (m.filters);

        EXPECT_EQ (m.passing(), m.countWhere (c.expected)) << c.name;
        EXPECT_TRUE (static_cast<bool> (m.filters.filterActive.getValue())) << c.name;

        // A right total could hide samples counted under the wrong category, so each category is
        // compared as well.
        for (int category = 0; category < 14; ++category)
            EXPECT_EQ (m.visible (category), m.countWhere ([&] (const auto& s, int i) { return i % 14 == category && c.expected (s, i); }))
                << c.name << " category " << category;

        for (const auto& record : m.filters.getRecords())
        {
            // Goes back to the library record through sampleIndex, so the check does not depend on
            // the order of the filter records. ASSERT_EQ stops at the first mismatch, where
            // EXPECT_EQ could print thousands.
            const auto& sample = m.map->getLibraryElement()->getLibraryData()->records[record.sampleIndex];
            ASSERT_EQ (record.filteredOut, ! c.expected (sample, static_cast<int> (record.sampleIndex))) << c.name;
        }
    }
}

TEST (MapFilterModel, RemovingAndClearingNotifyTheFilterLists)
{
    FilteredMap m;
    data::CallbackHandles handles;
    std::vector<juce::String> heard;
    // Only the address matters, as a mark for the subscriber. The value is not read.
    const char owner = 0;
    m.filters.addFilterCallback<Filter_Category> (handles, [&] (bool on) { heard.push_back ("category " + juce::String (on ? 1 : 0)); }, &owner);
    m.filters.addFilterCallback<Filter_Favorites> (handles, [&] (bool on) { heard.push_back ("favourites " + juce::String (on ? 1 : 0)); }, &owner);
    int changes = 0;
    m.filters.onFilterChanged.addToHandleList (handles, [&] { ++changes; }, &owner);

    // With no filter set at all, removing a kind returns false and calls nobody.
    EXPECT_FALSE (m.filters.removeFilters<Filter_Category> (true, nullptr));
    EXPECT_TRUE (heard.empty());

    m.filters.addFilter (std::make_unique<Filter_Category> (categories ({ 0 })), nullptr);
    m.filters.addFilter (std::make_unique<Filter_Category> (categories ({ 0, 1 })), nullptr);
    // Two filters of the same kind also have to pass together: { 0 } and { 0, 1 } share only
    // category 0.
    EXPECT_EQ (m.passing(), m.countWhere ([] (const auto&, int i) { return i % 14 == 0; }));

    changes = 0;
    // No favourites filter is set, so this returns false and onFilterChanged stays quiet. The
    // favourites list is still called with false, because category filters are present, unlike in
    // the first removal above.
    EXPECT_FALSE (m.filters.removeFilters<Filter_Favorites> (true, nullptr));
    EXPECT_EQ (changes, 0);

    m.filters.clearAllFilters();
    EXPECT_EQ (m.passing(), numSamples);
    // The five calls are one for each of the two added filters, one for the favourites removal
    // that found nothing, and two from clearing, one for each list.
    ASSERT_EQ (heard.size(), 5u);
    EXPECT_EQ (std::vector<juce::String> (heard.begin(), heard.begin() + 3), (std::vector<juce::String> { "category 1", "category 1", "favourites 0" }));
    // Clearing calls every list, in no particular order.
    std::sort (heard.begin() + 3, heard.end());
    EXPECT_EQ (std::vector<juce::String> (heard.begin() + 3, heard.end()), (std::vector<juce::String> { "category 0", "favourites 0" }));
}

TEST (MapFilterModel, SampleChangesAdjustTheCountsWithoutAFullEvaluation)
{
    FilteredMap m;
    m.filters.addFilter (std::make_unique<Filter_Favorites>(), nullptr);
    const auto before = m.passing();
    const auto kicksBefore = m.visible (0);

    auto* data = m.map->getLibraryElement()->getLibraryDataForEditing();
    // Sample 14 is a kick, as 14 % 14 is 0. The record is edited behind the model's back, so the
    // counts stay as they were until onSamplesChanged is called.
    data->records[14].rating = 1; // a kick that was not liked
    // The second index, 3005, lies past the last record, 2999. It has to be skipped without
    // upsetting the counts.
    std::vector<juce::uint64> changed { 14, static_cast<juce::uint64> (numSamples + 5) };
    m.map->onSamplesChanged.call (changed, nullptr);

    EXPECT_EQ (m.passing(), before + 1);
    EXPECT_EQ (m.visible (0), kicksBefore + 1);
    EXPECT_FALSE (m.filters.getRecords()[14].filteredOut);

    m.filters.clearAllFilters();
    m.filters.addFilter (std::make_unique<Filter_Category> (categories ({ 1 })), nullptr);
    const auto snaresBefore = m.visible (1);
    const auto kicks = m.visible (0);
    // Sample 28 starts as a kick and is hidden by the snare filter. As a snare it passes, so
    // visible snares rise by one, while visible kicks stay the same because it was not among them.
    data->records[28].category = "snare";
    changed = { 28 };
    m.map->onSamplesChanged.call (changed, nullptr);
    EXPECT_EQ (m.visible (1), snaresBefore + 1);
    EXPECT_EQ (m.visible (0), kicks);

    // Sample 29 is a snare, as 29 % 14 is 1, and passes the filter. Taking it off the map leaves
    // the passing count as it is.
    data->records[29].show_on_map = false;
    const auto passing = m.passing();
    changed = { 29 };
    m.map->onSamplesChanged.call (changed, nullptr);
    EXPECT_EQ (m.passing(), passing);
}

namespace
{
/** Until every job handed to the shared threads has returned and what they posted has run. */
void settleJobs()
{
    // The order matters: a job may post its result just before it returns, so the messages are
    // pumped only after no job is running. The function returns void because ASSERT_TRUE needs
    // that.
    ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }));
    quarn_test::pumpMessages (30);
}
} // namespace

TEST (MapFilterModel, TheFolderTreeReachesEachRequesterOnceAndOnlyWhileItWaits)
{
    FilteredMap m;
    // Each requester has handles of its own, so one can withdraw without touching the others.
    data::CallbackHandles first, second, gone;
    std::vector<juce::ValueTree> firstTrees, secondTrees;
    auto goneCalls = 0;

    ASSERT_TRUE (m.filters.buildFolderTree (first, [&] (juce::ValueTree tree) { firstTrees.push_back (tree); }));
    ASSERT_TRUE (m.filters.buildFolderTree (second, [&] (juce::ValueTree tree) { secondTrees.push_back (tree); }));
    ASSERT_TRUE (m.filters.buildFolderTree (gone, [&] (juce::ValueTree) { ++goneCalls; }));
    // Withdraws the third request before the message loop has had a turn, so its callback must not
    // run even though the build goes on for the other two.
    gone.clear();
    EXPECT_TRUE (m.filters.isBuildingFolderTree()) << "others still wait";
    EXPECT_TRUE (firstTrees.empty()) << "the tree comes on a later turn of the message loop";

    settleJobs();
    ASSERT_EQ (firstTrees.size(), 1u);
    ASSERT_EQ (secondTrees.size(), 1u);
    EXPECT_EQ (goneCalls, 0) << "a requester that went hears nothing";
    EXPECT_FALSE (m.filters.isBuildingFolderTree());

    // The one child of the root counts all 3000 samples, and its seven children are the folders
    // given by i % 7.
    ASSERT_EQ (firstTrees[0].getNumChildren(), 1);
    EXPECT_EQ (static_cast<int> (firstTrees[0].getChild (0).getProperty ("sample_count")), numSamples);
    EXPECT_EQ (firstTrees[0].getChild (0).getNumChildren(), 7);
    EXPECT_TRUE (firstTrees[0].isEquivalentTo (secondTrees[0]));
    // Copies of a juce::ValueTree share their data, so two equal trees could be one and the same.
    // Changing the first and finding the second whole rules that out.
    firstTrees[0].getChild (0).removeAllChildren (nullptr);
    EXPECT_EQ (secondTrees[0].getChild (0).getNumChildren(), 7) << "each requester has a tree of its own";

    // Answered requests leave handles that unsubscribe nothing, also after the model went.
    m.map.reset();
    first.clear();
    second.clear();
}

TEST (MapFilterModel, TheFolderTreeBuildStopsWhenNobodyWaitsOrTheModelGoes)
{
    {
        FilteredMap m;
        data::CallbackHandles requester;
        auto calls = 0;
        ASSERT_TRUE (m.filters.buildFolderTree (requester, [&calls] (juce::ValueTree) { ++calls; }));
        // The last requester leaves, so the build counts as ended at once, before the message loop
        // has run.
        requester.clear();
        EXPECT_FALSE (m.filters.isBuildingFolderTree());
        settleJobs();
        EXPECT_EQ (calls, 0);
    }
    {
        FilteredMap m;
        data::CallbackHandles requester;
        auto calls = 0;
        ASSERT_TRUE (m.filters.buildFolderTree (requester, [&calls] (juce::ValueTree) { ++calls; }));
        // Here the model goes while a request is still waiting. The jobs are settled afterwards so
        // that a late callback would show up in the count.
        m.map.reset();
        settleJobs();
        EXPECT_EQ (calls, 0);
        // The handles outlive the model they came from, and clearing them must still work.
        requester.clear();
    }
    {
        model::Map closed;
        // Made directly on a map that has not been opened, which has to be declared first because
        // the model is built on it. The refused request leaves no handle behind.
        model::MapFilterModel filters (closed);
        data::CallbackHandles requester;
        EXPECT_FALSE (filters.buildFolderTree (requester, [] (juce::ValueTree) {})) << "no map file open: nothing to build";
        EXPECT_TRUE (requester.empty());
    }
}
