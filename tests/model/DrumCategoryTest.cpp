/*
 * Checks the category lookups against one table that gives, for a key, its number, both display
 * names and its gain offset in dB. The first test runs the lookups from several threads at once;
 * the next repeats them one by one, with the key in the failure message. Further tests cover the
 * key constants, texts that are no category, and a few gains as plain numbers. The order of the
 * tests matters, because the race needs lookup tables that nothing has used yet.
 */
#include <gtest/gtest.h>

#include "model/DrumCategory.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace model;

namespace
{
struct CategoryRow
{
    const char* key;
    DrumCategory number;
    const char* displayName;
    const char* abbreviation;
    float gainOffsetDb;
};

const CategoryRow categories[] = {
    { "kick", 0, "kick", "kck", 0.0f },
    { "snare", 1, "snare", "snr", -2.0f },
    { "clap", 2, "clap", "clp", -2.0f },
    { "hihat_closed", 3, "hh closed", "hhc", -3.0f },
    { "hihat_open", 4, "hh open", "hho", -6.0f },
    { "shaker", 5, "shaker", "shk", -6.0f },
    { "tom", 6, "tom", "tom", -4.0f },
    { "cymbal_ride", 7, "ride", "rde", -10.0f },
    { "cymbal_crash", 8, "crash", "csh", -10.0f },
    { "bongoconga", 9, "bongo/conga", "bon", -6.0f },
    { "claverim", 10, "clave/rim", "clv", -6.0f },
    { "cowbell", 11, "cowbell", "cow", -6.0f },
    { "tambourine", 12, "tambourine", "tam", -8.0f },
    { "notadrum", 13, "other", "oth", -6.0f },
};
} // namespace

// First in this file, so that the tables are built by the racing threads.
TEST (DrumCategory, ConcurrentFirstLookupsAgree)
{
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&]
        {
            // The conditions stop at the first mismatch, so a row adds at most one per thread: 8
            // threads over 14 rows can count 112 at the most.
            for (const auto& row : categories)
                if (drumCategoryFromName (row.key) != row.number || getCategoryDisplayName (row.key, true) != row.abbreviation
                    || getCategoryDefaultGain (row.key) != std::pow (10.0f, row.gainOffsetDb * 0.05f))
                    ++wrong;
        });
    for (auto& thread : threads)
        thread.join();
    // Read after the joins, when no thread can still add to the count.
    EXPECT_EQ (wrong.load(), 0);
}

TEST (DrumCategory, EveryKeyHasItsNumberNamesAndGain)
{
    for (const auto& row : categories)
    {
        EXPECT_EQ (drumCategoryFromName (row.key), row.number) << row.key;
        EXPECT_EQ (getCategoryDisplayName (row.key, false), row.displayName) << row.key;
        EXPECT_EQ (getCategoryDisplayName (row.key, true), row.abbreviation) << row.key;
        // Compared without tolerance, so the lookup has to give the very float of this formula.
        // For -6 dB that is 10^(-0.3), about 0.501.
        EXPECT_EQ (getCategoryDefaultGain (row.key), std::pow (10.0f, row.gainOffsetDb * 0.05f)) << row.key;
    }
}

TEST (DrumCategory, KeyConstantsAreTheStoredTexts)
{
    namespace K = DrumCategoryKeys;
    const std::string inDeclarationOrder[] = { K::none, K::kick, K::snare, K::clap, K::hihatClosed,
                                               K::hihatOpen, K::shaker, K::tom, K::notADrum, K::cymbalRide,
                                               K::cymbalCrash, K::bongoConga, K::claveRim, K::cowbell, K::tambourine };
    // Compared by index with the array above, so both need the same order and length. "notadrum"
    // follows "tom" here although its number is 13.
    const char* stored[] = { "NONE", "kick", "snare", "clap", "hihat_closed", "hihat_open", "shaker", "tom",
                             "notadrum", "cymbal_ride", "cymbal_crash", "bongoconga", "claverim", "cowbell", "tambourine" };
    for (size_t i = 0; i < std::size (stored); ++i)
        EXPECT_EQ (inDeclarationOrder[i], stored[i]);
    // With none equal to the count, a loop from 0 up to numCategories does not visit it.
    EXPECT_EQ (DrumCategories::none, DrumCategories::numCategories);
}

TEST (DrumCategory, NoneAndUnknownKeys)
{
    // Keys match exactly: a capital letter or a trailing space makes a key unknown. An unknown key
    // has unity gain, so it does not change the level.
    for (const auto* key : { "NONE", "", "Kick", "snare ", "NUM_CATEGORIES", "none" })
    {
        EXPECT_EQ (drumCategoryFromName (key), DrumCategories::none) << '"' << key << '"';
        EXPECT_EQ (getCategoryDefaultGain (key), 1.0f) << '"' << key << '"';
    }

    // "NONE" has display names of its own, while the unknown keys below give empty texts. Its
    // display name "none" is not a key.
    EXPECT_EQ (getCategoryDisplayName ("NONE", false), "none");
    EXPECT_EQ (getCategoryDisplayName ("NONE", true), "non");
    for (const auto* key : { "", "Kick", "none", "snare " })
    {
        EXPECT_EQ (getCategoryDisplayName (key, false), "") << '"' << key << '"';
        EXPECT_EQ (getCategoryDisplayName (key, true), "") << '"' << key << '"';
    }
}

TEST (DrumCategory, DefaultGains)
{
    EXPECT_EQ (getCategoryDefaultGain ("kick"), 1.0f);
    // -10 dB * 0.05 = -0.5, the exponent expected here.
    EXPECT_EQ (getCategoryDefaultGain ("cymbal_ride"), std::pow (10.0f, -0.5f));
    EXPECT_NEAR (getCategoryDefaultGain ("cymbal_ride"), 0.3162f, 1.0e-4f);
    EXPECT_NEAR (getCategoryDefaultGain ("tambourine"), 0.3981f, 1.0e-4f);
    EXPECT_NEAR (getCategoryDefaultGain ("snare"), 0.7943f, 1.0e-4f);
}
