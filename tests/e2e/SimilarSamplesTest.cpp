/*
 * Drives the running standalone program through its real window: a kit is loaded, pad 4 is given a
 * neighbouring sample, gets its own back, and two undos retrace both steps. Pictures carry the
 * checks. Each stage takes one of the pad, and later stages wait for a change from it or compare
 * with it, so the order own, tried, restored, undoneOnce, undoneTwice matters. ASSERT guards the
 * clicks that later steps build on, while failed waits and comparisons mostly let the test go on.
 */
#include "Scenario.h"

#include <gtest/gtest.h>

using quarn_e2e::Scenario;

TEST (Standalone, ASimilarSampleIsTriedOnAPadAndTheCentreTileBringsItsOwnBack)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.getAudio().isReady()) << "the sound capture pipe could not be made";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    // A new kit fills the pads from the built-in map; pad 4 is selected.
    const auto pad = scenario.waitForControl ("Drum pad 4");
    ASSERT_TRUE (pad.isValid());
    scenario.parkPointer();
    const auto empty = scenario.picture ("empty-kit");
    ASSERT_TRUE (scenario.click ("New Kit"));
    scenario.parkPointer();
    // Insetting by 6 pixels on each side keeps the pad's edge out of the comparison: an 80 by 80
    // pad is compared over its inner 68 by 68.
    ASSERT_TRUE (scenario.waitForChange (empty, pad.bounds.reduced (6)));
    EXPECT_TRUE (scenario.waitForStill (scenario.findControl ("Drum kit").bounds));
    ASSERT_TRUE (scenario.click ("Drum pad 4"));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForStill (pad.bounds));
    // This is the reference for the restore and for the second undo. It is taken after the click
    // on pad 4, so the look of a selected pad is part of it.
    const auto own = scenario.picture ("pad-4-own-sample");

    // The panel opens on its icon and shows the neighbours of the pad's map sample.
    ASSERT_TRUE (scenario.click ("Similar Samples"));
    ASSERT_TRUE (scenario.waitForControl ("similar_1").isValid());
    ASSERT_TRUE (scenario.waitForControl ("similar_centre").isValid());
    // The area reaches 4 pixels to the sides and 300 up and down from the centre tile, so tiles
    // above and below it must have come to rest too. A tile 40 high gives an area 640 high.
    EXPECT_TRUE (scenario.waitForStill (scenario.findControl ("similar_centre").bounds.expanded (4, 300)));
    scenario.picture ("similar-open");

    // The nearest neighbour goes onto the pad and plays.
    scenario.getAudio().takePeak();
    ASSERT_TRUE (scenario.click ("similar_1"));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (own, pad.bounds.reduced (6))) << "the pad still shows its own sample";
    EXPECT_TRUE (scenario.waitForStill (pad.bounds));
    // The result is dropped on purpose: the peak is taken just before the click, so that the sound
    // check is about this second click and not the first.
    scenario.getAudio().takePeak();
    ASSERT_TRUE (scenario.click ("similar_1"));
    EXPECT_TRUE (scenario.waitForSound()) << "the tried neighbour played nothing";
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForStill (pad.bounds));
    const auto tried = scenario.picture ("pad-4-neighbour");

    // The centre tile brings back the pad's own sample, which plays again.
    ASSERT_TRUE (scenario.click ("similar_centre"));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (tried, pad.bounds.reduced (6)));
    EXPECT_TRUE (scenario.waitForStill (pad.bounds));
    scenario.getAudio().takePeak();
    ASSERT_TRUE (scenario.click ("similar_centre"));
    EXPECT_TRUE (scenario.waitForSound()) << "the pad's own sample played nothing";
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForStill (pad.bounds));
    const auto restored = scenario.picture ("pad-4-restored");
    EXPECT_TRUE (Scenario::looksTheSame (own, restored, pad.bounds.reduced (6))) << "the restored pad differs from its own sample";

    // Two undos step back through the restore and the try.
    ASSERT_TRUE (scenario.getX().pressKey ("z", juce::ModifierKeys::ctrlModifier));
    // Waiting for a change comes before waiting for stillness, as a pad that has not yet reacted
    // to the key is still as well.
    EXPECT_TRUE (scenario.waitForChange (restored, pad.bounds.reduced (6)));
    EXPECT_TRUE (scenario.waitForStill (pad.bounds));
    const auto undoneOnce = scenario.picture ("undo-restore");
    // Four tile clicks came before, but one undo must already leave the restored sample. The
    // repeated clicks, which only play, may therefore add no undo step of their own.
    EXPECT_TRUE (Scenario::looksTheSame (tried, undoneOnce, pad.bounds.reduced (6))) << "one undo should show the neighbour again";

    ASSERT_TRUE (scenario.getX().pressKey ("z", juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (scenario.waitForChange (undoneOnce, pad.bounds.reduced (6)));
    EXPECT_TRUE (scenario.waitForStill (pad.bounds));
    const auto undoneTwice = scenario.picture ("undo-try");
    EXPECT_TRUE (Scenario::looksTheSame (own, undoneTwice, pad.bounds.reduced (6))) << "two undos should show the pad's own sample";

    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
