// Every way a sample reaches a pad, checked by what the pad holds afterwards.
#include "model/map/MapFixtures.h"

#include "data/DataID.h"
#include "data/UndoManager.h"
#include "model/analysis/LibraryData.h"
#include "model/DrumCategory.h"
#include "model/DrumKit.h"
#include "model/PadAssignment.h"
#include "model/Sample.h"
#include "support/TestHelpers.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace pad_assignment_test
{
using model::PadAssignment;

// Puts samples onto pads from maps, files, the browser and other pads, and compares the fields the
// pad holds afterwards. Apart from the check of path prefixes, the tests build a Pads fixture,
// whose first pad starts with known values, run an operation on it and read the result back. A
// table pairs operations with the expected fields; the tests after it look at play states, locked
// controls, auditioning, failed analysis and undo. For undo, the kit must have its IDs registered
// and its undo manager set before the operation runs.
constexpr const char* oldPath = "/old/tom.wav";
constexpr const char* otherPath = "/other/snare.wav";

/** A kit of two pads, both holding a sample with its own sound and play states, and an open
    local and an open cloud map to take samples from. */
struct Pads
{
    // Pad 0 is the usual target. It differs from pad 1 in path, category, features and gain (0.3
    // against 0.6), so a field that was not carried over, or was wrongly kept, shows up in the
    // comparison.
    Pads()
    {
        for (int i = 0; i < 2; ++i)
            kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);

        fill (pad(), oldPath, "tom", { 9.0, 9.0 }, 0.3);
        // Mute and solo are set on pad 0 alone. That tells a copy from a swap: after a copy pad 0
        // is still muted, after a swap it is not.
        pad().mute.setValue (true, nullptr);
        pad().soloState.setValue (1, nullptr);
        pad().pitch.setValue (0.8, nullptr);
        fill (other(), otherPath, "snare", { 0.5, 0.25 }, 0.6);

        auto data = quarn_test::makeLibraryData (2);
        // Turns the second folder into a cloud folder, which makes sample 1 the cloud sample the
        // table uses. These edits have to come before the data is moved into the map below.
        data->pathEntries[1] = { analysis::LibraryData::cloudFolder, "https://cloud.example|maps/one" };
        data->records[1].file_name = "snare_2|wav";
        data->setMapFile (folder.getChildFile ("Cloud.qnmap2"));
        cloudMap = quarn_test::makeOpenMap (std::move (data));
    }

    // Gives the pad the "EXTERNAL" library and index 1000000 that the table also expects for files
    // and browser samples, so a switch to a map's own library and index is visible. The features
    // are a plain vector and are assigned directly, not through setValue.
    static void fill (model::Sample& s, const juce::String& path, const juce::String& category, std::vector<double> features, double gain)
    {
        s.libraryUuid.setValue ("EXTERNAL", nullptr);
        s.sampleIndex.setValue (1000000, nullptr);
        s.samplePath.setValue (path, nullptr);
        s.sampleColour.setValue ("ff3366cc", nullptr);
        s.sampleCategory.setValue (category, nullptr);
        s.gain.setValue (gain, nullptr);
        s.featureVector = std::move (features);
    }

    model::Sample& pad() { return *kit.getChildOfTypeAt<model::Sample> (0); }
    model::Sample& other() { return *kit.getChildOfTypeAt<model::Sample> (1); }

    // The pad stores its colour as hex text such as ff3366cc, so the map's numeric colour is
    // brought into that form before the two are compared.
    juce::String mapColour (const model::Map& map, int index) const
    {
        return juce::String::toHexString ((juce::int64) map.getPointColour (index));
    }

    // Asks the library data for the path instead of spelling it out, so the case checks that the
    // pad received the very string the library gives for that sample. The index must exist in the
    // cloud map, as the sample pointer is dereferenced.
    juce::String cloudPath (int index) const
    {
        return cloudMap->getLibraryElement()->getLibraryData()->getSampleFilePath (*cloudMap->getLibrarySample (index));
    }

    quarn_test::TemporaryFolder folder;
    model::DrumKit kit;
    // Twenty samples, so that the indices 1, 3 and 7 used below exist.
    std::unique_ptr<model::Map> map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (20));
    std::unique_ptr<model::Map> cloudMap;
};

