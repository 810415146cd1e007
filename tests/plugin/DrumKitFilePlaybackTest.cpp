/*
 * Saves a kit and a loop whose pads point at generated WAV files, deletes those files, and checks
 * in the rendered audio that the stored copies still play. The levels of the WAV files serve as
 * labels: a pad that received the wrong sample would break the rising order of the peaks. Both
 * tests save, then delete, then load, so what sounds afterwards can't be read from the original
 * paths. The two helpers turn a load that finishes at some later time into one peak value.
 */
#include "ProcessorFixture.h"

#include "model/content/ContentLoading.h"
#include "model/content/DrumKitFile.h"
#include "model/content/LoopFile.h"
#include "model/SequenceClip.h"

#include <gtest/gtest.h>

using namespace processor_fixture;

namespace
{
/** Waits until the pad's note sounds with what the pad holds now; the peak it sounded at. */
float currentPadPeak (HeadlessProcessor& host, int pad)
{
    float peak = 0.0f;
    // The note is sent again in every attempt, because the sample may arrive some blocks after the
    // path was set. When the limit runs out, the last peak is returned as it is, so callers have
    // to check it against 0.01 themselves.
    quarn_test::pumpUntil (
        [&]
        {
            peak = busPeak (host.render ({ { 36 + pad, 0 } }), 0);
            return peak > 0.01f;
        },
        10000);
    host.settle();
    return peak;
}

/** Points the pad at the location and waits until its note sounds; the peak it sounded at. */
float padPeak (HeadlessProcessor& host, int pad, const juce::String& location)
{
    host.pad (pad).samplePath.setValue (location, nullptr);
    return currentPadPeak (host, pad);
}
} // namespace

TEST (DrumKitFilePlayback, ASavedKitPlaysEveryPadAfterItsSourceSamplesAreGone)
{
    HeadlessProcessor host;
    host.prepare();

    const float levels[] = { 0.2f, 0.4f, 0.6f };
    std::vector<juce::File> sources;
    for (int pad = 0; pad < 3; ++pad)
    {
        // The same file name in different folders: each must be stored on its own.
        const auto file = host.folder.getChildFile ("src" + juce::String (pad) + "/hit.wav");
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        sources.push_back (writeLevelWav (file, levels[pad]));
        host.pad (pad).samplePath.setValue (sources.back().getFullPathName(), nullptr);
    }

    juce::File kitFile;
    ASSERT_TRUE (model::saveDrumKitFile (host.kit(), "Levels", host.folder.get(), kitFile).wasOk());
    for (const auto& source : sources)
        ASSERT_TRUE (source.deleteFile());

    std::unique_ptr<model::DrumKit> loaded;
    ASSERT_TRUE (model::readDrumKitFile (kitFile, loaded).wasOk());

    // Louder sources play louder: each pad sounds its own stored sample.
    std::vector<float> peaks;
    for (int pad = 0; pad < 3; ++pad)
    {
        const auto location = loaded->getPad (pad)->samplePath.getValue().toString();
        EXPECT_TRUE (location.startsWith ("PACK|")) << location;
        // The loaded kit isn't put into the host. Just its location string goes to the host's pad,
        // which has to find the audio behind the PACK| reference.
        peaks.push_back (padPeak (host, pad, location));
        EXPECT_GT (peaks.back(), 0.01f) << pad;
    }

    ASSERT_EQ (peaks.size(), 3u);
    // The peaks are compared with each other and not with 0.2, 0.4 and 0.6, so a gain common to
    // the pads doesn't matter. Had the three hit.wav files been stored as one, the peaks would be
    // equal and these checks would fail.
    EXPECT_LT (peaks[0], peaks[1]);
    EXPECT_LT (peaks[1], peaks[2]);
}

TEST (DrumKitFilePlayback, ALoadedLoopPlaysItsOwnSamplesAndBringsItsSequence)
{
    HeadlessProcessor host;
    host.prepare();

    const float levels[] = { 0.3f, 0.7f };
    ASSERT_TRUE (host.folder.getChildFile ("src").createDirectory().wasOk());
    std::vector<juce::File> sources;
    for (int pad = 0; pad < 2; ++pad)
    {
        sources.push_back (writeLevelWav (host.folder.getChildFile ("src/hit" + juce::String (pad) + ".wav"), levels[pad]));
        host.pad (pad).samplePath.setValue (sources.back().getFullPathName(), nullptr);
    }

    auto* clip = host.clipPlayer().getChildOfType<model::SequenceClip>();
    ASSERT_NE (clip, nullptr);
    clip->name.setValue ("Groove", nullptr);

    juce::File loopFile;
    ASSERT_TRUE (model::saveLoopFile ("Groove", model::makeLoopMetadata ("me"), host.kit(), *clip, host.folder.get(), loopFile).wasOk());
    for (const auto& source : sources)
        ASSERT_TRUE (source.deleteFile());

    // Another kit in between, then the loop brings its own back.
    host.pad (0).samplePath.setValue ({}, nullptr);
    host.pad (1).samplePath.setValue ({}, nullptr);
    host.settle();
    ASSERT_TRUE (model::loadLoopFile (loopFile, host.application(), nullptr).wasOk());

    const auto quiet = currentPadPeak (host, 0);
    const auto loud = currentPadPeak (host, 1);
    EXPECT_GT (quiet, 0.01f);
    EXPECT_LT (quiet, loud);
    // The location has to name the loop file itself, which shows that pad 0 was cleared and then
    // set again by the load.
    EXPECT_TRUE (host.pad (0).samplePath.getValue().toString().startsWith ("PACK|" + loopFile.getFullPathName()));
    const auto clips = host.clipPlayer().getChildrenOfType<model::SequenceClip>();
    // One clip and not two: the loaded clip replaces the one the project had.
    ASSERT_EQ (clips.size(), 1u);
    EXPECT_EQ (clips[0]->name.getValue().toString(), "Groove");
}
