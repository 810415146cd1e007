#include "Scenario.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using quarn_e2e::Scenario;

TEST (Standalone, ANewMapIsBuiltFromAChosenFolderAndOpens)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    ASSERT_TRUE (scenario.click ("Create a new map or switch to a previous one"));
    // A first start may begin a content scan late, which hides the grid behind its spinner: a click
    // that met the spinner is given again once the refresh button is back.
    auto opened = false;
    for (int attempt = 0; attempt < 3 && ! opened; ++attempt)
    {
        ASSERT_TRUE (scenario.waitForControl ("Refresh list").isValid());
        ASSERT_TRUE (scenario.click ("Create New Map"));
        opened = quarn_e2e::waitFor ([&] { return scenario.findControl ("Build Map").isValid(); }, 15000);
    }
    ASSERT_TRUE (opened) << "the create panel did not open";
    ASSERT_TRUE (scenario.waitForControl ("Build Map").isValid());
    quarn_test::writePicture (scenario.picture ("create-panel"), "e2e-create-create-panel");

    // "Add..." opens the framework's folder chooser in a window of its own; a path typed into its
    // file name box and "Open" choose that folder.
    // A copy of a free kit with a FLAC file beside its WAV files: the default formats leave it out.
    const auto freeKit = juce::File ("/usr/share/hydrogen/data/drumkits/GMRockKit");
    ASSERT_TRUE (freeKit.isDirectory()) << "the setup script installs hydrogen-data";
    const auto kit = scenario.getHome().getChildFile ("Samples/GMRockKit");
    ASSERT_TRUE (freeKit.copyDirectoryTo (kit));
    ASSERT_TRUE (kit.getChildFile ("loop.flac").replaceWithText ("fLaC"));
    ASSERT_TRUE (scenario.click ("Add a folder"));
    ASSERT_TRUE (quarn_e2e::waitFor ([&] { return scenario.findLastControl ("Open").isValid(); }));
    juce::Thread::sleep (500);
    quarn_test::writePicture (scenario.picture ("folder-chooser"), "e2e-create-folder-chooser");
    const auto nameBox = scenario.findLastControl ("text field");
    ASSERT_TRUE (nameBox.isValid());
    scenario.getX().focusWindowAt (nameBox.bounds.getCentre());
    scenario.getX().click (nameBox.bounds.getCentre());
    scenario.getX().typeText (kit.getFullPathName());
    quarn_test::writePicture (scenario.picture ("folder-typed"), "e2e-create-folder-typed");
    // The chooser enables "Open" once the text field's change message has reached it, which comes
    // later than the keys on a loaded machine: a click on the still disabled button is given again.
    auto chosen = false;
    for (int attempt = 0; attempt < 5 && ! chosen; ++attempt)
    {
        const auto open = scenario.findLastControl ("Open");
        ASSERT_TRUE (open.isValid());
        scenario.getX().click (open.bounds.getCentre());
        chosen = quarn_e2e::waitFor ([&] { return ! scenario.findLastControl ("Open").isValid(); }, 3000);
    }
    ASSERT_TRUE (chosen) << "the folder chooser did not take the typed folder";
    quarn_test::writePicture (scenario.picture ("folder-chosen"), "e2e-create-folder-chosen");

    // The chosen folder is built into the new map, which then opens in place of the built-in one.
    // The chooser's modal state ends a message after its window closes; a click before then is
    // swallowed by the framework, so one that started nothing is given again.
    auto building = false;
    for (int attempt = 0; attempt < 3 && ! building; ++attempt)
    {
        ASSERT_TRUE (scenario.click ("Build Map"));
        building = quarn_e2e::waitFor ([&]
                                       { return scenario.findControl ("Map name").name == "New Map" || ! scenario.findControl ("Build Map").isValid(); },
                                       5000);
    }
    ASSERT_TRUE (building) << "Build Map started nothing";
    ASSERT_TRUE (quarn_e2e::waitFor ([&] { return scenario.findControl ("Map name").name == "New Map"; }))
        << "the new map did not open";
    // The new map opens with a word on what the build left out.
    const auto leftOut = scenario.waitForControl ("dialogMessage");
    ASSERT_TRUE (leftOut.isValid()) << "the build did not say what it left out";
    EXPECT_EQ (leftOut.text, "1 file left out: 1 in a format not chosen.");
    scenario.parkPointer();
    quarn_test::writePicture (scenario.picture ("left-out"), "e2e-create-left-out");
    ASSERT_TRUE (scenario.clickUntilGone ("Ok"));
    const auto display = scenario.waitForControl ("Map Display");
    ASSERT_TRUE (display.isValid());
    scenario.parkPointer();
    ASSERT_TRUE (scenario.waitForStill (display.bounds));
    quarn_test::writePicture (scenario.picture ("new-map-open"), "e2e-create-new-map-open");
}