// A finished analysis made by hand. assignFile accepts a record with state 2 and refuses one with
// state 3, and with a record supplied the file itself, such as /drops/hit.wav, need not exist.
analysis::LibrarySample analysedKick()
{
    analysis::LibrarySample record;
    record.category = "kick";
    record.analysis_state = 2;
    record.dna = { 0.1, 0.2 };
    return record;
}

// The table fills this by position: the four strings, index, quality, features, gain, muted. A
// field inserted in the middle would shift the values in the rows.
struct Held
{
    juce::String path, colour, category, library;
    int index = 0;
    int quality = 0;
    std::vector<double> features;
    double gain = 0.0;
    bool muted = false;
};

struct Case
{
    const char* name;
    std::function<void (Pads&)> put;
    // Called after put on the same fixture, so a row can ask that fixture's maps for the colour
    // and library it expects.
    std::function<Held (Pads&)> expected;
};

// Read from a fresh Sample, so the expectation follows the model's default and not a copied
// number.
double defaultGain()
{
    return (double) model::Sample().gain.getValue();
}

// The numbers trace back to the fixture: gain 0.3 is pad 0's own, kept, and 0.6 is pad 1's,
// carried over. Empty features mean that the old 9.0, 9.0 must be gone. Muted is true wherever pad
// 0 keeps its play states and false just for the swap, which brings in pad 1's.
const Case cases[] = {
    { "a map sample keeps the pad's gain and leaves its features in the map",
      [] (Pads& p) { p.map->assignSampleToDrum (p.pad(), *p.map->getLibrarySample (7), 7, nullptr); },
      [] (Pads& p) { return Held { "/samples/Folder0/Sub/cymbal_ride_7.wav", p.mapColour (*p.map, 7), "cymbal_ride",
                                   p.map->library.getValue().toString(), 7, 0, {}, 0.3, true }; } },
    { "a cloud map sample plays its preview",
      [] (Pads& p) { p.cloudMap->assignSampleToDrum (p.pad(), *p.cloudMap->getLibrarySample (1), 1, nullptr); },
      [] (Pads& p) { return Held { p.cloudPath (1), p.mapColour (*p.cloudMap, 1), "snare",
                                   p.cloudMap->library.getValue().toString(), 1, 1, {}, 0.3, true }; } },
    { "a map sample dropped with auto gain takes its category's gain",
      [] (Pads& p)
      {
          // Calls PadAssignment directly to choose the gain option. Through assignSampleToDrum, as
          // in the first row, the pad would keep its 0.3.
          PadAssignment::assign (p.pad(), PadAssignment::fromMap (*p.map, *p.map->getLibrarySample (1), 1),
                                 { PadAssignment::Gain::categoryDefault, false });
      },
      [] (Pads& p) { return Held { "/samples/Folder1/Sub/snare_1.wav", p.mapColour (*p.map, 1), "snare",
                                   p.map->library.getValue().toString(), 1, 0, {},
                                   (double) model::getCategoryDefaultGain ("snare"), true }; } },
    { "an analysed file keeps its features",
      [] (Pads& p) { EXPECT_EQ (PadAssignment::assignFile ("/drops/hit.wav", p.pad(), true, analysedKick()), ""); },
      [] (Pads&) { return Held { "/drops/hit.wav", "ff65b5d2", "kick", "EXTERNAL", 1000000, 0, { 0.1, 0.2 },
                                 (double) model::getCategoryDefaultGain ("kick"), true }; } },
    { "a browser sample forgets the old sample's features",
      [] (Pads& p) { PadAssignment::assign (p.pad(), PadAssignment::fromBrowser ("/browser/clap.wav", "clap", "ff112233"), {}); },
      [] (Pads&) { return Held { "/browser/clap.wav", "ff112233", "clap", "EXTERNAL", 1000000, 0, {}, defaultGain(), true }; } },
    { "a cloud browser sample plays its preview",
      [] (Pads& p)
      {
          // The same call as in the row before; the URL prefix alone turns the expected quality
          // from 0 to 1.
          PadAssignment::assign (p.pad(), PadAssignment::fromBrowser ("URL|https://x|/tmp/c|clap|wav,ogg", "clap", "ff112233"), {});
      },
      [] (Pads&) { return Held { "URL|https://x|/tmp/c|clap|wav,ogg", "ff112233", "clap", "EXTERNAL", 1000000, 1, {}, defaultGain(), true }; } },
    { "a copy carries the other pad's sample and sound, not its play states",
      [] (Pads& p) { PadAssignment::copyPad (p.other(), p.pad()); },
      [] (Pads&) { return Held { otherPath, "ff3366cc", "snare", "EXTERNAL", 1000000, 0, { 0.5, 0.25 }, 0.6, true }; } },
    { "a swap carries everything",
      [] (Pads& p) { PadAssignment::swapPads (p.pad(), p.other()); },
      [] (Pads&) { return Held { otherPath, "ff3366cc", "snare", "EXTERNAL", 1000000, 0, { 0.5, 0.25 }, 0.6, false }; } },
};
} // namespace pad_assignment_test

