/*
 * Drives the map's list mode by mouse and keyboard: a clicked row must sound, a row's sample must
 * reach a pad by the left arrow or by a drag, and Undo must take back a right-click's hot-swap but
 * not the clicks after it. Rows are not looked up by name; they are hit at points computed from
 * the table's bounds and the two heights below. Sound and pictures serve as evidence while the
 * program runs, and the undo test also reads the state saved once it has quit.
 */
#include "Scenario.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using quarn_e2e::Scenario;

/** The table's header and row heights, as the framework lays them out. */
constexpr int headerHeight = 28;
// Counting rows from 0, the middle of row n lies headerHeight + n * rowHeight + rowHeight / 2
// below the table's top. This holds only while the list is not scrolled.
constexpr int rowHeight = 22;

TEST (Standalone, InListModeAClickedRowPlaysAndTheLeftArrowPutsItOnTheSelectedPad)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.getAudio().isReady()) << "the sound capture pipe could not be made";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    ASSERT_TRUE (scenario.waitForControl ("List").isValid());
    ASSERT_TRUE (scenario.click ("List"));
    const auto table = scenario.waitForControl ("Map Samples");
    ASSERT_TRUE (table.isValid()) << "list mode shows no table";
    EXPECT_TRUE (scenario.waitForStill (table.bounds));
    quarn_test::writePicture (scenario.picture ("list-mode"), "e2e-map-list-mode");

    // Row 1 spans 50 to 72 pixels below the table's top, and its middle is at 28 + 22 + 11 = 61.
    const juce::Point<int> secondRow (table.bounds.getX() + 150, table.bounds.getY() + headerHeight + rowHeight + rowHeight / 2);
    // The result is dropped: the call is made before the click so that the sound waited for next
    // is the click's own.
    scenario.getAudio().takePeak();
    scenario.getX().click (secondRow);
    EXPECT_TRUE (scenario.waitForSound()) << "the clicked row did not play";
    quarn_test::writePicture (scenario.picture ("row-clicked"), "e2e-map-list-row-clicked");

    ASSERT_TRUE (scenario.waitForControl ("Drum pad 2").isValid()) << "the kit shows no pad 2 to select";

    ASSERT_TRUE (scenario.click ("Drum pad 2"));
    // The row is clicked again because the click on the pad came in between, and the arrow key has
    // to act on the list's row.
    scenario.getX().click (secondRow);
    // Taken after the click this time, since clicking a row makes a sound of its own and the key
    // press is what is being tested.
    scenario.getAudio().takePeak();
    EXPECT_TRUE (scenario.getX().pressKey ("Left"));
    EXPECT_TRUE (scenario.waitForSound()) << "pad 2 did not play its new sample";
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
// The list's rows also carry their files out of the window now: a drag that stays inside must
// still drop its sample on the pad it ends on.
TEST (Standalone, InListModeARowDraggedOntoAPadPutsItsSampleThere)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    ASSERT_TRUE (scenario.click ("List"));
    const auto table = scenario.waitForControl ("Map Samples");
    ASSERT_TRUE (table.isValid()) << "list mode shows no table";
    EXPECT_TRUE (scenario.waitForStill (table.bounds));
    const auto pad = scenario.waitForControl ("Drum pad 3");
    ASSERT_TRUE (pad.isValid()) << "the kit shows no pad 3 to drop on";
    EXPECT_TRUE (scenario.waitForStill (pad.bounds));
    scenario.parkPointer();
    const auto before = scenario.picture ("before-drag");

    // Row 2 has its middle at 28 + 2 * 22 + 11 = 83 pixels below the table's top.
    const juce::Point<int> thirdRow (table.bounds.getX() + 150, table.bounds.getY() + headerHeight + 2 * rowHeight + rowHeight / 2);
    // Slow enough per step that the program sees the drag begin and move.
    scenario.getX().drag (thirdRow, pad.bounds.getCentre(), 20, 50);
    // The earlier picture was taken with the pointer parked, so it must leave the pad again, or
    // the pad's hover drawing would count as a change.
    scenario.parkPointer();
    // The outer 6 pixels are left out, so a change in the pad's border alone does not pass for a
    // new sample.
    EXPECT_TRUE (scenario.waitForChange (before, pad.bounds.reduced (6))) << "the dragged row's sample did not reach pad 3";
    EXPECT_TRUE (scenario.waitForStill (pad.bounds));
    quarn_test::writePicture (scenario.picture ("row-dropped-on-pad"), "e2e-map-list-row-dropped-on-pad");
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
// Auditions are no edits of the kit: each row clicked in the list was an undo step of its own
// and cleared redo, so Undo walked back through auditions instead of the kit's own changes.
TEST (Standalone, InListModeUndoTakesBackTheHotSwapNotTheAuditionsAfterIt)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    ASSERT_TRUE (scenario.click ("List"));
    const auto table = scenario.waitForControl ("Map Samples");
    ASSERT_TRUE (table.isValid()) << "list mode shows no table";
    EXPECT_TRUE (scenario.waitForStill (table.bounds));
    const auto pad = scenario.findControl ("Drum pad 2");
    if (! pad.isValid())
        GTEST_SKIP() << "the kit shows no pads to select yet";
    // Here n counts from 0, so row (1) is the second row, 61 pixels down, and row (3) is 105
    // pixels down.
    const auto row = [&table] (int n) { return juce::Point<int> (table.bounds.getX() + 150, table.bounds.getY() + headerHeight + n * rowHeight + rowHeight / 2); };

    // A hot-swap fills pad 2; two auditions follow; one Undo empties pad 2 again.
    ASSERT_TRUE (scenario.click ("Drum pad 2"));
    // The right-click fills whichever pad is selected, so pad 2 has to be clicked first.
    scenario.getX().rightClick (row (1));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForStill (pad.bounds));
    scenario.getX().click (row (2));
    scenario.getX().click (row (3));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForStill (table.bounds));
    quarn_test::writePicture (scenario.picture ("auditioned"), "e2e-map-list-auditioned");
    ASSERT_TRUE (scenario.click ("UNDO the last sample change."));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForStill (pad.bounds));
    quarn_test::writePicture (scenario.picture ("undone"), "e2e-map-list-hot-swap-undone");
    // The samples are checked in the saved settings file, which is read only after the program has
    // quit.
    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";

    const auto samples = quarn_e2e::findKitSamples (quarn_e2e::readSavedPluginState (scenario.getRun().getWrapperSettingsFile()));
    ASSERT_EQ (samples.size(), size_t (65));
    // Pad n is entry n - 1 and the Map Select pad is entry 64. If auditions were undo steps, one
    // Undo would only go from row 3 back to row 2, and pad 2 would still hold the sample of row 1.
    EXPECT_EQ (samples[1]["sample_path"].toString(), "") << "Undo took back an audition, not the hot-swap";
    // An empty pad 2 is not enough on its own: an Undo that also removed the auditions would leave
    // it empty too.
    EXPECT_NE (samples[64]["sample_path"].toString(), "") << "the auditions were taken back";
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
} // namespace
