/*
 * Opens the pack form from the browser's folder menu, fills in two fields and cancels, then checks
 * that the form is gone, the browser is back and no pack file was written. The content folder gets
 * a sample before the program starts, so that the browser has a "User" folder to show.
 */
#include "Scenario.h"

#include <gtest/gtest.h>

using quarn_e2e::Scenario;

TEST (Standalone, CreateExpansionOpensThePackFormOverTheBrowserAndCancelClosesIt)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    const auto content = scenario.getContentFolder();
    const auto kick = juce::File ("/usr/share/hydrogen/data/drumkits/GMRockKit").findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_FALSE (kick.isEmpty());
    content.getChildFile ("User/Beats").createDirectory();
    ASSERT_TRUE (kick[0].copyFileTo (content.getChildFile ("User/Beats/kick.wav")));

    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();
    ASSERT_TRUE (scenario.click ("Browser"));
    ASSERT_TRUE (scenario.waitForControl ("User").isValid()) << "the browser never read the content folder";

    // "Create Expansion..." is the folder menu's last entry but one.
    ASSERT_TRUE (scenario.rightClick ("User"));
    // The menu is not waited for by name, so a fixed pause lets it open before the keys are sent.
    juce::Thread::sleep (400);
    // With nothing highlighted yet, the first Up reaches the last entry and the second the one
    // above it.
    scenario.getX().pressKey ("Up");
    scenario.getX().pressKey ("Up");
    scenario.getX().pressKey ("Return");
    ASSERT_TRUE (scenario.waitForControl ("Create Content Pack").isValid()) << "the pack form did not open";

    ASSERT_TRUE (scenario.click ("Author field"));
    scenario.getX().typeText ("Ana: Ruiz");
    scenario.getX().pressKey ("Return");
    ASSERT_TRUE (scenario.click ("Genres field"));
    scenario.getX().typeText ("House,house,Techno");
    scenario.getX().pressKey ("Return");
    juce::Thread::sleep (500);
    scenario.picture ("pack-form");

    ASSERT_TRUE (scenario.click ("Cancel pack"));
    EXPECT_TRUE (scenario.waitForControlGone ("Create Content Pack")) << "Cancel left the pack form open";
    EXPECT_TRUE (scenario.waitForControl ("Random Loop").isValid());
    // The search covers subfolders too, so a pack written beside the sample in Beats would also be
    // found.
    EXPECT_TRUE (content.getChildFile ("User").findChildFiles (juce::File::findFiles, true, "*.exw").isEmpty());

    EXPECT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";
}