TEST (PadAssignment, EachWayOntoAPadWritesTheSampleFieldsTogether)
{
    using namespace pad_assignment_test;

    for (const auto& c : cases)
    {
        // Each case gets its own fixture, because a swap writes to both pads and its values would
        // leak into the next case.
        Pads p;
        c.put (p);
        const auto expected = c.expected (p);
        auto& pad = p.pad();

        EXPECT_EQ (pad.samplePath.getValue().toString(), expected.path) << c.name;
        EXPECT_EQ (pad.sampleColour.getValue().toString(), expected.colour) << c.name;
        EXPECT_EQ (pad.sampleCategory.getValue().toString(), expected.category) << c.name;
        EXPECT_EQ (pad.libraryUuid.getValue().toString(), expected.library) << c.name;
        EXPECT_EQ ((int) pad.sampleIndex.getValue(), expected.index) << c.name;
        EXPECT_EQ ((int) pad.quality.getValue(), expected.quality) << c.name;
        EXPECT_EQ (pad.featureVector, expected.features) << c.name;
        EXPECT_NEAR ((double) pad.gain.getValue(), expected.gain, 1.0e-6) << c.name;
        EXPECT_EQ ((bool) pad.mute.getValue(), expected.muted) << c.name;
        // An audition switches this flag on during the assignment, so it has to be off again by
        // the time the call returns.
        EXPECT_FALSE ((bool) pad.playSelectedSoundOnChange.getValue()) << c.name;
    }
}

TEST (PadAssignment, ACopyKeepsTheTargetsPlayStatesAndASwapMovesThemAlong)
{
    using namespace pad_assignment_test;

    Pads copied;
    PadAssignment::copyPad (copied.other(), copied.pad());
    // The source pad never had its solo state set, so the 1 can only be the target's own.
    EXPECT_EQ ((int) copied.pad().soloState.getValue(), 1);
    EXPECT_EQ (copied.other().samplePath.getValue().toString(), otherPath);

    Pads swapped;
    PadAssignment::swapPads (swapped.pad(), swapped.other());
    EXPECT_EQ (swapped.other().samplePath.getValue().toString(), oldPath);
    EXPECT_EQ (swapped.other().featureVector, (std::vector<double> { 9.0, 9.0 }));
    EXPECT_TRUE ((bool) swapped.other().mute.getValue());
    EXPECT_EQ ((int) swapped.other().soloState.getValue(), 1);
    EXPECT_DOUBLE_EQ ((double) swapped.other().pitch.getValue(), 0.8);
}

TEST (PadAssignment, APadThatLocksItsControlsKeepsItsSoundOnEveryAssignment)
{
    using namespace pad_assignment_test;

    // Three gain choices, each with the lock off and on, make six combinations.
    for (const auto gain : { PadAssignment::Gain::reset, PadAssignment::Gain::keep, PadAssignment::Gain::categoryDefault })
    {
        for (const auto locked : { false, true })
        {
            Pads p;
            p.pad().lockControlsDuringRandomize.setValue (locked, nullptr);
            PadAssignment::assign (p.pad(), PadAssignment::fromBrowser ("/browser/clap.wav", "clap", "ff112233"), { gain, false });

            // With the lock on, all three choices leave 0.3. With it off, keep gives 0.3, reset
            // the model's default and categoryDefault the gain for clap.
            const auto expectedGain = locked || gain == PadAssignment::Gain::keep ? 0.3
                                      : gain == PadAssignment::Gain::reset    ? defaultGain()
                                                                               : (double) model::getCategoryDefaultGain ("clap");
            EXPECT_NEAR ((double) p.pad().gain.getValue(), expectedGain, 1.0e-6) << locked << " " << (int) gain;
            // The gain option does not cover pitch: on an unlocked pad it returns to its default
            // even with Gain::keep.
            EXPECT_DOUBLE_EQ ((double) p.pad().pitch.getValue(), locked ? 0.8 : (double) model::Sample().pitch.getValue()) << locked;
        }
    }
}

