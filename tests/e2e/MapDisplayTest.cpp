#include "Scenario.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using quarn_e2e::Scenario;

/** Parts of the map display that other controls cover: the options bar and the zoom slider sit
    over its right side. */
constexpr int coveredRightWidth = 260;
constexpr int coveredTopHeight = 175;

/** The band at the bottom of a pad where it writes its category's name on hover. */
constexpr int padLabelHeight = 26;

/** A screen point on a drawn sample of the map: a clearly coloured pixel, unlike the near-black
    background, the grey filtered dots and the white labels. Points other than "avoid" only. */
juce::Point<int> findSampleOnScreen (const juce::Image& screen, juce::Rectangle<int> display, juce::Point<int> avoid = { -100, -100 })
{
    const auto area = display.withTrimmedRight (coveredRightWidth).withTrimmedTop (coveredTopHeight).reduced (20);
    for (int y = area.getCentreY(), step = 0; step < area.getHeight(); ++step, y += (step % 2 == 0 ? step : -step))
        for (int x = area.getX(); x < area.getRight(); x += 3)
        {
            if (! area.contains (x, y) || avoid.getDistanceFrom ({ x, y }) < 60)
                continue;
            const auto c = screen.getPixelAt (x, y);
            if (c.getSaturation() > 0.45f && c.getBrightness() > 0.4f)
                return { x, y };
        }
    return { -1, -1 };
}

/** A screen point of the map with no sample or label within reach: a press there pans. */
juce::Point<int> findEmptyOnScreen (const juce::Image& screen, juce::Rectangle<int> display)
{
    constexpr int reach = 30;
    const auto area = display.withTrimmedRight (coveredRightWidth).withTrimmedTop (coveredTopHeight).reduced (reach + 60);
    const auto isEmpty = [&] (int cx, int cy)
    {
        for (int y = cy - reach; y <= cy + reach; y += 2)
            for (int x = cx - reach; x <= cx + reach; x += 2)
                if (const auto c = screen.getPixelAt (x, y); c.getSaturation() > 0.3f || c.getBrightness() > 0.3f)
                    return false;
        return true;
    };
    for (int y = area.getY(); y < area.getBottom(); y += 17)
        for (int x = area.getX(); x < area.getRight(); x += 17)
            if (isEmpty (x, y))
                return { x, y };
    return { -1, -1 };
}

