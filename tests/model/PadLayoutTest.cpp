/*
 * Checks the grid shapes and the pad category lists that DrumKit builds against tables written out
 * by hand. The expected category lists come from 16-key base lists, repeated or blanked block by
 * block, and from a run-length list for General MIDI, each giving 64 pads. One test compares whole
 * lists, another spot-checks single pads without going through the helpers, and the last looks
 * each key up as a drum category. The tests share constant tables only, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "model/DrumCategory.h"
#include "model/DrumKit.h"

#include <set>

using model::DrumKit;

namespace
{
// Expected shape of one grid layout; id is its key in the map from createGridLayouts().
struct GridRow
{
    int id, columns, rows, padCount, gridStyle;
};

/** The category key of each pad, written out run by run so that a slip in the code's
    base lists or repetitions shows up here. */
std::vector<std::string> expand (const std::vector<std::pair<int, const char*>>& runs)
{
    std::vector<std::string> keys;
    // The runs { 2, "kick" }, { 1, "claverim" } become kick, kick, claverim.
    for (const auto& [count, key] : runs)
        keys.insert (keys.end(), static_cast<size_t> (count), key);
    return keys;
}

// Joins one block per pattern entry. With a 16-key base, { 1, 0, 1, 0 } fills pads 0 to 15 and 32
// to 47 from the base and the other two blocks with "notadrum". A blank block is as long as the
// base, so a base of another length would shift the pads after it.
std::vector<std::string> repeatBase (const std::vector<std::string>& base, const std::vector<int>& pattern)
{
    // 1 = the base list, 0 = sixteen "notadrum" pads
    std::vector<std::string> keys;
    for (const auto part : pattern)
        for (const auto& key : base)
            keys.push_back (part == 1 ? key : "notadrum");
    return keys;
}

// A key's position is its pad within a block: hihat_open at index 4 is also pad 20, in the second
// block.
const std::vector<std::string> defaultBase { "kick", "snare", "clap", "hihat_closed", "hihat_open", "shaker", "tom", "notadrum",
                                             "cowbell", "bongoconga", "tambourine", "claverim", "cymbal_crash", "cymbal_ride",
                                             "notadrum", "notadrum" };
const std::vector<std::string> nativeBase { "kick", "snare", "hihat_closed", "hihat_open", "kick", "clap", "claverim", "shaker",
                                            "cowbell", "bongoconga", "tom", "tom", "cymbal_crash", "tambourine", "cymbal_ride",
                                            "notadrum" };
const std::vector<std::string> fingerBase { "cymbal_crash", "kick", "kick", "cymbal_crash", "claverim", "snare", "snare", "claverim",
                                            "hihat_closed", "hihat_open", "hihat_closed", "cymbal_ride", "tom", "tom", "bongoconga",
                                            "cymbal_crash" };

/** General MIDI percussion notes 35 to 80, then no category. */
const std::vector<std::string> generalMidi = expand ({
    { 2, "kick" }, { 1, "claverim" }, { 1, "snare" }, { 1, "clap" }, { 1, "snare" }, { 1, "tom" }, { 1, "hihat_closed" },
    { 1, "tom" }, { 1, "hihat_open" }, { 1, "tom" }, { 1, "hihat_open" }, { 2, "tom" }, { 1, "cymbal_crash" }, { 1, "tom" },
    { 1, "cymbal_ride" }, { 1, "cymbal_crash" }, { 1, "cymbal_ride" }, { 1, "tambourine" }, { 1, "cymbal_crash" },
    { 1, "cowbell" }, { 1, "cymbal_crash" }, { 1, "notadrum" }, { 1, "cymbal_ride" }, { 5, "bongoconga" }, { 2, "tom" },
    { 2, "cowbell" }, { 2, "shaker" }, { 4, "notadrum" }, { 3, "claverim" }, { 2, "bongoconga" }, { 1, "cowbell" },
    { 18, "NONE" },
});
} // namespace