// What a user types into the folder chooser's name field is the folder added, and Return adds
// it: the field had not the keys, and Return or Open added the folder the chooser showed (the
// home folder), without a word on how large that is. The home folder itself is added only when
// the user says so to a question that names it.
TEST (Standalone, AFolderTypedIntoTheChooserIsAddedByReturnAndTheHomeFolderOnlyWhenConfirmed)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    const auto typed = scenario.getHome().getChildFile ("Samples/Typed Kit");
    ASSERT_TRUE (typed.createDirectory().wasOk());
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    ASSERT_TRUE (scenario.click ("Create a new map or switch to a previous one"));
    auto opened = false;
    for (int attempt = 0; attempt < 3 && ! opened; ++attempt)
    {
        ASSERT_TRUE (scenario.waitForControl ("Refresh list").isValid());
        ASSERT_TRUE (scenario.click ("Create New Map"));
        opened = quarn_e2e::waitFor ([&] { return scenario.findControl ("Build Map").isValid(); }, 15000);
    }
    ASSERT_TRUE (opened) << "the create panel did not open";

    // Typing goes to the name field as the chooser opens; Return takes the typed folder.
    const auto typeIntoChooser = [&] (const juce::File& folder)
    {
        ASSERT_TRUE (scenario.click ("Add a folder"));
        ASSERT_TRUE (quarn_e2e::waitFor ([&] { return scenario.findLastControl ("Open").isValid(); }));
        const auto nameBox = scenario.findLastControl ("text field");
        ASSERT_TRUE (nameBox.isValid());
        scenario.getX().focusWindowAt (nameBox.bounds.getCentre());
        scenario.getX().typeText (folder.getFullPathName());
        scenario.picture ("typed " + folder.getFileName());
        scenario.getX().pressKey ("Return");
        EXPECT_TRUE (scenario.waitForControlGone ("Open")) << "Return did not take the typed folder";
    };

    // The list shows what was added: the empty list's words first, then the typed folder.
    const auto list = scenario.waitForControl ("Folder list");
    ASSERT_TRUE (list.isValid());
    scenario.parkPointer();
    const auto empty = scenario.picture ("empty-list");
    typeIntoChooser (typed);
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (empty, list.bounds)) << "the typed folder was not listed";
    EXPECT_TRUE (scenario.waitForStill (list.bounds));
    const auto added = scenario.picture ("typed-folder-added");
    quarn_test::writePicture (added, "e2e-create-typed-folder-added");

    typeIntoChooser (scenario.getHome());
    const auto question = scenario.waitForControl ("dialogMessage");
    ASSERT_TRUE (question.isValid()) << "the home folder was added without a word";
    EXPECT_TRUE (question.text.contains (scenario.getHome().getFullPathName())) << question.text;
    scenario.parkPointer();
    quarn_test::writePicture (scenario.picture ("home-folder-question"), "e2e-create-home-folder-question");
    ASSERT_TRUE (scenario.clickUntilGone ("Cancel"));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForStill (list.bounds));
    EXPECT_TRUE (Scenario::looksTheSame (added, scenario.picture ("home-folder-refused"), list.bounds)) << "Cancel added the home folder";
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