TEST (Standalone, ClickingASampleOnTheMapPlaysItAndARightClickPutsItOnTheSelectedPad)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.getAudio().isReady()) << "the sound capture pipe could not be made";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    const auto display = scenario.waitForControl ("Map Display");
    ASSERT_TRUE (display.isValid());
    EXPECT_TRUE (scenario.waitForStill (display.bounds));
    const auto before = scenario.picture ("map-open");
    quarn_test::writePicture (before, "e2e-map-open");

    const auto sample = findSampleOnScreen (before, display.bounds);
    ASSERT_NE (sample.x, -1) << "no sample drawn on the map";

    scenario.getAudio().takePeak();
    scenario.getX().movePointer (sample);
    scenario.getX().click (sample);
    EXPECT_TRUE (scenario.waitForSound()) << "the clicked sample did not play";
    quarn_test::writePicture (scenario.picture ("sample-clicked"), "e2e-map-sample-clicked");

    // Hot-swapping needs the kit's pads on screen.
    const auto pad = scenario.waitForControl ("Drum pad 3");
    ASSERT_TRUE (pad.isValid()) << "the kit shows no pad 3 to select";

    ASSERT_TRUE (scenario.click ("Drum pad 3"));
    const auto other = findSampleOnScreen (scenario.picture ("pad-selected"), display.bounds, sample);
    ASSERT_NE (other.x, -1);
    scenario.getAudio().takePeak();
    scenario.getX().movePointer (other);
    scenario.getX().rightClick (other);
    EXPECT_TRUE (scenario.waitForSound()) << "the hot-swapped pad did not play";
    const auto after = scenario.picture ("hot-swapped");
    const auto padColour = after.getPixelAt (pad.bounds.getCentreX(), pad.bounds.getCentreY());
    EXPECT_NEAR (padColour.getHue(), after.getPixelAt (other.x, other.y).getHue(), 0.08f)
        << "the pad did not take the sample's colour";

    // A sample dragged from the map onto pad 4 fills it: its picture changes and a click plays it.
    const auto target = scenario.waitForControl ("Drum pad 4");
    ASSERT_TRUE (target.isValid());
    scenario.parkPointer();
    const auto beforeDrop = scenario.picture ("before-drop");
    const auto dragged = findSampleOnScreen (beforeDrop, display.bounds, other);
    ASSERT_NE (dragged.x, -1);
    // The pad shows its category's name while the pointer is over it: the empty pad's first.
    const auto padCentre = target.bounds.getCentre();
    const auto labelStrip = target.bounds.withTrimmedTop (target.bounds.getHeight() - padLabelHeight).reduced (8, 4);
    scenario.getX().movePointer (padCentre);
    EXPECT_TRUE (scenario.waitForStill (target.bounds));
    const auto hoveredEmpty = scenario.picture ("pad-4-hovered-empty");
    quarn_test::writePicture (hoveredEmpty.getClippedImage (target.bounds.expanded (40)), "e2e-map-pad-4-hovered-empty");
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForStill (target.bounds));

    scenario.getX().drag (dragged, padCentre, 10, 30);
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (beforeDrop, target.bounds.reduced (6))) << "pad 4 did not take the dropped sample";
    EXPECT_TRUE (scenario.waitForStill (target.bounds));
    const auto dropped = scenario.picture ("dropped-on-pad-4");
    EXPECT_NEAR (dropped.getPixelAt (padCentre.x, padCentre.y).getHue(), beforeDrop.getPixelAt (dragged.x, dragged.y).getHue(), 0.08f)
        << "pad 4 did not take the dropped sample's colour";
    scenario.getX().movePointer (padCentre);
    EXPECT_TRUE (scenario.waitForStill (target.bounds));
    const auto hoveredDropped = scenario.picture ("pad-4-hovered");
    quarn_test::writePicture (hoveredDropped.getClippedImage (target.bounds.expanded (40)), "e2e-map-pad-4-hovered-dropped");
    EXPECT_FALSE (Scenario::looksTheSame (hoveredEmpty, hoveredDropped, labelStrip)) << "pad 4's hover label did not follow its sample";
    scenario.getAudio().takePeak();
    ASSERT_TRUE (scenario.click ("Drum pad 4"));
    EXPECT_TRUE (scenario.waitForSound()) << "pad 4 did not play the dropped sample";

    // A sample dragged out of the window, from the map and from pad 4, goes to other programs as
    // its file. Xvfb has no program to take it: the drag ends there, and the window works on.
    const juce::Point<int> outside (4, 4);
    ASSERT_FALSE (scenario.getWindowBounds().contains (outside));
    const auto beforeOut = scenario.picture ("before-drag-out");
    const auto leaving = findSampleOnScreen (beforeOut, display.bounds, other);
    ASSERT_NE (leaving.x, -1);
    scenario.getX().drag (leaving, outside, 20, 40);
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForStill (display.bounds));
    ASSERT_TRUE (scenario.getRun().isRunning()) << "a map sample dragged out of the window ended the program";
    scenario.getX().drag (target.bounds.getCentre(), outside, 20, 40);
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForStill (target.bounds));
    ASSERT_TRUE (scenario.getRun().isRunning()) << "a pad dragged out of the window ended the program";
    quarn_test::writePicture (scenario.picture ("after-drag-out"), "e2e-map-after-drag-out");

    scenario.getAudio().takePeak();
    ASSERT_TRUE (scenario.click ("Drum pad 4"));
    EXPECT_TRUE (scenario.waitForSound()) << "pad 4 did not play after the drags out of the window";

    // One undo takes the dropped sample off pad 4: it shows the empty pad's colour and label again.
    scenario.parkPointer();
    ASSERT_TRUE (scenario.getX().pressKey ("z", juce::ModifierKeys::ctrlModifier));
    scenario.getX().movePointer (padCentre);
    EXPECT_TRUE (quarn_e2e::waitFor ([&] { return Scenario::looksTheSame (hoveredEmpty, scenario.picture ("drop-undone"), labelStrip); }))
        << "undo did not give pad 4 its empty label back";
    const auto undone = scenario.picture ("drop-undone-still");
    quarn_test::writePicture (undone.getClippedImage (target.bounds.expanded (40)), "e2e-map-pad-4-drop-undone");
    EXPECT_GT (std::abs (undone.getPixelAt (padCentre.x, padCentre.y).getHue() - hoveredDropped.getPixelAt (padCentre.x, padCentre.y).getHue())
                   + std::abs (undone.getPixelAt (padCentre.x, padCentre.y).getBrightness()
                               - hoveredDropped.getPixelAt (padCentre.x, padCentre.y).getBrightness()),
               0.05f)
        << "pad 4 kept the dropped sample's colour after undo";
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
TEST (Standalone, TheMapPansAndZoomsInEarthAndInGalaxy)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    const auto display = scenario.waitForControl ("Map Display");
    ASSERT_TRUE (display.isValid());
    const auto shown = display.bounds.withTrimmedRight (coveredRightWidth).withTrimmedTop (coveredTopHeight);

    for (const auto* mode : { "Earth", "Galaxy" })
    {
        ASSERT_TRUE (scenario.click (mode)) << mode;
        scenario.parkPointer();
        EXPECT_TRUE (scenario.waitForStill (display.bounds)) << mode;
        const auto before = scenario.picture (juce::String (mode) + "-before-zoom");

        // The wheel zooms about the pointer, then a drag from an empty place pans.
        scenario.getX().scroll (shown.getCentre(), 3);
        EXPECT_TRUE (scenario.waitForChange (before, shown)) << mode << ": the wheel did not zoom the map";
        EXPECT_TRUE (scenario.waitForStill (display.bounds)) << mode;
        const auto zoomed = scenario.picture (juce::String (mode) + "-zoomed");
        quarn_test::writePicture (zoomed, juce::String ("e2e-map-") + mode + "-zoomed");

        const auto from = findEmptyOnScreen (zoomed, display.bounds);
        ASSERT_NE (from.x, -1) << mode << ": no empty place to pan from";
        scenario.getX().drag (from, from + juce::Point<int> (-120, 70), 12, 30);
        scenario.parkPointer();
        EXPECT_TRUE (scenario.waitForChange (zoomed, shown)) << mode << ": the drag did not pan the map";
        EXPECT_TRUE (scenario.waitForStill (display.bounds)) << mode;
        quarn_test::writePicture (scenario.picture (juce::String (mode) + "-panned"), juce::String ("e2e-map-") + mode + "-panned");
        ASSERT_TRUE (scenario.getRun().isRunning()) << mode << ": the program ended while the map moved";
    }

    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}