TEST (PadAssignment, AnAuditionAsksTheEngineToPlayOnceTheSampleIsThere)
{
    using namespace pad_assignment_test;

    Pads p;
    std::vector<juce::String> seen;
    data::CallbackHandles handles;
    // Notes the path at the moment the flag changes, which reveals the order of the writes and not
    // just their final values.
    p.pad().playSelectedSoundOnChange.addCallback (handles, [&seen, &p] (juce::var& v)
    {
        seen.push_back ((bool) v ? "play" : "stop");
        seen.back() << ":" << p.pad().samplePath.getValue().toString();
    }, &handles);
    // Drops whatever registering the callback may have reported, so the list holds the
    // assignment's own changes.
    seen.clear();

    p.map->assignSampleToDrum (p.pad(), *p.map->getLibrarySample (3), 3, nullptr);

    // The flag goes on while the old path is still there and off once the new one is in place. The
    // path therefore changes while the flag is set, which is what lets a listener on the path know
    // that it should play.
    EXPECT_EQ (seen, (std::vector<juce::String> { juce::String ("play:") + oldPath, "stop:/samples/Folder3/Sub/hihat_closed_3.wav" }));
}

TEST (PadAssignment, AFileThatFailsItsAnalysisLeavesThePadAsItWas)
{
    using namespace pad_assignment_test;

    Pads p;
    auto failed = analysedKick();
    // The only difference from the accepted record is the state, 3 instead of 2. The pad must be
    // left alone, so both its path and its features are checked.
    failed.analysis_state = 3;
    EXPECT_EQ (PadAssignment::assignFile ("/drops/noise.wav", p.pad(), true, failed), "Sample failed analysis");
    EXPECT_EQ (p.pad().samplePath.getValue().toString(), oldPath);
    EXPECT_EQ (p.pad().featureVector, (std::vector<double> { 9.0, 9.0 }));

    analysis::LibrarySample record;
    EXPECT_EQ (PadAssignment::analyseFile ("", record), "Not a valid file");
    // An empty string means success, so any text counts as a failure here; the wording is left
    // open.
    EXPECT_NE (PadAssignment::analyseFile (p.folder.getChildFile ("missing.wav").getFullPathName(), record), "");

    const auto hit = quarn_test::writeDrumHitWav (p.folder.getChildFile ("hit.wav"), 3, 44100.0).getFullPathName();
    // Has to stop the test on failure, since the steps below use the record this call fills in.
    ASSERT_EQ (PadAssignment::analyseFile (hit, record), "");
    EXPECT_EQ (PadAssignment::assignFile (hit, p.pad(), false, record), "");
    EXPECT_EQ (p.pad().samplePath.getValue().toString(), hit);
    EXPECT_EQ (p.pad().featureVector, record.dna);
    // Without this, an analysis that yielded no features would pass the comparison above as empty
    // against empty.
    EXPECT_FALSE (p.pad().featureVector.empty());
}

TEST (PadAssignment, OnlyADownloadReferenceIsACloudSample)
{
    struct Case { const char* path; bool cloud; };
    // The prefix is matched with its case, so url| does not count, and a PACK| path has bars too
    // but is no download.
    for (const auto& c : { Case { "", false }, Case { "/a/b.wav", false }, Case { "PACK|/a/p.qdkp|x.wav", false },
                           Case { "URL|https://x|/tmp|s|wav,ogg", true }, Case { "url|https://x|/tmp|s|wav,ogg", false } })
        EXPECT_EQ (model::PadAssignment::isCloudSample (c.path), c.cloud) << c.path;

    model::Sample pad;
    pad.samplePath.setValue ("URL|https://x|/tmp|s|wav,ogg", nullptr);
    for (const auto quality : { 0, 1 })
    {
        pad.quality.setValue (quality, nullptr);
        EXPECT_EQ (model::PadAssignment::isPlayingPreview (pad), quality == 1);
    }
    // Quality is still 1 from the last turn of the loop, so it is the local path alone that makes
    // the answer false.
    pad.samplePath.setValue ("/a/b.wav", nullptr);
    EXPECT_FALSE (model::PadAssignment::isPlayingPreview (pad));
}

