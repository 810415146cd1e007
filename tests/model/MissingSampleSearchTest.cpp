// The model's search for the missing files of a kit's pads, as a panel asks for it.
#include "data/DataID.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/MissingSampleSearch.h"
#include "model/Sample.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Checks how a folder walk for lost sample files is started, delivered and dropped, and how its
// results go back into a kit. The first two tests start searches on a temporary folder and then
// pump the message loop, because a result reaches the callback on a later turn and not inside
// start(). The last two run no walk: they call the search's static functions directly on a kit
// built in memory.
model::MissingSample missing (const juce::String& path, int pad)
{
    model::MissingSample entry;
    EXPECT_TRUE (model::MissingSample::makeEntry (model::ResourcePath (path), pad, entry)) << path;
    return entry;
}

// Waits until no job is running, then pumps a little longer so that callbacks posted by the last
// job still get their turn. A failed ASSERT in here ends this helper only, and the calling test
// goes on.
void settleJobs()
{
    ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, 20000));
    quarn_test::pumpMessages (30);
}

/** kick.wav under found/, nothing called snare.wav. */
struct SearchedFolder
{
    SearchedFolder()
    {
        folder.getChildFile ("found").createDirectory();
        folder.getChildFile ("found/kick.wav").replaceWithText ("x");
    }

    quarn_test::TemporaryFolder folder;
    // The temporary folder has no /old part, so kick.wav can be matched by its file name alone,
    // one level down.
    std::vector<model::MissingSample> entries { missing ("/old/kick.wav", 0), missing ("/old/snare.wav", 1) };
};
} // namespace

TEST (ModelMissingSampleSearch, TheFinishedWalkArrivesOnALaterTurnWithWhatItFound)
{
    SearchedFolder s;
    model::MissingSampleSearch search;
    std::vector<model::MissingSampleWalk> finished;
    search.start (s.folder.get(), s.entries, [&finished] (const model::MissingSampleWalk& walk) { finished.push_back (walk); });
    ASSERT_NE (search.getWalk(), nullptr);
    EXPECT_TRUE (search.isRunning());
    // No messages have been pumped since start(), so an entry here would mean that the callback
    // ran inside the call.
    EXPECT_TRUE (finished.empty());

    ASSERT_TRUE (quarn_test::pumpUntil ([&finished] { return ! finished.empty(); }, 20000));
    ASSERT_EQ (finished.size(), 1u);
    EXPECT_EQ (search.getWalk(), nullptr) << "no walk runs once its result is handed over";
    ASSERT_EQ (finished[0].foundSamples.size(), 1u);
    // fileName holds the full new path in a found entry, but just the bare name, here snare.wav,
    // in one that is still missing.
    EXPECT_EQ (finished[0].foundSamples[0].fileName, s.folder.getChildFile ("found/kick.wav").getFullPathName());
    EXPECT_EQ (finished[0].foundSamples[0].padIndex, 0);
    ASSERT_EQ (finished[0].missingSamples.size(), 1u);
    EXPECT_EQ (finished[0].missingSamples[0].fileName, "snare.wav");
}

TEST (ModelMissingSampleSearch, ACancelledReplacedOrDestroyedSearchHandsNothingOver)
{
    SearchedFolder s;
    std::vector<juce::String> delivered;
    // The name is captured by value and the list by reference; the list is declared before the
    // searches, so it outlives them.
    const auto deliverAs = [&delivered] (juce::String name) { return [&delivered, name] (const model::MissingSampleWalk&) { delivered.push_back (name); }; };

    model::MissingSampleSearch kept;
    kept.start (s.folder.get(), s.entries, deliverAs ("replaced"));
    kept.start (s.folder.get(), s.entries, deliverAs ("kept"));
    {
        model::MissingSampleSearch destroyed;
        destroyed.start (s.folder.get(), s.entries, deliverAs ("destroyed"));
    }
    model::MissingSampleSearch cancelled;
    cancelled.start (s.folder.get(), s.entries, deliverAs ("cancelled"));
    cancelled.cancel();
    EXPECT_EQ (cancelled.getWalk(), nullptr);
    EXPECT_FALSE (cancelled.isRunning());

    // Waits for idle job threads and not just for "kept", so that a late callback from one of the
    // three dropped walks would still show up in the list.
    settleJobs();
    EXPECT_EQ (delivered, std::vector<juce::String> { "kept" });
}

TEST (ModelMissingSampleSearch, FoundFilesGoOnlyIntoPadsThatStillMissThem)
{
    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::DrumKit kit;
    for (int i = 0; i < 3; ++i)
        kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);
    kit.registerIDs (registry);
    kit.setUndoManager (&undo);
    const auto pad = [&kit] (int index) -> model::Sample& { return *kit.getChildOfTypeAt<model::Sample> (index); };
    pad (0).samplePath.setValue ("/old/kick.wav", nullptr);
    pad (1).samplePath.setValue ("/elsewhere/another.wav", nullptr);

    auto found0 = missing ("/old/kick.wav", 0);
    // Gives the entry the full new path, as a finished walk does; the rest of it still stems from
    // /old/kick.wav.
    found0.fileName = "/new/kick.wav";
    auto found1 = missing ("/old/snare.wav", 1);
    found1.fileName = "/new/snare.wav";
    // The kit has three pads, so index 9 names none and the entry has to be passed over.
    auto beyond = missing ("/old/tom.wav", 9);

    const auto before = undo.getNumTransactions();
    model::MissingSampleSearch::relocateFound (kit, undo, { found0, found1, beyond });
    EXPECT_EQ (pad (0).samplePath.getValue().toString(), "/new/kick.wav");
    EXPECT_EQ (pad (1).samplePath.getValue().toString(), "/elsewhere/another.wav") << "given another sample meanwhile";
    // Three entries went in and one pad changed, all within a single undo step.
    EXPECT_EQ (undo.getNumTransactions(), before + 1);

    model::MissingSampleSearch::relocateFound (kit, undo, {});
    EXPECT_EQ (undo.getNumTransactions(), before + 1) << "nothing found records nothing";
}

TEST (ModelMissingSampleSearch, TheOtherMissingPadsAreThePlayableOnesWithAFileThatIsGone)
{
    quarn_test::TemporaryFolder folder;
    const auto present = folder.getChildFile ("present.wav");
    present.replaceWithText ("x");
    model::DrumKit kit;
    for (int i = 0; i < model::DrumKit::numPads; ++i)
        kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);
    const auto give = [&kit] (int pad, const juce::String& path) { kit.getChildOfTypeAt<model::Sample> (pad)->samplePath.setValue (path, nullptr); };
    give (0, "/old/kick.wav");
    give (1, present.getFullPathName());
    give (3, "/old/asked.wav");
    give (5, model::ResourcePath::createPackPath ("/old/Funk.qdkp", "a/snare.wav"));
    give (model::DrumKit::mapSelectPad, "/old/map.wav");

    // Pad 1's file exists, pad 3 is the one asked about and the map select pad is left out
    // although its file is gone too, which leaves 0 and 5. Pad 5 points into a pack, so the file
    // reported missing is the pack, not a/snare.wav.
    const auto others = model::MissingSampleSearch::findMissingPads (kit, 3);
    ASSERT_EQ (others.size(), 2u);
    EXPECT_EQ (others[0].padIndex, 0);
    EXPECT_EQ (others[0].fileName, "kick.wav");
    EXPECT_EQ (others[1].padIndex, 5);
    EXPECT_EQ (others[1].fileName, "Funk.qdkp");
}