// A sample index is a place in the map it came from. A pad holding index N of another map was
// taken for one that holds point N of the open map: a click on that point, or a right-click
// hot-swapping it, replayed the other map's sound and loaded nothing. The first run puts point
// N on the Map Select pad and on pad 3; the state is then given another map's sample at index N
// on both, as a kit from another map leaves them; in the second run the same clicks must load
// the open map's point N on both.
TEST (Standalone, APointOfTheOpenMapLoadsOverTheSameIndexOfAnotherMap)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();

    const auto display = scenario.waitForControl ("Map Display");
    ASSERT_TRUE (display.isValid());
    EXPECT_TRUE (scenario.waitForStill (display.bounds));
    if (! scenario.findControl ("Drum pad 3").isValid())
        GTEST_SKIP() << "the kit shows no pads to select yet";
    const auto sample = findSampleOnScreen (scenario.picture ("map-open"), display.bounds);
    ASSERT_NE (sample.x, -1) << "no sample drawn on the map";

    const auto putOnBothPads = [&] (const juce::String& step)
    {
        scenario.getX().movePointer (sample);
        scenario.getX().click (sample);
        ASSERT_TRUE (scenario.click ("Drum pad 3"));
        scenario.getX().movePointer (sample);
        scenario.getX().rightClick (sample);
        scenario.parkPointer();
        EXPECT_TRUE (scenario.waitForStill (scenario.findControl ("Drum pad 3").bounds));
        scenario.picture (step);
    };
    putOnBothPads ("first-clicks");
    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";

    const auto settings = scenario.getRun().getWrapperSettingsFile();
    auto state = quarn_e2e::readSavedPluginState (settings);
    auto samples = quarn_e2e::findKitSamples (state);
    ASSERT_EQ (samples.size(), size_t (65));
    const auto audition = samples[64], pad = samples[2];
    const auto library = audition["library_uuid"].toString();
    const auto index = static_cast<int> (audition["sample_index"]);
    const auto path = audition["sample_path"].toString();
    ASSERT_TRUE (library.isNotEmpty() && index >= 0 && path.isNotEmpty()) << "the click put nothing on the Map Select pad";
    ASSERT_EQ (pad["sample_path"].toString(), path) << "the right-click put another sample on pad 3";

    const auto otherSound = juce::File ("/usr/share/hydrogen/data/drumkits/GMRockKit").findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_FALSE (otherSound.isEmpty()) << "the setup script installs hydrogen-data";
    for (auto held : { audition, pad })
    {
        held.setProperty ("library_uuid", "fedcba9876543210fedcba9876543210", nullptr);
        held.setProperty ("sample_path", otherSound[0].getFullPathName(), nullptr);
    }
    ASSERT_TRUE (quarn_e2e::writeSavedPluginState (settings, state));

    ASSERT_TRUE (scenario.startProgram()) << scenario.getRun().getOutput();
    ASSERT_TRUE (scenario.waitForControl ("Map Display").isValid());
    EXPECT_TRUE (scenario.waitForStill (display.bounds));
    ASSERT_TRUE (scenario.waitForControl ("Drum pad 3").isValid());
    putOnBothPads ("second-clicks");
    quarn_test::writePicture (scenario.picture ("second-clicks-done"), "e2e-map-index-of-another-map-loaded");
    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";

    samples = quarn_e2e::findKitSamples (quarn_e2e::readSavedPluginState (settings));
    ASSERT_EQ (samples.size(), size_t (65));
    for (const auto& [name, held] : { std::pair { "the Map Select pad", samples[64] }, std::pair { "pad 3", samples[2] } })
    {
        EXPECT_EQ (static_cast<int> (held["sample_index"]), index) << name << ": the same place showed another sample";
        EXPECT_EQ (held["library_uuid"].toString(), library) << name << " kept the other map's sample";
        EXPECT_EQ (held["sample_path"].toString(), path) << name << " kept the other map's sound";
    }
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}

} // namespace
