/*
 * Checks the keyword table that maps words in sample paths to drum categories, and the hint drawn
 * from a path with it. The table test pins size, order and reachable categories, and the path test
 * rests on that order. Both compare category numbers, with ignoredCategory standing for a path
 * that gives no hint.
 */
#include "analysis/AnalysisCategories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace analysis
{
namespace
{
int hintFor (const juce::String& path)
{
    std::vector<float> output;
    EXPECT_TRUE (hintCategoryFromFileName (getCategoryKeywords(), path, output).isEmpty());

    // This check must come first: on an empty vector the distance below would be 0, which is the
    // kick's category.
    if (output.empty())
        return ignoredCategory;

    EXPECT_EQ (output.size(), (size_t) numCategories);
    EXPECT_FLOAT_EQ (std::accumulate (output.begin(), output.end(), 0.0f), 1.0f);
    return (int) std::distance (output.begin(), std::max_element (output.begin(), output.end()));
}
} // namespace

TEST (AnalysisCategories, KeywordTableKeepsItsOrder)
{
    const auto keywords = getCategoryKeywords();
    ASSERT_EQ (keywords.size(), 27u);
    EXPECT_EQ (keywords.front(), std::make_pair (juce::String ("kick"), 0));
    EXPECT_EQ (keywords[14], std::make_pair (juce::String ("tom"), 6));
    EXPECT_EQ (keywords.back(), std::make_pair (juce::String ("cymbal"), 8));

    for (const auto& [keyword, category] : keywords)
        EXPECT_TRUE (category != 12 && category != 13) << keyword;
}

TEST (AnalysisCategories, HintsFromFileAndFolderNames)
{
    // Keywords match inside words: "Custom" holds "tom" and gives 6. "Bottom Kick" holds both
    // "tom" (entry 14) and "kick" (entry 0) and gives 0.
    const std::vector<std::pair<juce::String, int>> cases {
        { "/samples/Kick_01.wav", 0 },
        { "/samples/BassDrum-Hard.wav", 0 },
        { "/samples/Open_HiHat.aif", 4 },
        { "/samples/HH_Closed.wav", ignoredCategory },
        { "/samples/Closed Hats/HH_Closed.wav", 3 },
        { "/samples/Clap_Snare.wav", 1 },
        { "/samples/Cymbal Ride.wav", 7 },
        { "/samples/Ride Crash.wav", 8 },
        { "/samples/Custom Loop.wav", 6 },
        { "/samples/Bottom Kick.wav", 0 },
        { "/samples/Rimshot.wav", 10 },
        { "/samples/Tambourine 2.wav", ignoredCategory },
        { "/samples/Shakers/Tambourine 2.wav", 5 },
        { "/samples/Kicks.old/noextension", 0 },
        { "C:\\Samples\\Congas\\hit.wav", 9 },
        { "C:\\Samples\\.kick", 0 },
        { "snare", 1 },
        { "", ignoredCategory },
    };
    for (const auto& [path, category] : cases)
        EXPECT_EQ (hintFor (path), category) << path;
}
} // namespace analysis