TEST (PadLayout, GridLayoutsHaveTheirFixedShapes)
{
    const GridRow expected[] = {
        { 0, 8, 1, 8, 0 },  { 1, 8, 2, 16, 0 }, { 2, 4, 4, 16, 1 }, { 3, 8, 8, 64, 1 },
        { 4, 8, 8, 64, 1 }, { 5, 8, 8, 64, 1 }, { 6, 4, 4, 16, 1 },
    };

    const auto layouts = DrumKit::createGridLayouts();
    // Equal sizes, plus a hit for each of the seven distinct ids below, rule out extra layouts.
    ASSERT_EQ (layouts.size(), std::size (expected));

    for (const auto& row : expected)
    {
        SCOPED_TRACE (row.id);
        // Stops here on a missing id, as at() would throw.
        ASSERT_EQ (layouts.count (row.id), 1u);
        const auto& layout = layouts.at (row.id);
        EXPECT_EQ (layout.columns, row.columns);
        EXPECT_EQ (layout.rows, row.rows);
        EXPECT_EQ (layout.padCount, row.padCount);
        EXPECT_EQ (layout.gridStyle, row.gridStyle);
        EXPECT_EQ (layout.padCount, layout.columns * layout.rows);
    }
}

TEST (PadLayout, CategoryLayoutsNameEveryPad)
{
    struct Row
    {
        int id;
        const char* name;
        std::vector<std::string> pads;
        const char* description;
    };

    const Row expected[] = {
        { 0, "Default", repeatBase (defaultBase, { 1, 1, 1, 0 }), "A basic layout that includes one of each drum type." },
        { 1, "Native", repeatBase (nativeBase, { 1, 1, 1, 0 }), "A layout that matches N.I Maschine." },
        { 2, "Finger Drummer", repeatBase (fingerBase, { 1, 0, 1, 0 }), "A mirrored layout popularized by finger-drumming culture." },
        { 3, "General Midi", generalMidi, "A layout and midi input settings that match the General MIDI spec." },
    };

    const auto layouts = DrumKit::createCategoryLayouts();
    const auto descriptions = DrumKit::createLayoutDescriptions();
    ASSERT_EQ (layouts.size(), 4u);
    ASSERT_EQ (descriptions.size(), 4u);

    for (const auto& row : expected)
    {
        SCOPED_TRACE (row.name);
        // Checks the table itself: four blocks of 16, or 46 notes and 18 "NONE".
        ASSERT_EQ (row.pads.size(), 64u);
        const auto& layout = layouts.at (row.id);
        EXPECT_EQ (layout.name, row.name);
        EXPECT_EQ (layout.id, row.id);
        EXPECT_EQ (layout.padCategories, row.pads);
        EXPECT_EQ (descriptions.at (row.id), juce::String (row.description));
    }
}

TEST (PadLayout, SpotChecksOfThePadNames)
{
    const auto layouts = DrumKit::createCategoryLayouts();
    const auto padName = [&layouts] (int layout, int pad) { return layouts.at (layout).padCategories.at (static_cast<size_t> (pad)); };

    EXPECT_EQ (padName (0, 20), "hihat_open");
    // Pad 50 is index 2 of the fourth block, which is blank in this layout.
    EXPECT_EQ (padName (0, 50), "notadrum");
    EXPECT_EQ (padName (2, 1), "kick");
    EXPECT_EQ (padName (2, 2), "kick");
    EXPECT_EQ (padName (2, 15), "cymbal_crash");
    EXPECT_EQ (padName (2, 20), "notadrum");
    // Pad 33 is index 1 of the third block, where the base list returns.
    EXPECT_EQ (padName (2, 33), "kick");
    EXPECT_EQ (padName (3, 0), "kick");
    EXPECT_EQ (padName (3, 1), "kick");
    EXPECT_EQ (padName (3, 2), "claverim");
    // Pad 45 stands for note 35 + 45 = 80, the last one with a category.
    EXPECT_EQ (padName (3, 45), "cowbell");
    for (int pad = 46; pad < 64; ++pad)
        EXPECT_EQ (padName (3, pad), "NONE") << pad;
}

TEST (PadLayout, EveryKeyIsADrumCategory)
{
    for (const auto& [id, layout] : DrumKit::createCategoryLayouts())
    {
        for (size_t pad = 0; pad < layout.padCategories.size(); ++pad)
        {
            const auto& key = layout.padCategories[pad];

            // "NONE" is the filler after the General MIDI notes, so it is accepted only there.
            // "notadrum" takes the other branch and must resolve to something other than none.
            if (key == "NONE")
                EXPECT_TRUE (id == 3 && pad >= 46) << id << " " << pad;
            else
                EXPECT_NE (model::drumCategoryFromName (key), model::DrumCategories::none) << id << " " << pad << " " << key;
        }
    }
}
