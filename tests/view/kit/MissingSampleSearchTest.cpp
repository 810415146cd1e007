// The search for missing sample files on temporary folder trees, and how its results are
// written into the pads.
#include "SampleDetailsFixtures.h"
#include "data/BackgroundJob.h"
#include "model/ResourcePath.h"
#include "support/TestHelpers.h"
#include "view/kit/DrumSampleDetailsView.h"
#include "view/toolkit/ConfirmationDialog.h"

#include <gtest/gtest.h>

namespace
{
using Panel = view::DrumSampleDetailsView;

/** Runs a search on a thread of its own, as the panel's job does. */
struct SearchThread final : public juce::Thread
{
    // Keeps only a reference, so the search has to outlive the thread.
    explicit SearchThread (Panel::MissingSampleSearch& s) : juce::Thread ("Search test"), search (s) {}
    void run() override { search.run (cancelled); }
    Panel::MissingSampleSearch& search;
    // Atomic because the test's thread sets it while run() is working on the other one.
    std::atomic<bool> cancelled { false };
};

// Builds the entry through the panel's own function, so it has the form a real search receives.
// The check is an EXPECT because ASSERT macros cannot be used in a function that returns a value.
Panel::MissingSample missing (const juce::String& path, int pad)
{
    Panel::MissingSample entry;
    EXPECT_TRUE (Panel::makeMissingSampleEntry (model::ResourcePath (path), pad, entry)) << path;
    return entry;
}

void runToEnd (Panel::MissingSampleSearch& search)
{
    // Has to be set before the thread starts. With the default the search would stay running for
    // the dialog's minimum display time even after its walk is done.
    search.minimumDurationMs = 0;
    SearchThread thread (search);
    thread.startThread();
    // A failed ASSERT leaves only this helper, and the calling test goes on to its own checks.
    ASSERT_TRUE (thread.waitForThreadToExit (10000));
}

void touch (const juce::File& file)
{
    // The folders come first, because writing a file does not create its parents.
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
}

/** A panel inside a dialog owner, as the editor holds it. */
struct DialogHost final : public juce::Component, public view::ConfirmationDialogOwner
{
    DialogHost()
    {
        setBounds (0, 0, 1400, 400);
        attachTo (this);
    }
};
} // namespace

TEST (MissingSampleSearch, EntriesExistOnlyForMissingFilesAndPacks)
{
    quarn_test::TemporaryFolder folder;
    const auto present = folder.getChildFile ("present.wav");
    touch (present);
    Panel::MissingSample entry;
    // Three paths yield no entry: a file that exists, a cloud path and an empty path.
    EXPECT_FALSE (Panel::makeMissingSampleEntry (model::ResourcePath (present.getFullPathName()), 0, entry));
    EXPECT_FALSE (Panel::makeMissingSampleEntry (model::ResourcePath (details_test::cloudPath (folder.get(), "x")), 0, entry));
    EXPECT_FALSE (Panel::makeMissingSampleEntry (model::ResourcePath (""), 0, entry));

    // The file name is taken after the last backslash even where the platform separates folders
    // with a slash, so kits made on Windows can be relocated elsewhere.
    EXPECT_TRUE (Panel::makeMissingSampleEntry (model::ResourcePath ("C:\\Samples\\Drums\\kick.wav"), 3, entry));
    EXPECT_EQ (entry.fileName, "kick.wav");
    EXPECT_EQ (entry.padIndex, 3);
    EXPECT_TRUE (Panel::makeMissingSampleEntry (model::ResourcePath (model::ResourcePath::createPackPath ("/gone/Funk.qdkp", "a/b.wav")), 1, entry));
    // For a file inside a pack the thing to look for is the pack, so the name is Funk.qdkp and not
    // b.wav.
    EXPECT_EQ (entry.fileName, "Funk.qdkp");
}

TEST (MissingSampleSearch, PatternsCoverEachExtensionOnceInLowerCase)
{
    Panel::MissingSampleSearch search;
    // Five entries give four patterns in order of first appearance: .WAV and .wav fold into one,
    // README has no extension and so contributes its whole name, and .hidden counts as an
    // extension.
    search.missingSamples = { missing ("/gone/a.WAV", 0), missing ("/gone/b.wav", 1), missing ("/gone/c.aif", 2), missing ("/gone/README", 3),
                              missing ("/gone/.hidden", 4) };
    EXPECT_EQ (search.makePatterns(), "*.wav;*.aif;*readme;*.hidden");
}

