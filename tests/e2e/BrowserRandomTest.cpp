/*
 * Drives the running program through its window and checks that the Random Loop button loads a
 * loop's kit and its sequence together, and that one undo takes both back. Each test writes a loop
 * file into the content folder before the program starts, so that the first start finds it.
 * Pictures of the screen tell when the pads have changed and come to rest. What was really loaded
 * is judged from the plug-in state in the settings file, so a test has to quit the program before
 * it reads that state.
 */
#include "Scenario.h"

#include "model/content/LoopFile.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"

#include <gtest/gtest.h>

namespace
{
using quarn_e2e::Scenario;

/** A loop file of a real Hydrogen kit and a kick on every beat of pad 1 (at the pad's own pitch). */
void writeRealLoop (const juce::File& folder, const juce::String& name)
{
    // The search order of a folder is not fixed, so sorting makes the same files land on the same
    // pads in each run.
    auto files = juce::File ("/usr/share/hydrogen/data/drumkits/GMRockKit").findChildFiles (juce::File::findFiles, false, "*.wav");
    files.sort();
    model::DrumKit kit;
    // The tests later count four sample paths, so the folder has to hold at least four WAV files;
    // with fewer, the kit is simply smaller.
    for (int i = 0; i < 4 && i < files.size(); ++i)
    {
        auto sample = std::make_unique<model::Sample>();
        sample->samplePath.setValue (files[i].getFullPathName(), nullptr);
        kit.addChildGroup (std::move (sample), nullptr);
    }

    model::SequenceClip clip;
    clip.name.setValue (name, nullptr);
    for (int i = 0; i < 16; ++i)
    {
        auto* channel = clip.addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
        channel->target.setValue (i, nullptr);
    }
    auto* first = clip.getChildOfType<model::SequenceChannel>();
    // Notes start at 0, 960, 1920 and 2880 and last 200 ticks each, so the last one ends at 3080.
    for (int beat = 0; beat < 4; ++beat)
        first->addNote (0, beat * 960, beat * 960 + 200, 1.0f, nullptr);

    folder.createDirectory();
    juce::File written;
    // A failed ASSERT in a helper returns only from the helper. The test is marked as failed, but
    // the caller carries on.
    ASSERT_TRUE (model::saveLoopFile (name, model::makeLoopMetadata ("me"), kit, clip, folder, written).wasOk());
}

/** The pad sample paths and clip names of the plug-in state the standalone saved at its last quit. */
juce::StringArray readSavedState (const juce::File& wrapperSettings)
{
    juce::PropertiesFile::Options options;
    const juce::PropertiesFile settings (wrapperSettings, options);
    juce::MemoryBlock state;
    // A missing or undecodable state gives an empty list, not an error.
    if (! state.fromBase64Encoding (settings.getValue ("filterState")))
        return {};

    juce::StringArray found;
    // The lambda calls itself, which needs a named type: an auto variable could not be used inside
    // its own initialiser. It fills the local list by reference, so it must not outlive this call.
    std::function<void (const juce::ValueTree&)> collect = [&] (const juce::ValueTree& node)
    {
        // Samples without a path are left out, so empty pads do not add to the counts.
        if (node.hasType ("Sample") && node["sample_path"].toString().isNotEmpty())
            found.add (node["sample_path"].toString());
        // The prefix keeps clip names apart from file paths in the one list. A clip called Alpha
        // becomes "clip Alpha", which the tests look up as a whole entry.
        if (node.hasType ("SequenceClip"))
            found.add ("clip " + node["name"].toString());
        for (const auto& child : node)
            collect (child);
    };
    collect (juce::ValueTree::readFromData (state.getData(), state.getSize()));
    return found;
}

// Counts entries, not occurrences: a path that has the text twice still adds one. The match is
// case-sensitive and may lie anywhere in the entry.
int countContaining (const juce::StringArray& items, const juce::String& text)
{
    int count = 0;
    for (const auto& item : items)
        count += item.contains (text) ? 1 : 0;
    return count;
}
} // namespace

