/*
 * Provokes failures in the standalone program on an X display and checks that a dialog tells the
 * user about them. The failures are staged with files on disk: a text file where a folder has to
 * go, and noise under the extension of a sound or a kit. Both tests then wait for the message,
 * compare its text, dismiss it with Ok, and quit by the close button, expecting exit status 0 and
 * no problems in the output.
 */
#include "Scenario.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using quarn_e2e::Scenario;

/** The confirmation dialog's message once it shows; an invalid control when none came. */
quarn_e2e::Control waitForMessage (Scenario& scenario)
{
    const auto message = scenario.waitForControl ("dialogMessage");
    // Being listed is not enough: the text may still be empty, so a second wait follows.
    if (message.isValid())
        quarn_e2e::waitFor ([&] { return scenario.findControl ("dialogMessage").text.isNotEmpty(); });
    // Looked up afresh, because the copy above may predate the text. If the text never came, this
    // can be a valid control with empty text, and the callers' text checks fail instead.
    return scenario.findControl ("dialogMessage");
}

// Hands the file back so that a caller can write and name it in one expression. The check inside
// is an EXPECT, since a fatal ASSERT cannot be used in a function that returns a value.
juce::File writeNoise (const juce::File& file)
{
    juce::MemoryBlock noise (4096);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random (93).fillBitsRandomly (noise.getData(), noise.getSize());
    EXPECT_TRUE (file.replaceWithData (noise.getData(), noise.getSize()));
    return file;
}
} // namespace

TEST (Standalone, AFirstStartWhoseMapCannotBeInstalledSaysWhy)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";

    // A file stands where the offered content folder's maps folder goes.
    const auto maps = scenario.getContentFolder().getChildFile ("QuarnMaps");
    // The blocking file needs its parent folder, and both must exist before Save starts the
    // installation.
    ASSERT_TRUE (scenario.getContentFolder().createDirectory().wasOk());
    ASSERT_TRUE (maps.replaceWithText ("not a folder"));

    ASSERT_TRUE (scenario.startProgram()) << scenario.getRun().getOutput();
    ASSERT_TRUE (scenario.waitForControl ("Continue").isValid());
    ASSERT_TRUE (scenario.click ("Continue"));
    ASSERT_TRUE (scenario.waitForControl ("Save").isValid());
    ASSERT_TRUE (scenario.click ("Save"));

    // The greeting ends, but its word on the empty map stays until it is read.
    const auto message = waitForMessage (scenario);
    ASSERT_TRUE (message.isValid()) << "the failed installation is said nowhere";
    EXPECT_TRUE (message.text.contains ("built-in map")) << message.text;
    EXPECT_TRUE (message.text.contains (maps.getFullPathName())) << message.text;
    scenario.parkPointer();
    quarn_test::writePicture (scenario.picture ("map-not-installed"), "e2e-first-start-map-not-installed");
    ASSERT_TRUE (scenario.clickUntilGone ("Ok"));

    EXPECT_TRUE (scenario.waitForControlGone ("Continue"));
    EXPECT_TRUE (scenario.waitForControl ("Drum kit").isValid()) << "the program goes on without the map";
    scenario.picture ("after-the-message");

    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";
    EXPECT_EQ (scenario.getRun().getExitStatus(), 0);
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}

TEST (Standalone, FilesDroppedAndRefusedSayWhichAndWhy)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    // A damaged sound dropped on a pad: the pad stays empty and the dialog names the file and why.
    const auto damagedSound = writeNoise (scenario.getHome().getChildFile ("damaged.wav"));
    const auto pad = scenario.waitForClickableControl ("Drum pad 4");
    ASSERT_TRUE (pad.isValid());
    ASSERT_TRUE (scenario.getX().dropFiles (pad.bounds.getCentre(), { damagedSound.getFullPathName() }))
        << "the window took no drop";
    const auto refusedSound = waitForMessage (scenario);
    ASSERT_TRUE (refusedSound.isValid()) << "the refused sound is said nowhere";
    EXPECT_TRUE (refusedSound.text.contains ("damaged.wav: ")) << refusedSound.text;
    // A name alone is not enough: "damaged.wav: unreadable" leaves "unreadable" and passes, while
    // "damaged.wav: " leaves nothing and fails.
    EXPECT_TRUE (refusedSound.text.fromFirstOccurrenceOf ("damaged.wav: ", false, false).trim().isNotEmpty()) << refusedSound.text;
    scenario.parkPointer();
    quarn_test::writePicture (scenario.picture ("sound-refused"), "e2e-pad-sound-refused");
    // The dialog has to be gone before the next drop, as waitForMessage finds it by the same
    // control name and could return this old message.
    ASSERT_TRUE (scenario.clickUntilGone ("Ok"));

    // A damaged kit dropped on the window is named too.
    const auto damagedKit = writeNoise (scenario.getHome().getChildFile ("broken kit.qdkp"));
    const auto gain = scenario.waitForClickableControl ("Master Gain");
    ASSERT_TRUE (gain.isValid());
    ASSERT_TRUE (scenario.getX().dropFiles (gain.bounds.getCentre(), { damagedKit.getFullPathName() }))
        << "the window took no drop";
    const auto refusedKit = waitForMessage (scenario);
    ASSERT_TRUE (refusedKit.isValid()) << "the damaged kit is said nowhere";
    // Only the file name is required here, not a reason after it.
    EXPECT_TRUE (refusedKit.text.contains ("broken kit.qdkp")) << refusedKit.text;
    scenario.parkPointer();
    quarn_test::writePicture (scenario.picture ("kit-refused"), "e2e-window-kit-refused");
    ASSERT_TRUE (scenario.clickUntilGone ("Ok"));

    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";
    EXPECT_EQ (scenario.getRun().getExitStatus(), 0);
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
