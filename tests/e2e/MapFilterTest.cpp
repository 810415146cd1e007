/*
 * Filters the map by its kick category in the running program and checks the count line and the
 * drawn points, then clears the filter and checks that both come back. The expected count lines
 * are computed, not written out: a helper opens the embedded map inside the test process, adds the
 * filter to the model and formats the counts with the view's own function. The test then looks for
 * those texts on screen as control names.
 */
#include "Scenario.h"

#include "model/analysis/LibraryData.h"
#include "model/content/EmbeddedContentInstaller.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapFixtures.h"
#include "support/TestHelpers.h"
#include "view/map/MapFilterView.h"

#include <gtest/gtest.h>

namespace
{
using quarn_e2e::Scenario;

/** The count line of the built-in map with no filter and with only its kicks shown. */
std::pair<juce::String, juce::String> builtInMapCountLines()
{
    // Declared first, so it is destroyed last: the folder outlives the library and the map that
    // were read from its file.
    quarn_test::TemporaryFolder folder;
    const auto data = model::getEmbeddedMapData();
    const auto file = folder.get().getChildFile ("map.qnmap2");
    file.replaceWithData (data.getData(), data.getSize());
    std::unique_ptr<analysis::LibraryData> library;
    // On failure both strings are empty. The caller notices this by the missing slash and stops
    // before it starts the program.
    if (analysis::LibraryData::loadFromMapFile (file, library, false).failed() || library == nullptr)
        return {};
    auto map = quarn_test::makeOpenMap (std::move (library));
    auto& filters = *map->getFilterModel();
    const auto total = static_cast<int> (filters.totalSampleCount.getValue());
    // The argument is a bit mask: BigInteger (1) has only bit 0 set, so category 0 alone passes.
    // The test relies on this being the category of the "kick" button.
    filters.addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (1)), nullptr);
    const auto kicks = static_cast<int> (filters.filteredSampleCount.getValue());
    return { view::MapFilterView::formatCount (total, total), view::MapFilterView::formatCount (kicks, total) };
}

TEST (Standalone, AKickFilterNarrowsTheMapAndClearingAllBringsItBack)
{
    const auto [allLine, kickLine] = builtInMapCountLines();
    ASSERT_TRUE (kickLine.contains ("/")) << "the built-in map could not be read";

    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    ASSERT_TRUE (scenario.waitForControl ("MAP FILTERS").isValid());
    ASSERT_TRUE (scenario.click ("MAP FILTERS"));
    ASSERT_TRUE (scenario.waitForControl (allLine).isValid()) << "the filter panel shows no count line " << allLine;
    const auto kick = scenario.waitForControl ("kick");
    ASSERT_TRUE (kick.isValid()) << "the categories section shows no kick button";
    const auto display = scenario.findControl ("Map Display");
    ASSERT_TRUE (display.isValid());
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForStill (display.bounds));
    // This picture is compared twice: the map must differ from it after the kick click and match
    // it after clearing. The pointer is parked before each comparison so that its position cannot
    // make the difference.
    const auto before = scenario.picture ("filters-open");
    quarn_test::writePicture (before, "e2e-map-filter-open");

    ASSERT_TRUE (scenario.click ("kick"));
    EXPECT_TRUE (scenario.waitForControl (kickLine).isValid()) << "the count line does not read " << kickLine;
    scenario.parkPointer();
    // Waiting for the change comes before waiting for stillness, as a map not yet repainted would
    // already count as still.
    EXPECT_TRUE (scenario.waitForChange (before, display.bounds)) << "the map did not grey the other points";
    EXPECT_TRUE (scenario.waitForStill (display.bounds));
    quarn_test::writePicture (scenario.picture ("kick-only"), "e2e-map-filter-kick");

    ASSERT_TRUE (scenario.waitForControl ("Clear all Map Filters").isValid());
    ASSERT_TRUE (scenario.click ("Clear all Map Filters"));
    EXPECT_TRUE (scenario.waitForControl (allLine).isValid()) << "clearing left the count line narrowed";
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForStill (display.bounds));
    EXPECT_TRUE (Scenario::looksTheSame (before, scenario.picture ("cleared"), display.bounds)) << "the points did not come back";
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
} // namespace
