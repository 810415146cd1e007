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
