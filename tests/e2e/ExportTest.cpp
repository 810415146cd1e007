/*
 * Builds a short sequence in the running program, exports it as an audio mixdown, a MIDI file and
 * stems, and reads the results back from disk. The three exports share one open dialog and the
 * name typed into it, so later steps depend on earlier ones. The order also matters for the file
 * searches: the mixdown is looked for in subfolders too, so that has to happen before the stems
 * are rendered. Controls on the screen pace the steps, while the files' contents and names decide
 * whether an export was right.
 */
#include "Scenario.h"

#include "support/TestHelpers.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
using quarn_e2e::Scenario;

// Takes the lane as 32 equal steps and returns the middle of one in screen coordinates. The width
// stays fractional until the end so that rounding does not add up: in a lane 650 pixels wide a
// step is 20.3125, and step 24 lies 497 pixels from the left edge, where a whole-number width of
// 20 would give 490.
juce::Point<int> stepCentre (const quarn_e2e::Control& lane, int step)
{
    const float stepWidth = (float) lane.bounds.getWidth() / 32.0f;
    return { lane.bounds.getX() + (int) ((float) step * stepWidth + stepWidth / 2.0f), lane.bounds.getCentreY() };
}

// Searches subfolders as well. With no match it returns an empty File, whose existsAsFile() is
// false, so callers can poll it while a render is still running.
juce::File findFile (const juce::File& folder, const juce::String& pattern)
{
    const auto files = folder.findChildFiles (juce::File::findFiles, true, pattern);
    return files.isEmpty() ? juce::File() : files.getFirst();
}
} // namespace

