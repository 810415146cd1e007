/*
 * Pins the names that category ids map to: ordinary ids such as 0, the special 14 and 3001, and
 * UNKNOWN for ids without a name, such as -1, 15 and 3000.
 */
#include "model/analysis/CategoryNames.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace analysis
{
TEST (CategoryNames, CoverCategoriesAndSpecialIds)
{
    const std::vector<std::pair<int, juce::String>> cases {
        { 0, "kick" }, { 3, "hihat_closed" }, { 7, "cymbal_ride" }, { 9, "bongoconga" }, { 13, "notadrum" },
        { 14, "NUM_CATEGORIES" }, { 3001, "Ignore" }, { 15, "UNKNOWN" }, { -1, "UNKNOWN" }, { 3000, "UNKNOWN" },
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ (getCategoryName (id), name) << id;
}
} // namespace analysis