TEST (MissingSampleSearch, FindsExactNamesKeepsFirstHitsAndPackInnerPaths)
{
    quarn_test::TemporaryFolder folder;
    touch (folder.getChildFile ("a/kick.wav"));
    // Differs from its neighbour by case alone. On a file system that ignores case both calls
    // write the same file, and the checks below hold there too.
    touch (folder.getChildFile ("a/Kick.WAV"));
    touch (folder.getChildFile ("b/deeper/snare.WAV"));
    touch (folder.getChildFile ("c/Funk.qdkp"));
    touch (folder.getChildFile (".hidden/clap.wav"));

    Panel::MissingSampleSearch search;
    search.searchFolder = folder.get().getFullPathName();
    // Each pad stands for one rule: 0 and 1 want the same name, 2 matches exactly, 3 differs from
    // the file on disk only by case, 4 wants a pack, and 5 exists only in a hidden folder.
    search.missingSamples = { missing ("C:\\Old\\kick.wav", 0), missing ("/old/other/kick.wav", 1), missing ("/old/snare.WAV", 2),
                              missing ("/old/Snare.wav", 3), missing (model::ResourcePath::createPackPath ("/old/Funk.qdkp", "Kicks/k1.wav"), 4),
                              missing ("/old/clap.wav", 5) };
    runToEnd (search);

    // Keyed by pad, so the checks do not depend on the order in which the walk came across the
    // files.
    std::map<int, juce::String> found;
    for (const auto& entry : search.foundSamples)
        found[entry.padIndex] = entry.fileName;
    // Stops the test on a wrong count, because operator[] below would quietly add an empty entry
    // for a pad that was not found.
    ASSERT_EQ (found.size(), 4u);
    EXPECT_EQ (found[0], found[1]) << "both pads take the first kick.wav found";
    // The comparison respects case, so a hit on Kick.WAV would fail here.
    EXPECT_TRUE (found[0].endsWith ("kick.wav"));
    EXPECT_EQ (found[2], folder.getChildFile ("b/deeper/snare.WAV").getFullPathName());
    // After a run fileName holds the full path of the file found, no longer the bare name. For a
    // pack it is the pack's path alone; the inner path is joined on again when the results are
    // applied.
    EXPECT_EQ (found[4], folder.getChildFile ("c/Funk.qdkp").getFullPathName());
    std::vector<int> notFound;
    // A run moves its hits out of missingSamples, so what stays behind is the list of files not
    // found.
    for (const auto& entry : search.missingSamples)
        notFound.push_back (entry.padIndex);
    EXPECT_EQ (notFound, (std::vector<int> { 3, 5 })) << "names match exactly and hidden folders are skipped";
}

