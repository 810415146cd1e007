/*
 * Checks that a group of components is centred in an area by moving all of them by one shared
 * offset. Each table row gives an area with the bounds before and after, and the single
 * parameterised test builds plain components from it, runs the function and compares every result.
 */
#include "view/toolkit/CentreComponentsInArea.h"

#include <gtest/gtest.h>

namespace
{
// Both lists run in parallel: after[i] is the expected result for before[i], so they need equal
// lengths.
struct CentringCase
{
    const char* what;
    juce::Rectangle<int> area;
    std::vector<juce::Rectangle<int>> before;
    std::vector<juce::Rectangle<int>> after;
};

class CentreComponentsInAreaTest : public ::testing::TestWithParam<CentringCase>
{
};
} // namespace

TEST_P (CentreComponentsInAreaTest, MovesTheGroupByOneOffsetSoItsVisibleUnionIsCentred)
{
    const auto& c = GetParam();
    // Owns the components, while the second list holds the plain pointers that the function takes.
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<juce::Component*> components;
    for (const auto& bounds : c.before)
    {
        owned.push_back (std::make_unique<juce::Component>());
        owned.back()->setBounds (bounds);
        components.push_back (owned.back().get());
    }

    view::centreComponentsInArea (c.area, components);

    for (size_t i = 0; i < owned.size(); ++i)
        EXPECT_EQ (owned[i]->getBounds(), c.after[i]) << c.what << ", component " << i;
}

// Centres are halved separately with integer division. In the row case the union is 110 by 15, so
// its centre is (55, 7); the area's centre is (110, 40), and the shared offset is (55, 33).
INSTANTIATE_TEST_SUITE_P (
    Layouts, CentreComponentsInAreaTest,
    ::testing::Values (
        CentringCase { "one box", { 0, 0, 100, 50 }, { { 0, 0, 40, 20 } }, { { 30, 15, 40, 20 } } },
        CentringCase { "an empty box travels with the visible one",
                       { 0, 0, 100, 50 },
                       { { 0, 0, 0, 0 }, { 10, 10, 40, 20 } },
                       { { 20, 5, 0, 0 }, { 30, 15, 40, 20 } } },
        CentringCase { "a row keeps its spacing",
                       { 10, 20, 200, 40 },
                       { { 0, 0, 30, 10 }, { 40, 0, 30, 10 }, { 80, 5, 30, 10 } },
                       { { 55, 33, 30, 10 }, { 95, 33, 30, 10 }, { 135, 38, 30, 10 } } },
        CentringCase { "odd sizes truncate the halves",
                       { 0, 0, 101, 51 },
                       { { 0, 0, 41, 21 } },
                       { { 30, 15, 41, 21 } } },
        CentringCase { "a zero-height box does not count towards the union",
                       { 0, 0, 100, 100 },
                       { { 0, 0, 60, 0 }, { 0, 0, 20, 20 } },
                       { { 40, 40, 60, 0 }, { 40, 40, 20, 20 } } },
        CentringCase { "a group larger than the area overhangs both sides",
                       { 0, 0, 50, 50 },
                       { { 0, 0, 80, 10 } },
                       { { -15, 20, 80, 10 } } }));