TEST (PadAssignment, OneUndoStepTakesBackTheFeaturesWithThePathOnEitherSide)
{
    using namespace pad_assignment_test;

    struct Way
    {
        const char* name;
        std::function<void (Pads&)> put;
    };
    const Way ways[] = {
        { "a map sample", [] (Pads& p) { p.map->assignSampleToDrum (p.pad(), *p.map->getLibrarySample (7), 7, nullptr); } },
        { "an analysed file", [] (Pads& p) { PadAssignment::assignFile ("/drops/hit.wav", p.pad(), false, analysedKick()); } },
        { "a copy", [] (Pads& p) { PadAssignment::copyPad (p.other(), p.pad()); } },
        { "a swap", [] (Pads& p) { PadAssignment::swapPads (p.pad(), p.other()); } },
    };

    for (const auto& way : ways)
    {
        // Declared ahead of the fixture, so the registry and the undo manager are destroyed after
        // the kit that was given them.
        data::DataIDRegistry registry;
        data::UndoManager undo;
        Pads p;
        p.kit.registerIDs (registry);
        p.kit.setUndoManager (&undo);
        const auto before = p.pad().featureVector;

        // Whoever reacts to the path, as the engine and the similar-samples search do, finds
        // the features of the sound the path names.
        std::vector<std::vector<double>> seenWithPath;
        data::CallbackHandles handles;
        p.pad().samplePath.addCallback (handles, [&] (juce::var&) { seenWithPath.push_back (p.pad().featureVector); }, &handles);
        seenWithPath.clear();

        way.put (p);
        const auto after = p.pad().featureVector;
        // The four ways leave pad 0 with features other than 9.0, 9.0. If they were equal, the
        // undo and redo checks below could not tell the two states apart.
        EXPECT_NE (after, before) << way.name;
        // The fixture filled its pads before the undo manager was attached, so the count starts at
        // zero and the one step belongs to the operation.
        EXPECT_EQ (undo.getNumTransactions(), 1) << way.name << ": one step of its own";

        undo.undo();
        EXPECT_EQ (p.pad().featureVector, before) << way.name;
        undo.redo();
        EXPECT_EQ (p.pad().featureVector, after) << way.name;

        // One path change each for the operation, the undo and the redo. For the analysed file the
        // list reads 0.1, 0.2, then 9.0, 9.0, then 0.1, 0.2: in both directions the features are
        // in place before the path is announced.
        ASSERT_EQ (seenWithPath.size(), 3u) << way.name;
        EXPECT_EQ (seenWithPath[0], after) << way.name;
        EXPECT_EQ (seenWithPath[1], before) << way.name << ", undone";
        EXPECT_EQ (seenWithPath[2], after) << way.name << ", redone";
    }
}

TEST (PadAssignment, AnOperationJoinsTheStepItsCallerHoldsOpen)
{
    using namespace pad_assignment_test;

    data::DataIDRegistry registry;
    data::UndoManager undo;
    Pads p;
    p.kit.registerIDs (registry);
    p.kit.setUndoManager (&undo);

    {
        // Alone, each assignFile would record a step of its own, making two. The inner block
        // closes the transaction before the count is read and undo is called.
        const data::ScopedTransaction transaction (&undo, "Drop multiple sample files");
        PadAssignment::assignFile ("/drops/a.wav", p.pad(), false, analysedKick());
        PadAssignment::assignFile ("/drops/b.wav", p.other(), false, analysedKick());
    }
    EXPECT_EQ (undo.getNumTransactions(), 1);
    ASSERT_NE (undo.getUndoDescription(), nullptr);
    EXPECT_EQ (*undo.getUndoDescription(), "Drop multiple sample files");

    // One undo has to restore both pads, features included, as the two drops share the step.
    undo.undo();
    EXPECT_EQ (p.pad().samplePath.getValue().toString(), oldPath);
    EXPECT_EQ (p.other().samplePath.getValue().toString(), otherPath);
    EXPECT_EQ (p.pad().featureVector, (std::vector<double> { 9.0, 9.0 }));
    EXPECT_EQ (p.other().featureVector, (std::vector<double> { 0.5, 0.25 }));
}