TEST (MissingSampleSearch, CancelEndsTheWalkAtOnce)
{
    quarn_test::TemporaryFolder folder;
    // Spreads 300 files over ten folders, 30 in each, to give the walk something to do.
    for (int i = 0; i < 300; ++i)
        touch (folder.getChildFile ("d" + juce::String (i % 10) + "/f" + juce::String (i) + ".wav"));

    Panel::MissingSampleSearch search;
    search.searchFolder = folder.get().getFullPathName();
    // No file has this name, so the search cannot finish early by finding everything. The minimum
    // duration keeps its default here, unlike in runToEnd.
    search.missingSamples = { missing ("/old/never.wav", 0) };
    SearchThread thread (search);
    thread.startThread();
    // Gives the thread a moment to get going, so that the cancel reaches a search in progress.
    juce::Thread::sleep (20);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    thread.cancelled = true;
    // The long timeout only keeps a stuck thread from hanging the test; the limit that matters is
    // the 500 ms below.
    ASSERT_TRUE (thread.waitForThreadToExit (5000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 500.0) << "the minimum display time waits, it does not sleep";
}

TEST (MissingSampleSearch, NotFoundMessagesWrapAndStopAfterThreeLines)
{
    auto entriesNamed = [] (std::vector<juce::String> names)
    {
        std::vector<Panel::MissingSample> entries;
        // Only the name matters to the two message functions, so the other fields are left empty.
        for (auto& name : names)
            entries.push_back ({ name, {}, 0 });
        return entries;
    };
    EXPECT_EQ (Panel::makeNotFoundTitle (entriesNamed ({ "a.wav" })), "1 sample not found");
    EXPECT_EQ (Panel::makeNotFoundTitle (entriesNamed ({ "a.wav", "b.wav" })), "2 samples not found");
    EXPECT_EQ (Panel::makeNotFoundMessage (entriesNamed ({ "a.wav", "b.wav" })), "a.wav, b.wav");

    const auto longName = juce::String::repeatedString ("x", 85);
    // Each name is 86 characters long, so a line takes just one of them. The first three fill the
    // three lines, and the fourth is replaced by the dots after the last comma.
    EXPECT_EQ (Panel::makeNotFoundMessage (entriesNamed ({ longName + "1", longName + "2", longName + "3", longName + "4" })),
               longName + "1,\n" + longName + "2,\n" + longName + "3,...");
}

TEST (MissingSampleSearch, ResultsGoOnlyIntoPadsThatStillMissTheirFile)
{
    kit_test::KitRoot root;
    DialogHost host;
    Panel panel (*root.kit, *root.application, root.undo());
    host.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 1400, 60);

    const auto packPath = model::ResourcePath::createPackPath ("/old/Funk.qdkp", "Kicks/k1.wav");
    root.pad (0).samplePath.setValue ("/old/kick.wav", nullptr);
    root.pad (1).samplePath.setValue (packPath, nullptr);
    root.pad (2).samplePath.setValue ("/old/snare.wav", nullptr);
    // The button shows because the selected pad's file is missing; its tooltip names the file
    // without the folder.
    root.select ({ 0 });
    EXPECT_TRUE (panel.getRelocateButton().isVisible());
    EXPECT_EQ (panel.getRelocateButton().getTooltip(), "Relocate missing sample file: kick.wav");

    quarn_test::TemporaryFolder folder;
    const auto newKick = folder.getChildFile ("kick.wav").getFullPathName();
    const auto newPack = folder.getChildFile ("Funk.qdkp").getFullPathName();
    // The new kick has to exist on disk, or pad 0 would count as missing again after the write and
    // the button would stay.
    touch (folder.getChildFile ("kick.wav"));
    touch (folder.getChildFile ("Funk.qdkp"));
    // Each entry is made from the old path, then given the new full path as its fileName, which is
    // the state a finished search leaves it in.
    auto found0 = missing ("/old/kick.wav", 0);
    found0.fileName = newKick;
    auto found1 = missing (packPath, 1);
    found1.fileName = newPack;
    auto found2 = missing ("/old/snare.wav", 2);
    found2.fileName = folder.getChildFile ("snare.wav").getFullPathName();
    // Has to come after the entry for pad 2 was made. The entry still refers to /old/snare.wav
    // while the pad now holds something else, and that difference is what makes the panel leave
    // the pad alone.
    root.pad (2).samplePath.setValue ("/elsewhere/another.wav", nullptr);

    panel.applyRelocatedSamples ({ found0, found1, found2 }, {});
    EXPECT_EQ (root.lastUndoName(), "Relocate samples");
    EXPECT_EQ (root.pad (0).samplePath.getValue().toString(), newKick);
    // Only the pack's location changes, and the inner path Kicks/k1.wav is carried over.
    EXPECT_EQ (root.pad (1).samplePath.getValue().toString(), model::ResourcePath::createPackPath (newPack, "Kicks/k1.wav"));
    EXPECT_EQ (root.pad (2).samplePath.getValue().toString(), "/elsewhere/another.wav") << "the pad was given another sample meanwhile";
    EXPECT_FALSE (panel.getRelocateButton().isVisible()) << "the panel hears the write";

    const auto before = root.undo().getNumTransactions();
    // With no hits and one miss, the call opens the dialog with the missing name but adds no undo
    // step.
    panel.applyRelocatedSamples ({}, { missing ("/old/gone.wav", 5) });
    EXPECT_EQ (root.undo().getNumTransactions(), before) << "nothing found records nothing";
    EXPECT_EQ (host.getDialog().getMessageLabel().getText(), "gone.wav");
}

TEST (MissingSampleSearch, AChosenFolderIsSearchedAndACancelWritesNothing)
{
    kit_test::KitRoot root;
    DialogHost host;
    quarn_test::TemporaryFolder folder;
    touch (folder.getChildFile ("found/kick.wav"));
    // Held by pointer so that the test can destroy the panel while a search is running.
    auto panel = std::make_unique<Panel> (*root.kit, *root.application, root.undo());
    host.addAndMakeVisible (*panel);
    root.pad (0).samplePath.setValue ("/old/kick.wav", nullptr);
    root.select ({ 0 });

    // Stands in for the system's folder dialog and answers at once, so the search is already
    // running when relocateMissingSample() returns.
    panel->folderChooser = [&] (std::function<void (const juce::File&)> chosen) { chosen (folder.get()); };
    panel->relocateMissingSample();
    ASSERT_NE (panel->getSearch(), nullptr);
    ASSERT_TRUE (host.getDialog().isTaskRunning());
    panel->setBounds (0, 0, 1400, 60);
    quarn_test::writePicture (panel->createComponentSnapshot (panel->getLocalBounds(), false, 1.0f), "details-missing-sample-search");
    // Button 0 is Cancel while the task runs, and the panel drops its search within this call.
    host.getDialog().pressButton (0);
    EXPECT_EQ (panel->getSearch(), nullptr);
    // Gives a late result time to arrive, so that the next check would notice a write after the
    // cancel.
    quarn_test::pumpMessages (100);
    EXPECT_EQ (root.pad (0).samplePath.getValue().toString(), "/old/kick.wav");

    panel->relocateMissingSample();
    // The messages have to be pumped, because the result of the search thread is applied on the
    // message thread.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return root.pad (0).samplePath.getValue().toString() != "/old/kick.wav"; }, 5000));
    EXPECT_EQ (root.pad (0).samplePath.getValue().toString(), folder.getChildFile ("found/kick.wav").getFullPathName());

    // A second search while one runs cancels and joins the first before taking its place.
    root.pad (0).samplePath.setValue ("/old/kick.wav", nullptr);
    panel->relocateMissingSample();
    panel->relocateMissingSample();
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return root.pad (0).samplePath.getValue().toString() != "/old/kick.wav"; }, 5000));

    root.pad (0).samplePath.setValue ("/old/kick.wav", nullptr);
    panel->relocateMissingSample();
    // The host outlives the panel, so the dialog must no longer show a task that belonged to it.
    panel.reset();
    EXPECT_FALSE (host.getDialog().isTaskRunning()) << "a panel going away cancels its search";
}

