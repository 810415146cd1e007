// Trying a map sample on a pad and bringing the pad back: assignment, membership, backup and restore.
#include "MapFixtures.h"

#include "data/CloneDataGroup.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// The assignment test expects this id in the pad's libraryUuid, so it has to equal the library id
// that the fixture gives its open map.
constexpr const char* padTestLibrary = "0123456789abcdef0123456789abcdef";

// Returns an open map of two samples with one cloud path entry. Both file names carry a bar where
// a local name such as cymbal_ride_7.wav has its dot.
std::unique_ptr<model::Map> makeCloudMapOfTwo (const juce::File& mapFile)
{
    auto data = quarn_test::makeLibraryData (2);
    data->pathEntries[1] = { analysis::LibraryData::cloudFolder, "https://cloud.example|maps/one" };
    data->records[0].file_name = "kick_1|wav";
    data->records[1].file_name = "snare_2|wav";
    data->setMapFile (mapFile);
    return quarn_test::makeOpenMap (std::move (data));
}

// The unlocked round can only show a reset if these values differ from those of a fresh Sample.
// When a default changes, check that it doesn't land on one of them.
void giveSoundSettings (model::Sample& s)
{
    s.gain.setValue (0.3, nullptr);
    s.pitch.setValue (0.8, nullptr);
    s.sampleStart.setValue (0.2, nullptr);
    s.reverse.setValue (true, nullptr);
}
} // namespace

// Runs the same assignment on an unlocked and a locked pad. Gain survives in both rounds. Pitch,
// sample start and reverse survive only under the lock and otherwise go back to the values of an
// untouched Sample.
TEST (MapSampleOnPad, AssignmentWritesTheSampleKeepsTheGainAndResetsTheSoundUnlessLocked)
{
    auto map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (20));
    model::Sample defaults;

    for (const auto locked : { false, true })
    {
        model::Sample pad;
        giveSoundSettings (pad);
        pad.lockControlsDuringRandomize.setValue (locked, nullptr);
        // Stands for the features of the sample that was on the pad before. They would describe
        // the wrong sound after the assignment, which is expected to empty them.
        pad.featureVector = { 1.0, 2.0 };
        int flashes = 0;
        data::CallbackHandles handles;
        pad.onPlayed.addToHandleList (handles, [&flashes] { ++flashes; }, &handles);

        map->assignSampleToDrum (pad, *map->getLibrarySample (7), 7, nullptr);

        EXPECT_EQ (pad.libraryUuid.getValue().toString(), padTestLibrary);
        EXPECT_EQ ((int) pad.sampleIndex.getValue(), 7);
        EXPECT_EQ (pad.samplePath.getValue().toString(), "/samples/Folder0/Sub/cymbal_ride_7.wav");
        // The point colour is widened to 64 bits before it is turned into hex, and the pad must
        // hold exactly the same text.
        EXPECT_EQ (pad.sampleColour.getValue().toString(), juce::String::toHexString ((juce::int64) map->getPointColour (7)));
        EXPECT_EQ (pad.sampleCategory.getValue().toString(), "cymbal_ride");
        EXPECT_EQ ((int) pad.quality.getValue(), 0);
        EXPECT_FALSE ((bool) pad.playSelectedSoundOnChange.getValue());
        EXPECT_TRUE (pad.featureVector.empty());
        // The assignment writes many values but announces itself once.
        EXPECT_EQ (flashes, 1);
        EXPECT_FLOAT_EQ ((float) pad.gain.getValue(), 0.3f);
        EXPECT_EQ (pad.pitch.getValue(), locked ? juce::var (0.8) : defaults.pitch.getValue()) << locked;
        EXPECT_EQ (pad.sampleStart.getValue(), locked ? juce::var (0.2) : defaults.sampleStart.getValue()) << locked;
        EXPECT_EQ (pad.reverse.getValue(), locked ? juce::var (true) : defaults.reverse.getValue()) << locked;
    }
}

TEST (MapSampleOnPad, ACloudSamplePlaysItsPreviewLikeEveryOtherMapAssignment)
{
    quarn_test::TemporaryFolder folder;
    auto map = makeCloudMapOfTwo (folder.getChildFile ("Cloud.qnmap2"));
    model::Sample pad;
    // Starting from 0 makes the 1 expected below the work of the assignment.
    pad.quality.setValue (0, nullptr);

    map->assignSampleToDrum (pad, *map->getLibrarySample (1), 1, nullptr);

    EXPECT_TRUE (pad.samplePath.getValue().toString().startsWith ("URL|")) << pad.samplePath.getValue().toString();
    EXPECT_EQ ((int) pad.quality.getValue(), 1);
}

