#include "Scenario.h"

#include "audio/ControllerManager.h"
#include "model/Settings.h"
#include "view/PluginAudioProcessorEditor.h"
#include "view/PluginAudioProcessorEditorContainer.h"
#include "platform/AppDataFolders.h"

#include <gtest/gtest.h>

namespace
{
using quarn_e2e::Scenario;
using Container = view::PluginAudioProcessorEditorContainer;

/** One second of sound, as the capture counts it. */
constexpr juce::int64 oneSecondOfFrames = quarn_e2e::AudioCapture::sampleRate;
/** How close to the screen's edge the largest window reaches; X rounds a drag to the pixel. */
constexpr int screenEdgeSlack = 4;

/** The name the built-in map carries, which the map panel shows. */
constexpr const char* builtInMapName = "Tessarin_Quarn_Map_001";
/** The notification button's badge, drawn only when something is announced. */
const juce::Colour notificationBadgeColour { 0xffcccc00 };

bool showsColour (const juce::Image& picture, juce::Rectangle<int> area, juce::Colour colour)
{
    const auto inside = area.getIntersection (picture.getBounds());
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            if (picture.getPixelAt (x, y).withAlpha (1.0f) == colour)
                return true;
    return false;
}

bool sameWindowSize (Scenario& scenario, juce::Rectangle<int> expected)
{
    return quarn_e2e::waitFor ([&] { return scenario.getWindowBounds().withZeroOrigin() == expected.withZeroOrigin(); });
}

/** Waits until the window has kept one size for a while: the program has caught up with the drag. */
juce::Rectangle<int> waitForSettledWindow (Scenario& scenario)
{
    auto last = scenario.getWindowBounds();
    auto stableSince = juce::Time::getMillisecondCounter();
    quarn_e2e::waitFor ([&]
    {
        juce::Thread::sleep (50);
        const auto now = scenario.getWindowBounds();
        if (now != last)
        {
            last = now;
            stableSince = juce::Time::getMillisecondCounter();
        }
        return juce::Time::getMillisecondCounter() - stableSince >= 500;
    });
    return last;
}

/** The control once the program's map of controls keeps its place and the picture there is
    still: a panel that slides in is listed as soon as it shows, before it comes to rest, and a
    slow program (under a sanitizer, say) is still on its way when the first read is taken. */
quarn_e2e::Control settledControl (Scenario& scenario, const juce::String& name)
{
    auto last = scenario.findControl (name);
    quarn_e2e::waitFor ([&]
    {
        const auto now = scenario.findControl (name);
        const auto settled = now.isValid() && now.bounds == last.bounds && scenario.waitForStill (now.bounds);
        last = now;
        return settled;
    });
    return last;
}

/** Drags the window's bottom-right corner towards the screen point, as a user resizes it, until
    the corner is there or no longer moves. A slow program (under a sanitizer, say) can fall behind
    a long drag: the resizer then measures the pointer against a window that has not yet grown, and
    the corner stops short. A hand goes on dragging from where the corner is; so does this, with
    slow steps and a settled window before every new grab. */
void dragWindowCorner (Scenario& scenario, juce::Point<int> to, int slack = 0)
{
    auto bounds = waitForSettledWindow (scenario);
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const auto corner = bounds.getBottomRight() - juce::Point<int> (2, 2);
        if (std::abs (corner.x - to.x) <= slack + 2 && std::abs (corner.y - to.y) <= slack + 2)
            return;

        scenario.getX().drag (corner, to, 20, 40);
        const auto after = waitForSettledWindow (scenario);
        if (after == bounds)
            return; // the window is as large or as small as it goes

        bounds = after;
    }
}

bool readVelocityAlwaysEditable (const juce::File& home)
{
    model::Settings settings;
    juce::String error;
    settings.loadFromFile (error, platform::getAppDataFolder (home.getChildFile (".config")));
    EXPECT_TRUE (error.isEmpty()) << error;
    return static_cast<bool> (settings.sequencerAlwaysVelocityEdit.getValue());
}