TEST (Standalone, AFirstStartReadsItsContentAndTheRandomLoopButtonLoadsKitAndSequence)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";

    // A fresh home whose default content folder already holds one loop: the first start must
    // read it without anyone pressing refresh.
    writeRealLoop (scenario.getContentFolder().getChildFile ("User/Loops"), "Alpha");

    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();
    ASSERT_TRUE (scenario.click ("Browser"));
    ASSERT_TRUE (scenario.waitForControl ("Random Loop").isValid());
    // The content folder's rows appear once the first start has read it.
    ASSERT_TRUE (scenario.waitForControl ("User").isValid()) << "the browser never read the content folder";
    const auto pad = scenario.waitForControl ("Drum pad 1");
    ASSERT_TRUE (pad.isValid());
    scenario.parkPointer();
    // The picture before the click is what the later wait compares against, so it must be taken
    // while the pads are still untouched.
    const auto before = scenario.picture ("random-section");

    ASSERT_TRUE (scenario.click ("Random Loop"));
    scenario.parkPointer();
    // Taking 6 pixels off each side leaves the pad's border out of the comparison, so only a
    // change inside the pad counts.
    EXPECT_TRUE (scenario.waitForChange (before, pad.bounds.reduced (6))) << "the loop's kit never showed on the pads";
    EXPECT_TRUE (scenario.waitForStill (pad.bounds));
    scenario.picture ("random-loop");

    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";
    const auto saved = readSavedState (scenario.getRun().getWrapperSettingsFile());
    // The four samples were written with the paths of the WAV files. Finding the loop file's name
    // in all four paths shows that the pads now take them from the loop.
    EXPECT_EQ (countContaining (saved, "Alpha.flx"), 4) << "the loop's kit is on the pads\n" << saved.joinIntoString ("\n");
    EXPECT_TRUE (saved.contains ("clip Alpha")) << "the loop's sequence is in the sequencer\n" << saved.joinIntoString ("\n");
}

TEST (Standalone, ARandomLoopPlaysFromThePadsAndOneUndoPutsKitAndSequenceBack)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    writeRealLoop (scenario.getContentFolder().getChildFile ("User/Loops"), "Alpha");

    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();
    ASSERT_TRUE (scenario.click ("Browser"));
    ASSERT_TRUE (scenario.waitForControl ("Random Loop").isValid());
    ASSERT_TRUE (scenario.waitForControl ("User").isValid()) << "the browser never read the content folder";
    const auto pad = scenario.waitForControl ("Drum pad 1");
    ASSERT_TRUE (pad.isValid());
    scenario.parkPointer();
    const auto before = scenario.picture ("random-section");

    ASSERT_TRUE (scenario.click ("Random Loop"));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (before, pad.bounds.reduced (6))) << "the loop's kit never showed on the pads";
    EXPECT_TRUE (scenario.waitForStill (pad.bounds));
    scenario.picture ("random-loop");

    const auto lane = scenario.openSequencerLane (0);
    ASSERT_TRUE (lane.isValid()) << "the sequencer did not open";
    // The same button starts and stops, so the second click below is needed to have playback
    // stopped before the undo is compared.
    ASSERT_TRUE (scenario.click ("Play/Stop the Sequencer"));
    EXPECT_TRUE (scenario.waitForSound()) << "the loop's pads did not sound";
    scenario.picture ("random-loop-playing");
    ASSERT_TRUE (scenario.click ("Play/Stop the Sequencer"));

    // One step took both kit and sequence: one undo gives both back. The open sequencer may
    // have moved the pad.
    scenario.parkPointer();
    const auto padBeside = scenario.waitForControl ("Drum pad 1");
    ASSERT_TRUE (padBeside.isValid());
    EXPECT_TRUE (scenario.waitForStill (padBeside.bounds));
    // A new baseline showing the loop's kit: the picture from before the load would look much like
    // the undone state and could not show the undo.
    const auto loaded = scenario.picture ("random-loop-stopped");
    ASSERT_TRUE (scenario.getX().pressKey ("z", juce::ModifierKeys::ctrlModifier));
    // The picture only proves that the pad changed. That the loop is really gone is checked in the
    // saved state below.
    EXPECT_TRUE (scenario.waitForChange (loaded, padBeside.bounds.reduced (6))) << "the undo left the loop's kit on the pads";
    EXPECT_TRUE (scenario.waitForStill (padBeside.bounds));
    scenario.picture ("random-loop-undone");

    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";
    const auto saved = readSavedState (scenario.getRun().getWrapperSettingsFile());
    EXPECT_EQ (countContaining (saved, "Alpha.flx"), 0) << "the loop's kit is still on the pads\n" << saved.joinIntoString ("\n");
    EXPECT_FALSE (saved.contains ("clip Alpha")) << "the loop's sequence is still in the sequencer\n" << saved.joinIntoString ("\n");
}