TEST (MissingSampleSearch, OtherMissingPadsAreOfferedFirst)
{
    kit_test::KitRoot root;
    DialogHost host;
    quarn_test::TemporaryFolder folder;
    touch (folder.getChildFile ("kick.wav"));
    touch (folder.getChildFile ("snare.wav"));
    Panel panel (*root.kit, *root.application, root.undo());
    host.addAndMakeVisible (panel);
    root.pad (0).samplePath.setValue ("/old/kick.wav", nullptr);
    root.pad (6).samplePath.setValue ("/old/snare.wav", nullptr);
    // The last of the 65 pads misses its file too, yet it is neither counted in the question nor
    // relocated.
    root.pad (64).samplePath.setValue ("/old/map.wav", nullptr);
    root.select ({ 0 });
    panel.folderChooser = [&] (std::function<void (const juce::File&)> chosen) { chosen (folder.get()); };

    panel.relocateMissingSample();
    // Counts only pad 6: pad 0 is the one being relocated, and pad 64 is left out.
    EXPECT_EQ (host.getDialog().getMessageLabel().getText(),
               "There are (1) other Drum Kit samples missing.\nWould you like to search and replace them all?");
    // Button 1 accepts, so the search covers pad 6 as well as the selected pad.
    host.getDialog().pressButton (1);
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return root.pad (6).samplePath.getValue().toString().startsWith (folder.get().getFullPathName()); }, 5000));
    EXPECT_EQ (root.pad (0).samplePath.getValue().toString(), folder.getChildFile ("kick.wav").getFullPathName());
    EXPECT_EQ (root.pad (64).samplePath.getValue().toString(), "/old/map.wav");
}

TEST (MissingSampleSearch, APanelClosedMidSearchWritesNothingAndLeavesNoCancelBehind)
{
    kit_test::KitRoot root;
    DialogHost host;
    quarn_test::TemporaryFolder folder;
    touch (folder.getChildFile ("found/kick.wav"));
    auto panel = std::make_unique<Panel> (*root.kit, *root.application, root.undo());
    host.addAndMakeVisible (*panel);
    root.pad (0).samplePath.setValue ("/old/kick.wav", nullptr);
    root.select ({ 0 });
    // Taken after the pad and the selection are set up, so that any later difference comes from
    // the search.
    const auto before = root.undo().getNumTransactions();

    panel->folderChooser = [&] (std::function<void (const juce::File&)> chosen) { chosen (folder.get()); };
    panel->relocateMissingSample();
    ASSERT_NE (panel->getSearch(), nullptr);
    ASSERT_TRUE (host.getDialog().isTaskRunning());

    // The walk holds for the dialog's minimum display time: the panel goes while it runs.
    panel.reset();
    EXPECT_FALSE (host.getDialog().isTaskRunning());

    // Waits for the job thread to end first. Only then has it handed over all it will, and the
    // pumping below can deliver whatever is left.
    ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, 10000));
    // A result that slipped through would write into the freed panel (ASan) and relocate the pad.
    quarn_test::pumpMessages (50);
    EXPECT_EQ (root.pad (0).samplePath.getValue().toString(), "/old/kick.wav");
    EXPECT_EQ (root.undo().getNumTransactions(), before);

    // Presses Cancel with the panel already destroyed. A callback left in the dialog would run
    // here on freed memory.
    host.getDialog().pressButton (0);
    EXPECT_FALSE (host.getDialog().isTaskRunning()) << "the closed panel's Cancel is gone with it";
}