/** The editor size in the plug-in state the standalone saved at its last quit. */
juce::Rectangle<int> readSavedEditorSize (const juce::File& wrapperSettings)
{
    juce::PropertiesFile::Options options;
    const juce::PropertiesFile settings (wrapperSettings, options);
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (settings.getValue ("filterState")))
        return {};

    const auto application = juce::ValueTree::readFromData (state.getData(), state.getSize());
    return { static_cast<int> (application.getProperty ("window_width")),
             static_cast<int> (application.getProperty ("window_height")) };
}

TEST (Standalone, FirstStartKeepsASettingAndTheWindowSizeForTheNextStart)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.getAudio().isReady()) << "the sound capture pipe could not be made";

    // First start, in an empty home folder.
    ASSERT_TRUE (scenario.startProgram()) << scenario.getRun().getOutput();
    ASSERT_TRUE (scenario.waitForControl ("Application Settings").isValid());

    // The welcome screen greets a first start over everything, until the user goes on.
    ASSERT_TRUE (scenario.waitForControl ("Continue").isValid());
    scenario.picture ("welcome");
    const auto home = scenario.getHome();
    EXPECT_FALSE (home.getChildFile ("Documents").exists()) << "nothing is written before the user says where";
    ASSERT_TRUE (scenario.click ("Continue"));

    // The arrow leads to where content goes: a visible folder in the user's documents is offered,
    // and Save makes it, installs the built-in map there and opens it.
    const auto save = scenario.waitForControl ("Save");
    ASSERT_TRUE (save.isValid()) << "the welcome screen never asked where to keep content";
    EXPECT_TRUE (scenario.findControl ("Content Folder path").isValid());
    scenario.parkPointer();
    scenario.picture ("content-folder");
    ASSERT_TRUE (scenario.click ("Save"));
    EXPECT_TRUE (scenario.waitForControlGone ("Continue"));
    EXPECT_TRUE (scenario.waitForControl ("Drum kit").isValid());
    const auto content = scenario.getContentFolder();
    EXPECT_TRUE (quarn_e2e::waitFor ([&] { return content.getChildFile ("QuarnMaps").getChildFile (juce::String (builtInMapName) + ".qnmap2").existsAsFile(); }))
        << "the built-in map is not in the offered folder";
    EXPECT_FALSE (home.getChildFile (".config/Tessarin/Content").exists()) << "content went to a hidden folder";
    // The built-in map is opened, and the map panel shows it by name.
    EXPECT_TRUE (scenario.waitForControl ("Map").isValid());
    EXPECT_TRUE (scenario.waitForControl (builtInMapName).isValid()) << "the map panel does not name the built-in map";
    const auto firstStart = scenario.picture ("first-start");
    // No service is set up: nothing was asked of one, so nothing is announced.
    if (const auto bell = scenario.findControl ("Notifications"); bell.isValid())
    {
        EXPECT_FALSE (showsColour (firstStart, bell.bounds, notificationBadgeColour)) << "a notification badge shows";
    }

    // The program plays into its audio device, silently while nothing is played.
    const auto framesAtStart = scenario.getAudio().getFramesHeard();
    scenario.getAudio().takePeak();
    EXPECT_TRUE (quarn_e2e::waitFor ([&] { return scenario.getAudio().getFramesHeard() >= framesAtStart + oneSecondOfFrames; }))
        << "no sound came from the program's audio device";
    EXPECT_EQ (scenario.getAudio().takePeak(), 0.0f);

    // The settings page: one setting changed, then closed.
    const auto defaultVelocityEditable = readVelocityAlwaysEditable (scenario.getHome());
    ASSERT_TRUE (scenario.click ("Application Settings"));
    const auto toggle = scenario.waitForControl ("Velocity always editable");
    ASSERT_TRUE (toggle.isValid());
    EXPECT_TRUE (scenario.waitForStill (toggle.bounds));
    const auto settingsOpen = scenario.picture ("settings-open");
    ASSERT_TRUE (scenario.click ("Velocity always editable"));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (settingsOpen, toggle.bounds)) << "the toggle did not change";
    EXPECT_TRUE (scenario.waitForStill (toggle.bounds));
    scenario.picture ("setting-changed");
    EXPECT_TRUE (scenario.clickUntilGone ("Close Settings"));
    EXPECT_TRUE (scenario.waitForControl ("Application Settings").isValid());
    scenario.picture ("settings-closed");

    // The window's frame is what it adds around the editor, which opened at its default size.
    const auto opened = scenario.getWindowBounds();
    const auto frameWidth = opened.getWidth() - view::PluginAudioProcessorEditor::defaultWidth;
    const auto frameHeight = opened.getHeight() - view::PluginAudioProcessorEditor::defaultHeight;

    dragWindowCorner (scenario, opened.getPosition() + juce::Point<int> (10, 10));
    EXPECT_TRUE (sameWindowSize (scenario, { Container::minimumWidth + frameWidth, Container::minimumHeight + frameHeight }))
        << "window at " << scenario.getWindowBounds().toString();
    scenario.picture ("smallest");

    const auto screen = scenario.getX().takePicture().getBounds();
    dragWindowCorner (scenario, screen.getBottomRight() - juce::Point<int> (1, 1), screenEdgeSlack);
    EXPECT_TRUE (quarn_e2e::waitFor ([&]
    {
        const auto bounds = scenario.getWindowBounds();
        return bounds.getRight() >= screen.getRight() - screenEdgeSlack && bounds.getBottom() >= screen.getBottom() - screenEdgeSlack;
    })) << "window at " << scenario.getWindowBounds().toString();
    const auto largest = scenario.getWindowBounds();
    scenario.picture ("largest");

    // The view scales with the window: the toggle at this size is what the next start shows.
    // A grab of the corner while the view still catches up with a growing window can land on the
    // settings button beside it and open the settings already: then they are not closed again.
    ASSERT_TRUE (scenario.waitForControl ("Application Settings").isValid());
    if (! scenario.findControl ("Velocity always editable").isValid())
    {
        ASSERT_TRUE (scenario.click ("Application Settings"));
    }
    ASSERT_TRUE (scenario.waitForControl ("Velocity always editable").isValid());
    scenario.parkPointer();
    const auto toggleAtLargest = settledControl (scenario, "Velocity always editable");
    ASSERT_TRUE (toggleAtLargest.isValid());
    const auto settingsAtLargest = scenario.picture ("settings-at-largest");
    EXPECT_TRUE (scenario.clickUntilGone ("Close Settings"));

    // Quit as a user does, through the window's close button.
    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";
    EXPECT_EQ (scenario.getRun().getExitStatus(), 0);

    EXPECT_EQ (readSavedEditorSize (scenario.getRun().getWrapperSettingsFile()),
               largest.withZeroOrigin().withTrimmedRight (frameWidth).withTrimmedBottom (frameHeight))
        << "the plug-in state saved at quit does not hold the editor's last size";
    EXPECT_NE (readVelocityAlwaysEditable (scenario.getHome()), defaultVelocityEditable);

    // The next start: the window comes back at its last size and the setting as it was left.
    ASSERT_TRUE (scenario.startProgram()) << scenario.getRun().getOutput();
    ASSERT_TRUE (scenario.waitForControl ("Application Settings").isValid());
    EXPECT_TRUE (sameWindowSize (scenario, largest)) << "window at " << scenario.getWindowBounds().toString();
    scenario.picture ("second-start");
    EXPECT_TRUE (scenario.waitForControl ("Map").isValid()) << "the built-in map opens again";
    EXPECT_FALSE (scenario.findControl ("Continue").isValid()) << "the welcome screen is for the first start only";

    ASSERT_TRUE (scenario.click ("Application Settings"));
    ASSERT_TRUE (scenario.waitForControl ("Velocity always editable").isValid());
    scenario.parkPointer();
    const auto toggleAgain = settledControl (scenario, "Velocity always editable");
    ASSERT_TRUE (toggleAgain.isValid());
    const auto settingsAgain = scenario.picture ("settings-again");
    // Compared where each run drew the toggle, in case the window opens elsewhere.
    EXPECT_EQ (toggleAgain.bounds.getWidth(), toggleAtLargest.bounds.getWidth());
    const auto shownAgain = settingsAgain.getClippedImage (toggleAgain.bounds);
    const auto shownBefore = settingsAtLargest.getClippedImage (toggleAtLargest.bounds);
    EXPECT_TRUE (Scenario::looksTheSame (shownBefore, shownAgain, shownBefore.getBounds()))
        << "the toggle does not show the value it was left at";

    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";
    EXPECT_EQ (scenario.getRun().getExitStatus(), 0);

    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
} // namespace