// A pad belongs to a map when the library ids match and the map has its data loaded. Either
// condition failing alone gives false.
TEST (MapSampleOnPad, MembershipNeedsLoadedDataAndTheSameLibrary)
{
    auto map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (3));
    model::Map closed;
    closed.library.setValue (padTestLibrary, nullptr);
    // This map carries the right library id but its element has no data, so the last case can only
    // fail for want of loaded data.
    closed.setLibraryElement (quarn_test::makeElement (nullptr));

    struct Case { const char* library; bool open; bool expected; };
    for (const auto& c : { Case { padTestLibrary, true, true }, Case { "", true, false }, Case { "EXTERNAL", true, false },
                           Case { padTestLibrary, false, false } })
    {
        model::Sample pad;
        pad.libraryUuid.setValue (c.library, nullptr);
        EXPECT_EQ ((c.open ? *map : closed).containsSample (pad), c.expected) << c.library << " " << c.open;
    }
}

// Follows a trial from start to end: clone the pad, assign a map sample, change the pad's own
// state, then restore from the clone. Everything returns except mute and choke group, which keep
// what was set in between.
TEST (MapSampleOnPad, CloneCopiesEveryValueAndRestoreBringsBackTheSampleButNotThePadState)
{
    auto map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (20));
    model::Sample pad;
    pad.libraryUuid.setValue ("EXTERNAL", nullptr);
    // Far outside the map's 20 samples, so the restore has to bring the number back as a plain
    // value without looking it up in the map.
    pad.sampleIndex.setValue (1000000, nullptr);
    pad.samplePath.setValue ("URL|https://x/y|a|b|c.ogg", nullptr);
    pad.quality.setValue (1, nullptr);
    pad.sampleColour.setValue ("ff65b5d2", nullptr);
    pad.sampleCategory.setValue ("snare", nullptr);
    giveSoundSettings (pad);
    pad.velocityModPitch.setValue (0.4, nullptr);
    pad.featureVector = { 0.5, 0.25 };

    data::DataGroupFactory factory;
    // Cloning creates the copy through this factory, so a type that isn't registered can't be
    // cloned, as the failure test shows.
    factory.registerType<model::Sample>();
    std::unique_ptr<model::Sample> backup;
    ASSERT_EQ (data::cloneDataGroup<model::Sample> (pad, factory, backup), "");
    ASSERT_NE (backup, nullptr);
    EXPECT_TRUE (backup->getValueTree().isEquivalentTo (pad.getValueTree()));
    // The feature vector is a plain member and not a value in the tree, so the backup is given it
    // separately.
    backup->featureVector = pad.featureVector;

    map->assignSampleToDrum (pad, *map->getLibrarySample (4), 4, nullptr);
    pad.mute.setValue (true, nullptr);
    pad.chokeGroup.setValue (3, nullptr);

    // Listening starts only now, so the flash of the assignment above isn't counted and the
    // expected 1 belongs to restoreFrom.
    int flashes = 0;
    data::CallbackHandles handles;
    pad.onPlayed.addToHandleList (handles, [&flashes] { ++flashes; }, &handles);
    pad.restoreFrom (*backup, nullptr);

    // Walks the values of the backup itself, so a value added to Sample later is compared too
    // unless its name is skipped here.
    for (auto* value : backup->getValues())
    {
        const auto name = value->getName();
        if (name == "mute" || name == "choke_group" || name == "load_progress")
            continue;
        EXPECT_EQ (pad.getDataValue (value->getIdentifier())->getValue(), value->getValue()) << name;
    }
    EXPECT_EQ (pad.featureVector, (std::vector<double> { 0.5, 0.25 }));
    EXPECT_TRUE ((bool) pad.mute.getValue());
    EXPECT_EQ ((int) pad.chokeGroup.getValue(), 3);
    EXPECT_EQ (flashes, 1);
}

// Both failures return a message and leave the output pointer null.
TEST (MapSampleOnPad, CloneFailuresLeaveNothing)
{
    model::Sample pad;
    // Begins with an object in it, to show that a failed clone clears the old content and doesn't
    // just leave it.
    std::unique_ptr<model::Sample> out = std::make_unique<model::Sample>();

    data::DataGroupFactory empty;
    EXPECT_TRUE (data::cloneDataGroup<model::Sample> (pad, empty, out).startsWith ("Clone failed. Error: "));
    EXPECT_EQ (out, nullptr);

    data::DataGroupFactory kits;
    kits.registerType<model::DrumKit>();
    model::DrumKit kit;
    // The factory can build a DrumKit, but the caller asked for a Sample, so the clone fails on
    // the type of the result.
    EXPECT_EQ (data::cloneDataGroup<model::Sample> (kit, kits, out), "Internal error.");
    EXPECT_EQ (out, nullptr);
}
