#include "Scenario.h"

#include <gtest/gtest.h>

namespace
{
using quarn_e2e::Scenario;

/** The sequencer's own tempo in the plug-in state the standalone saved at its last quit; 0 when none. */
double readSavedTempo (const juce::File& wrapperSettings)
{
    juce::PropertiesFile::Options options;
    const juce::PropertiesFile settings (wrapperSettings, options);
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (settings.getValue ("filterState")))
        return 0.0;

    std::function<double (const juce::ValueTree&)> find = [&] (const juce::ValueTree& node)
    {
        if (node.hasType ("ClipPlayer"))
            return static_cast<double> (node["bpm"]);
        for (const auto& child : node)
            if (const auto tempo = find (child); tempo != 0.0)
                return tempo;
        return 0.0;
    };
    return find (juce::ValueTree::readFromData (state.getData(), state.getSize()));
}

/** The program's windows as they lie on the screen, the main one first. */
std::vector<juce::Rectangle<int>> windowsOf (Scenario& scenario)
{
    std::vector<juce::Rectangle<int>> bounds;
    for (const auto window : scenario.getX().findWindowsOf (scenario.getRun().getProcessId()))
        bounds.push_back (scenario.getX().getWindowBounds (window));
    return bounds;
}

bool waitForWindows (Scenario& scenario, size_t count)
{
    return quarn_e2e::waitFor ([&] { return windowsOf (scenario).size() == count; });
}

/** Opens the sequencer and hands back its tempo field once it has come to rest. */
quarn_e2e::Control openTempo (Scenario& scenario)
{
    if (! scenario.openSequencerLane (0).isValid())
        return {};
    return scenario.waitForControl ("Tempo");
}

/** Quits as a user does; with no window manager to raise the main window on a click, it is
    raised as one would, so that the store's window does not take the click. */
bool quitFromTheMainWindow (Scenario& scenario)
{
    scenario.getX().raiseWindow (scenario.getWindow());
    return scenario.quitByCloseButton();
}
} // namespace

TEST (Standalone, TheStoreWindowComesBackOnTheScreenAfterARestart)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    ASSERT_TRUE (scenario.click ("Browser"));
    ASSERT_TRUE (scenario.click ("Open Expansion Browser..."));
    ASSERT_TRUE (waitForWindows (scenario, 2)) << "the store did not open a window";
    scenario.picture ("store-open");

    // Quit with the store open: the next start opens it again.
    ASSERT_TRUE (quitFromTheMainWindow (scenario)) << "the program did not quit";
    EXPECT_EQ (scenario.getRun().getExitStatus(), 0);

    ASSERT_TRUE (scenario.startProgram()) << scenario.getRun().getOutput();
    ASSERT_TRUE (scenario.waitForControl ("Map").isValid());
    ASSERT_TRUE (waitForWindows (scenario, 2)) << "the store did not come back";
    ASSERT_TRUE (quarn_e2e::waitFor ([&] { return scenario.isControlMapCurrent(); }));
    scenario.picture ("store-after-restart");

    const auto screen = scenario.getX().takePicture().getBounds();
    const auto windows = windowsOf (scenario);
    ASSERT_EQ (windows.size(), 2u);
    const auto& main = windows[0];
    const auto& store = windows[1];
    EXPECT_EQ (main, scenario.getWindowBounds());
    EXPECT_TRUE (screen.contains (store)) << "the store at " << store.toString() << " is off the screen";
    EXPECT_LE (store.getCentre().getDistanceFrom (main.getCentre()), 2) << "the store at " << store.toString()
                                                                         << " is not over the main window at " << main.toString();

    ASSERT_TRUE (quitFromTheMainWindow (scenario)) << "the program did not quit";
    EXPECT_EQ (scenario.getRun().getExitStatus(), 0);
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}

TEST (Standalone, TheTempoTakesATypedValueAndADoubleClickResetsIt)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    // A tempo typed into the field: its first digit opens the editor, Return takes it.
    auto tempo = openTempo (scenario);
    ASSERT_TRUE (tempo.isValid()) << "the sequencer shows no tempo";
    scenario.parkPointer();
    const auto before = scenario.picture ("tempo-before");
    ASSERT_TRUE (scenario.click ("Tempo"));
    scenario.getX().typeText ("95");
    scenario.getX().pressKey ("Return");
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (before, tempo.bounds)) << "the typed tempo did not show";
    EXPECT_TRUE (scenario.waitForStill (tempo.bounds));
    scenario.picture ("tempo-typed");
    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";
    EXPECT_EQ (scenario.getRun().getExitStatus(), 0);
    EXPECT_DOUBLE_EQ (readSavedTempo (scenario.getRun().getWrapperSettingsFile()), 95.0);

    // A double-click goes back to the default tempo, not to the slowest one.
    ASSERT_TRUE (scenario.startProgram()) << scenario.getRun().getOutput();
    ASSERT_TRUE (scenario.waitForControl ("Map").isValid());
    tempo = openTempo (scenario);
    ASSERT_TRUE (tempo.isValid());
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForStill (tempo.bounds));
    const auto typed = scenario.picture ("tempo-restored");
    ASSERT_TRUE (scenario.doubleClick ("Tempo"));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (typed, tempo.bounds)) << "the double-click left the tempo as it was";
    EXPECT_TRUE (scenario.waitForStill (tempo.bounds));
    scenario.picture ("tempo-reset");
    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";
    EXPECT_EQ (scenario.getRun().getExitStatus(), 0);
    EXPECT_DOUBLE_EQ (readSavedTempo (scenario.getRun().getWrapperSettingsFile()), 120.0);

    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