TEST (Standalone, TheSequenceRendersToAWavInTheContentFolder)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";

    // The export writes below the content folder, which lives in the run's own home.
    const auto content = scenario.getContentFolder();
    ASSERT_TRUE (content.createDirectory());

    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();
    const auto firstPad = scenario.waitForControl ("Drum pad 1");
    ASSERT_TRUE (firstPad.isValid());
    scenario.parkPointer();
    const auto emptyKit = scenario.picture ("empty-kit");
    ASSERT_TRUE (scenario.click ("New Kit"));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (emptyKit, firstPad.bounds.reduced (6))) << "New Kit left pad 1 empty";
    EXPECT_TRUE (scenario.waitForStill (firstPad.bounds));

    // A few kick steps.
    auto kick = scenario.openSequencerLane (0);
    ASSERT_TRUE (kick.isValid()) << "the sequencer panel shows no kick row";
    EXPECT_TRUE (scenario.waitForStill (kick.bounds));
    // The point lies 30 pixels left of the lane, outside the steps, so this click opens the
    // channel band and sets no step.
    scenario.getX().click ({ kick.bounds.getX() - 30, kick.bounds.getCentreY() });
    ASSERT_TRUE (scenario.waitForControl ("Back to Sequence").isValid()) << "the channel band did not come";
    // The channel band may have moved or resized the lane, so its bounds are fetched again before
    // step positions are worked out from them.
    kick = scenario.waitForControl ("sequencer-lane-0");
    EXPECT_TRUE (scenario.waitForStill (kick.bounds));
    for (const int step : { 0, 8, 16, 24 })
        scenario.getX().click (stepCentre (kick, step));
    scenario.parkPointer();
    scenario.picture ("four-steps");

    ASSERT_TRUE (scenario.click ("Export"));
    const auto dialog = scenario.waitForControl ("exportDialog");
    ASSERT_TRUE (dialog.isValid()) << "the export dialog did not open";
    ASSERT_TRUE (scenario.click ("exportTabAudio"));
    ASSERT_TRUE (scenario.waitForControl ("exportAudioMixdown").isValid());
    EXPECT_TRUE (scenario.waitForStill (dialog.bounds));
    ASSERT_TRUE (scenario.click ("exportAudioMixdown"));

    // The file is named after the sequence, as typed into the dialog.
    ASSERT_TRUE (scenario.click ("Sequence name"));
    // Selecting the whole text first makes the typed name replace the old one instead of adding to
    // it.
    ASSERT_TRUE (scenario.getX().pressKey ("a", juce::ModifierKeys::ctrlModifier));
    scenario.getX().typeText ("Night Drive");
    scenario.parkPointer();
    quarn_test::writePicture (scenario.picture ("export-audio"), "e2e-export-audio");

    ASSERT_TRUE (scenario.click ("exportRender")) << "no Render button: no channel selected?";
    ASSERT_TRUE (scenario.waitForControl ("exportDrag").isValid()) << "the render did not finish";
    EXPECT_TRUE (scenario.waitForControl ("exportOpen").isValid());
    scenario.parkPointer();
    quarn_test::writePicture (scenario.picture ("export-finished"), "e2e-export-finished");

    const auto exported = content.getChildFile ("Internal/Exported");
    const auto wav = findFile (exported, "*.wav");
    ASSERT_TRUE (wav.existsAsFile()) << "no WAV in " << exported.getFullPathName();
    EXPECT_TRUE (wav.getFileName().startsWith ("Night Drive")) << wav.getFileName();

    juce::WavAudioFormat format;
    // The reader takes over the released stream and deletes it. The true argument has the stream
    // deleted even when no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_GT (reader->lengthInSamples, 0);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    // The magnitude is the highest absolute sample over both channels. At 16 bits the limit is
    // about 33 of 32768 steps, so a few stray low bits do not pass as sound.
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 1.0e-3f) << "the exported file is silent";

    // The same sequence as MIDI: a host names the clip after the track and loops it by its end-of-track.
    ASSERT_TRUE (scenario.click ("exportTabMidi"));
    ASSERT_TRUE (scenario.waitForControl ("exportMidiMixdown").isValid());
    EXPECT_TRUE (scenario.waitForStill (dialog.bounds));
    ASSERT_TRUE (scenario.click ("exportMidiMixdown"));
    ASSERT_TRUE (scenario.click ("exportRender")) << "no Render button on the MIDI tab";
    // Polls for the file itself, since the render runs on after the click.
    ASSERT_TRUE (quarn_e2e::waitFor ([&] { return findFile (exported, "*.mid").existsAsFile(); })) << "no MIDI file written";
    EXPECT_TRUE (scenario.waitForControl ("exportDrag").isValid());

    juce::MidiFile midi;
    {
        // The inner block closes the file once it is parsed; the events live on in the MidiFile.
        juce::FileInputStream in (findFile (exported, "*.mid"));
        ASSERT_TRUE (midi.readFrom (in));
    }
    ASSERT_EQ (midi.getNumTracks(), 1);
    const auto& track = *midi.getTrack (0);
    // Guards the lookup of the last event below, which would have nothing to point to in an empty
    // track.
    ASSERT_GT (track.getNumEvents(), 0);
    juce::String trackName;
    for (const auto* event : track)
        if (event->message.isTrackNameEvent())
            trackName = event->message.getTextFromTextMetaEvent();
    EXPECT_EQ (trackName, "Night Drive");
    const auto& last = track.getEventPointer (track.getNumEvents() - 1)->message;
    EXPECT_TRUE (last.isEndOfTrackMetaEvent());
    // Time stamps are still in ticks here, and the time format is the ticks per beat: 8 beats of
    // 960 ticks make 7680.
    EXPECT_EQ (last.getTimeStamp(), 8.0 * midi.getTimeFormat()) << "an 8-beat sequence must end at beat 8";
    EXPECT_EQ (last.getTimeStamp(), 7680.0) << "at 960 ticks a beat";

    // Stems: the example line under the name promises the file a render writes, folder and all.
    ASSERT_TRUE (scenario.click ("exportTabAudio"));
    ASSERT_TRUE (scenario.waitForControl ("exportAudioStems").isValid());
    EXPECT_TRUE (scenario.waitForStill (dialog.bounds));
    ASSERT_TRUE (scenario.click ("exportAudioStems"));
    scenario.parkPointer();
    ASSERT_TRUE (quarn_e2e::waitFor ([&] { return scenario.findControl ("exportStemsExample").text.isNotEmpty(); }))
        << "the audio tab shows no stems example";
    // Kept from before the render, so that the file is held against what the dialog promised
    // beforehand.
    const auto example = scenario.findControl ("exportStemsExample").text;
    scenario.picture ("export-stems");
    ASSERT_TRUE (scenario.click ("exportRender")) << "no Render button for stems";
    const auto stemsFolder = exported.getChildFile ("Night Drive_Stems");
    // Only the stems folder is searched, so the mixdown cannot match. The pattern picks channel 1
    // whatever its category is.
    ASSERT_TRUE (quarn_e2e::waitFor ([&] { return findFile (stemsFolder, "*_01_*.wav").existsAsFile(); }))
        << "no stem of pad 1 in " << stemsFolder.getFullPathName() << "; the example said " << example;
    EXPECT_TRUE (scenario.waitForControl ("exportDrag").isValid());
    const auto stem = findFile (stemsFolder, "*_01_*.wav");

    // The example shows channel 1 as a snare; this kit's pad 1 may hold another category, which is
    // the one part of the name allowed to differ, and is written as channels store it.
    const auto written = stem.getRelativePathFrom (exported);
    const auto separator = juce::String (juce::File::getSeparatorString());
    // Compares everything before the last separator, that is, the folder part of both paths.
    EXPECT_EQ (example.upToLastOccurrenceOf (separator, false, false), written.upToLastOccurrenceOf (separator, false, false))
        << "the example names another folder: " << example << " against " << written;
    // Name, channel number, category, tempo: "Night Drive_01_" and "_120.wav" around the category.
    const auto parts = [] (const juce::String& fileName)
    {
        // Cuts at the first "_01_" and at the last underscore, so a category with underscores of
        // its own stays whole. "Night Drive_01_snare_120.wav" gives a head of 15 characters and a
        // tail of 8 out of 28, and characters 15 to 20 leave "snare".
        const auto head = fileName.upToFirstOccurrenceOf ("_01_", true, false);
        const auto tail = fileName.fromLastOccurrenceOf ("_", true, false);
        return juce::StringArray { head, tail, fileName.substring (head.length(), fileName.length() - tail.length()) };
    };
    const auto promised = parts (example.fromLastOccurrenceOf (separator, false, false));
    const auto made = parts (stem.getFileName());
    EXPECT_EQ (promised[0], made[0]) << example << " against " << written;
    EXPECT_EQ (promised[1], made[1]) << example << " against " << written;
    // The two categories are not compared with each other. The example's must not be empty,
    // because an empty text would equal its own lower case and pass.
    EXPECT_TRUE (promised[2].isNotEmpty() && promised[2] == promised[2].toLowerCase())
        << "the files carry the category as channels store it, in lower case: " << example;

    ASSERT_TRUE (scenario.click ("exportClose"));
    EXPECT_TRUE (scenario.waitForControlGone ("exportDialog"));
    EXPECT_TRUE (scenario.findProblemsInOutput().isEmpty()) << scenario.findProblemsInOutput().joinIntoString ("\n");
}
