/*
 * Drives the drum pads of a kit through mouse, keyboard and drops, and checks what they leave in
 * the model. The fixture builds sixteen pad components over one shared kit, so a gesture on one
 * pad can be seen in the selection, the solo states and the contents of the others. Edits are
 * checked by their undo name and by undoing them. Dropped sound files are analysed on job threads
 * and placed later from the message loop, so those tests pump messages until the pad reports that
 * it has finished.
 */
#include "KitTestFixtures.h"
#include "support/CraftedAudioFiles.h"
#include "support/HeldJobThreads.h"
#include "support/TestHelpers.h"
#include "support/WavFiles.h"
#include "model/analysis/LibraryData.h"
#include "model/DrumCategory.h"
#include "model/PadAssignment.h"
#include "view/kit/DrumComponent.h"
#include "view/toolkit/ConfirmationDialog.h"

#include <map>

#include <gtest/gtest.h>

#include <sys/stat.h>

using kit_test::left;
using kit_test::mouseEvent;
using kit_test::right;

namespace
{
// Sixteen pads over one kit, with helpers that let the animations finish after each gesture, so
// that a test can read settled values straight away.
struct PadsFixture : public ::testing::Test
{
    // The layout is stored before the pads are built. They stand in two rows of eight, 110 pixels
    // apart; pad 9 lies at (110, 110).
    explicit PadsFixture (int layout = 1)
    {
        root.kit->activeDrumLayout.setValue (layout, nullptr);
        for (int i = 0; i < 16; ++i)
        {
            pads.push_back (std::make_unique<view::DrumComponent> (&root.pad (i), root.kit, root.application, &root.undo(), &cache));
            stage.addAndMakeVisible (*pads.back());
            pads.back()->setBounds ((i % 8) * 110, (i / 8) * 110, 100, 100);
        }
        stage.finishAnimations();
    }

    // Sends the mouse down alone, for what happens on pressing; click() adds the release, which
    // can change the selection again.
    void press (int pad, juce::ModifierKeys mods)
    {
        pads[(size_t) pad]->mouseDown (mouseEvent (*pads[(size_t) pad], mods));
        stage.finishAnimations();
    }

    void click (int pad, juce::ModifierKeys mods)
    {
        press (pad, mods);
        pads[(size_t) pad]->mouseUp (mouseEvent (*pads[(size_t) pad], mods));
        stage.finishAnimations();
    }

    int triggers (int pad)
    {
        // Indexing the map creates a zero for a pad that was never triggered, so no pad has to be
        // entered beforehand.
        return triggerCounts[pad];
    }

    // Call it before the gestures to be counted. The handles keep the registrations, and they are
    // destroyed before the samples in root.
    void countTriggers()
    {
        for (int i = 0; i < 16; ++i)
            root.pad (i).onTriggerRequested.addToHandleList (handles, [this, i] { ++triggerCounts[i]; }, &handles);
    }

    // The pads point into root and cache and sit on the stage, so they are declared after all
    // three and destroyed before them.
    kit_test::KitRoot root;
    juce::AudioThumbnailCache cache { 4 };
    kit_test::Stage stage;
    std::vector<std::unique_ptr<view::DrumComponent>> pads;
    data::CallbackHandles handles;
    std::map<int, int> triggerCounts;
};

// Fills in the reference only: no buffer and no progress are set, and the path need not lead to a
// file.
void fillPad (model::Sample& sample, int index, const juce::String& path)
{
    sample.sampleIndex.setValue (index, nullptr);
    sample.samplePath.setValue (path, nullptr);
    sample.sampleCategory.setValue ("snare", nullptr);
    sample.sampleColour.setValue ("ff3366cc", nullptr);
}
} // namespace

TEST_F (PadsFixture, TheMouseTableSelectsAndPlays)
{
    countTriggers();
    const auto ctrl = left.withFlags (juce::ModifierKeys::ctrlModifier);
    const auto shift = left.withFlags (juce::ModifierKeys::shiftModifier);
    const auto alt = left.withFlags (juce::ModifierKeys::altModifier);

    click (2, left);
    EXPECT_EQ (root.selection(), std::vector<int> { 2 });
    EXPECT_EQ (triggers (2), 1);
    EXPECT_TRUE (pads[2]->isSelected());

    // Alt selects the pad without playing it.
    click (4, alt);
    EXPECT_EQ (root.selection(), std::vector<int> { 4 });
    EXPECT_EQ (triggers (4), 0);

    // Ctrl toggles a pad in the selection. The hover flag is on while two pads are selected and
    // off again when one is left.
    click (6, ctrl);
    EXPECT_EQ (root.selection(), (std::vector<int> { 4, 6 }));
    EXPECT_TRUE (static_cast<bool> (root.kit->hoverSelectedDrums.getValue()));
    click (6, ctrl);
    EXPECT_EQ (root.selection(), std::vector<int> { 4 });
    EXPECT_FALSE (static_cast<bool> (root.kit->hoverSelectedDrums.getValue()));

    // Shift selects the rectangle between the anchor and the clicked pad in rows of eight: 0 and 9
    // are opposite corners of 0, 1, 8, 9. The anchor stays at the end of the list, so the next
    // shift click on 2 starts from 0 again, adds 2 ahead of it and keeps 8 and 9.
    root.select ({ 0 });
    click (9, shift);
    EXPECT_EQ (root.selection(), (std::vector<int> { 1, 8, 9, 0 }));
    click (2, shift);
    EXPECT_EQ (root.selection(), (std::vector<int> { 1, 8, 9, 2, 0 }));

    // Pressing one pad of a selection plays it; releasing leaves it alone selected.
    press (8, left);
    EXPECT_EQ (triggers (8), 1);
    EXPECT_EQ (root.selection(), (std::vector<int> { 1, 8, 9, 2, 0 }));
    // The selection shrinks on release and not on press, so that a press on one of several
    // selected pads can still become a drag of them all.
    pads[8]->mouseUp (mouseEvent (*pads[8], left));
    EXPECT_EQ (root.selection(), std::vector<int> { 8 });

    // The map's entry in the selection is not a pad. Ctrl and shift must replace it with the
    // clicked pad and neither keep it nor use it as an anchor.
    root.select ({ model::DrumKit::mapSelectPad });
    click (5, ctrl);
    EXPECT_EQ (root.selection(), std::vector<int> { 5 });
    root.select ({ model::DrumKit::mapSelectPad });
    click (7, shift);
    EXPECT_EQ (root.selection(), std::vector<int> { 7 });
}

TEST_F (PadsFixture, RightClicksMuteAndSoloWithTheirUndoNames)
{
    const auto rightCtrl = right.withFlags (juce::ModifierKeys::ctrlModifier);
    const auto rightShift = right.withFlags (juce::ModifierKeys::shiftModifier);

    // Muting happens on the press, without a release. A muted pad is dimmed fully, to 1.
    press (3, right);
    EXPECT_TRUE (static_cast<bool> (root.pad (3).mute.getValue()));
    EXPECT_EQ (root.lastUndoName(), "Mute drum");
    EXPECT_FLOAT_EQ (pads[3]->getDimAmount().getValue(), 1.0f);
    press (3, right);
    EXPECT_FALSE (static_cast<bool> (root.pad (3).mute.getValue()));
    EXPECT_EQ (root.lastUndoName(), "Unmute drum");

    // Pad 1 belongs to the selection, so the press mutes pad 2 along with it and the undo name
    // turns to the plural.
    root.select ({ 1, 2 });
    press (1, right);
    EXPECT_EQ (root.lastUndoName(), "Mute drums");
    EXPECT_TRUE (static_cast<bool> (root.pad (1).mute.getValue()));
    EXPECT_TRUE (static_cast<bool> (root.pad (2).mute.getValue()));

    // Solo state 1 marks the pad that is soloed and 2 the pads silenced by it; 0 means that no
    // solo is in force. Pad 5 was outside the selection and becomes the selection.
    press (5, rightCtrl);
    EXPECT_EQ (root.lastUndoName(), "Change Solo");
    EXPECT_EQ (static_cast<int> (root.pad (5).soloState.getValue()), 1);
    EXPECT_EQ (static_cast<int> (root.pad (4).soloState.getValue()), 2);
    EXPECT_EQ (root.selection(), std::vector<int> { 5 });
    EXPECT_EQ (pads[5]->getSoloState(), 1);
    EXPECT_FLOAT_EQ (pads[4]->getDimAmount().getValue(), 1.0f);

    // With shift the solo is exclusive: pad 5, soloed a moment ago, falls to state 2.
    press (7, rightShift);
    EXPECT_EQ (root.lastUndoName(), "Solo Drum");
    EXPECT_EQ (static_cast<int> (root.pad (7).soloState.getValue()), 1);
    EXPECT_EQ (static_cast<int> (root.pad (5).soloState.getValue()), 2);

    // The same gesture on the pad that is already soloed clears the state of all sixteen pads, and
    // one undo brings all of them back.
    press (7, rightShift);
    EXPECT_EQ (root.lastUndoName(), "Clear Solo");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (static_cast<int> (root.pad (i).soloState.getValue()), 0);

    root.undo().undo();
    EXPECT_EQ (static_cast<int> (root.pad (7).soloState.getValue()), 1);
    stage.finishAnimations();
    // The dimming has to follow an undo as well: the soloed pad is clear at 0 and the silenced one
    // dimmed at 1.
    EXPECT_FLOAT_EQ (pads[7]->getDimAmount().getValue(), 0.0f);
    EXPECT_FLOAT_EQ (pads[5]->getDimAmount().getValue(), 1.0f);
}

TEST_F (PadsFixture, DeleteClearsTheSelectedPadsUnderOneName)
{
    for (int i : { 3, 5 })
        fillPad (root.pad (i), 10 + i, "/tmp/kick" + juce::String (i) + ".wav");

    const juce::KeyPress del (juce::KeyPress::deleteKey);
    const juce::KeyPress backspace (juce::KeyPress::backspaceKey);

    root.select ({ 3 });
    // The name uses the pad's index as it is, 3, while the copy and swap names count from one.
    EXPECT_TRUE (pads[3]->keyPressed (del));
    EXPECT_EQ (root.lastUndoName(), "Clear drum 3");
    EXPECT_EQ (root.pad (3).samplePath.getValue().toString(), "");

    // Puts pad 3's sample back, so that both selected pads have something to clear.
    root.undo().undo();
    root.select ({ 3, 5 });
    EXPECT_TRUE (pads[5]->keyPressed (backspace));
    EXPECT_EQ (root.lastUndoName(), "Clear selected drums");
    EXPECT_EQ (root.pad (5).samplePath.getValue().toString(), "");

    // Delete with a modifier and other keys return false, which leaves them to whoever handles
    // keys next.
    EXPECT_FALSE (pads[5]->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (pads[5]->keyPressed (juce::KeyPress ('a')));
}

TEST_F (PadsFixture, LockNamesFollowTheSelection)
{
    // A selection, the pad whose lock is clicked and the undo name that must result.
    struct Case
    {
        std::vector<int> selection;
        int pad;
        const char* name;
    };
    // A pad outside the selection is named by its index plus one, so index 3 gives "Lock drum 4".
    // The only selected pad is named by its plain index, and a larger selection by the plural.
    const std::vector<Case> cases {
        { { 0 }, 3, "Lock drum 4" },
        { { 3 }, 3, "Lock drum 3" },
        { { 3, 6 }, 3, "Lock multiple drums" },
    };

    for (const auto& c : cases)
    {
        juce::Array<juce::var> list;
        for (auto p : c.selection)
            list.add (p);
        root.kit->selectedDrums.setValue (list, nullptr);
        stage.finishAnimations();

        auto& lock = pads[(size_t) c.pad]->getLockButton();
        lock.setToggleState (true, true, true);
        EXPECT_EQ (root.lastUndoName(), c.name);
        EXPECT_TRUE (static_cast<bool> (root.pad (c.pad).isLockedFromRandom.getValue()));
        // A click on one of several selected pads locks them all. With a single selected pad only
        // the clicked one counts.
        if (c.selection.size() > 1)
        {
            for (auto p : c.selection)
                EXPECT_TRUE (static_cast<bool> (root.pad (p).isLockedFromRandom.getValue()));
        }

        // Unlocking gives the same name with the word exchanged, "Unlock drum 4" in the first
        // case, and leaves the pads unlocked for the next case.
        lock.setToggleState (false, true, true);
        EXPECT_EQ (root.lastUndoName(), juce::String (c.name).replace ("Lock", "Unlock"));
    }
}

TEST_F (PadsFixture, AlternativeCopyLeavesThePlayStatesOfTheTarget)
{
    fillPad (root.pad (2), 12, "/tmp/snare.wav");
    root.pad (2).gain.setValue (0.5, nullptr);
    root.pad (2).soloState.setValue (2, nullptr);
    root.pad (2).mute.setValue (true, nullptr);
    root.pad (5).soloState.setValue (1, nullptr);

    // The second argument chooses between copying (true) and swapping (false). A copy takes the
    // sound and its gain but not the source's solo state 2 or its mute, so the target keeps 1 and
    // unmuted. Names count from one: indices 2 and 5 read as Drum 3 and Drum 6.
    pads[5]->copyOrSwapFromPad (&root.pad (2), true);
    EXPECT_EQ (root.lastUndoName(), "Copy Drum 3 to Drum 6");
    EXPECT_EQ (root.pad (5).samplePath.getValue().toString(), "/tmp/snare.wav");
    EXPECT_DOUBLE_EQ (static_cast<double> (root.pad (5).gain.getValue()), 0.5);
    EXPECT_EQ (static_cast<int> (root.pad (5).soloState.getValue()), 1);
    EXPECT_FALSE (static_cast<bool> (root.pad (5).mute.getValue()));
    EXPECT_EQ (root.pad (2).samplePath.getValue().toString(), "/tmp/snare.wav");
    EXPECT_EQ (root.selection(), std::vector<int> { 5 });

    // Empties pad 5 again, so the swap has an empty side and pad 2 must end up without a path.
    root.undo().undo();
    EXPECT_EQ (root.pad (5).samplePath.getValue().toString(), "");

    pads[5]->copyOrSwapFromPad (&root.pad (2), false);
    EXPECT_EQ (root.lastUndoName(), "Swap Drum 3 to Drum 6");
    EXPECT_EQ (root.pad (5).samplePath.getValue().toString(), "/tmp/snare.wav");
    EXPECT_EQ (root.pad (2).samplePath.getValue().toString(), "");
}

TEST_F (PadsFixture, DropTableOneRowPerKind)
{
    fillPad (root.pad (1), 11, "/tmp/source.wav");
    root.select ({ 1 });

    // Builds a drag description like those the drag sources send. The released object is owned by
    // the returned var, which counts references to it.
    auto object = [] (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto o = std::make_unique<juce::DynamicObject>();
        for (const auto& [name, value] : properties)
            o->setProperty (name, value);
        return juce::var (o.release());
    };

    // The source component is null for drags that do not start on a pad, and the position plays no
    // part in these checks.
    auto details = [] (const juce::var& description, juce::Component* source)
    {
        return juce::DragAndDropTarget::SourceDetails (description, source, {});
    };

    const auto browserSample = object ({ { "content_type", "DrumKitSample" }, { "file", "/tmp/browser.wav" }, { "category", "kick" } });
    ASSERT_TRUE (pads[4]->isInterestedInDragSource (details (browserSample, nullptr)));
    pads[4]->itemDropped (details (browserSample, nullptr));
    EXPECT_EQ (root.lastUndoName(), "Add Sample to Drum Kit");
    EXPECT_EQ (root.pad (4).libraryUuid.getValue().toString(), "EXTERNAL");
    EXPECT_EQ (static_cast<int> (root.pad (4).sampleIndex.getValue()), 1000000);
    EXPECT_EQ (root.pad (4).sampleColour.getValue().toString(), "ff65b5d2");
    EXPECT_EQ (root.pad (4).sampleCategory.getValue().toString(), "kick");
    EXPECT_EQ (root.selection(), std::vector<int> { 4 });

    // This drag carries no source component and no resources; the pad copied is the selected one,
    // which is why the selection is set back to 1 first.
    root.select ({ 1 });
    const auto fileDrag = object ({ { "content_type", "SAMPLE_FILE_DRAG" }, { "sample_resources", juce::Array<juce::var>() } });
    pads[6]->itemDropped (details (fileDrag, nullptr));
    EXPECT_EQ (root.lastUndoName(), "Copy Drum 2 to Drum 7");
    EXPECT_EQ (root.pad (6).samplePath.getValue().toString(), "/tmp/source.wav");
    EXPECT_EQ (root.selection(), std::vector<int> { 6 });

    // With a pad as the source component and no description the two pads swap. Pad 1 still has its
    // sample, since the drop before was a copy.
    pads[7]->itemDropped (details ({}, pads[1].get()));
    EXPECT_EQ (root.lastUndoName(), "Swap Drum 2 to Drum 8");
    EXPECT_EQ (root.pad (7).samplePath.getValue().toString(), "/tmp/source.wav");

    // Without an open map, map points and similar tiles change nothing.
    const auto before = root.undo().getNumTransactions();
    pads[8]->itemDropped (details (17, nullptr));
    pads[8]->itemDropped (details (object ({ { "content_type", "SimilarSample" }, { "map_sample_index", 3 } }), nullptr));
    EXPECT_EQ (root.undo().getNumTransactions(), before);

    // A pad refuses a drag of itself, an unknown content type and plain text, but takes a map
    // sample.
    EXPECT_FALSE (pads[1]->isInterestedInDragSource (details ({}, pads[1].get())));
    EXPECT_FALSE (pads[1]->isInterestedInDragSource (details (object ({ { "content_type", "Other" } }), nullptr)));
    EXPECT_FALSE (pads[1]->isInterestedInDragSource (details ("text", nullptr)));
    EXPECT_TRUE (pads[1]->isInterestedInDragSource (details (object ({ { "content_type", "MAP_SAMPLE_DRAG" } }), nullptr)));

    // A locked pad turns away map points, other pads and browser samples alike.
    root.pad (9).isLockedFromRandom.setValue (true, nullptr);
    for (const auto& refused : { details (17, nullptr), details ({}, pads[1].get()), details (browserSample, nullptr) })
        EXPECT_FALSE (pads[9]->isInterestedInDragSource (refused));
}

TEST_F (PadsFixture, DraggingOutHandsTheSelectedReferencesInPadOrder)
{
    // Neither the filling nor the selection is in pad order, so the expected 2, 5, 9 can only come
    // from sorting.
    fillPad (root.pad (5), 5, "/tmp/five.wav");
    fillPad (root.pad (2), 2, "/tmp/two.wav");
    fillPad (root.pad (9), 9, "URL|https://x|/tmp/map|nine|wav,ogg");

    root.select ({ 5, 2, 9 });
    const auto description = pads[5]->createDragDescription();
    EXPECT_EQ (description["content_type"].toString(), "SAMPLE_FILE_DRAG");
    const auto* resources = description["sample_resources"].getArray();
    ASSERT_NE (resources, nullptr);
    ASSERT_EQ (resources->size(), 3);
    EXPECT_EQ ((*resources)[0].toString(), "/tmp/two.wav");
    EXPECT_EQ ((*resources)[1].toString(), "/tmp/five.wav");
    // A cloud reference is handed on unchanged and not turned into a local file name.
    EXPECT_EQ ((*resources)[2].toString(), "URL|https://x|/tmp/map|nine|wav,ogg");

    root.select ({ 3 });
    // An empty pad still gives an array under this key, so a receiver can read it without a
    // special case.
    const auto empty = pads[3]->createDragDescription();
    ASSERT_NE (empty["sample_resources"].getArray(), nullptr);
    EXPECT_EQ (empty["sample_resources"][0].toString(), "");
}

TEST_F (PadsFixture, FiveFilesOnPad14FillOnlyTheLastTwoPads)
{
    quarn_test::TemporaryFolder folder;
    juce::StringArray files;
    for (int i = 0; i < 5; ++i)
        files.add (quarn_test::writeDrumHitWav (folder.getChildFile ("hit" + juce::String (i) + ".wav"), i, 44100.0).getFullPathName());
    files.add (folder.get().getFullPathName());
    files.add (folder.getChildFile ("notes.txt").getFullPathName());

    // The folder and the text file are filtered out, which leaves the five sounds.
    EXPECT_EQ (pads[14]->filterAudioFiles (files).size(), 5);

    // The count is taken before the drop, because all placed files together may add only one step.
    const auto stepsBefore = root.undo().getNumTransactions();
    pads[14]->dropFiles (files, {});
    EXPECT_EQ (root.pad (14).samplePath.getValue().toString(), "") << "the files are analysed away from the message thread";
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return ! pads[14]->isAnalysingDroppedFiles(); }));
    EXPECT_EQ (root.undo().getNumTransactions(), stepsBefore + 1);
    EXPECT_EQ (root.lastUndoName(), "Drop multiple sample files");
    // Files fill pads upwards from the one dropped on: the first goes to 14, the second to 15. Pad
    // 16 exists in the kit but stays empty, so the last three files are not placed.
    EXPECT_EQ (root.pad (14).samplePath.getValue().toString(), files[0]);
    EXPECT_EQ (root.pad (15).samplePath.getValue().toString(), files[1]);
    EXPECT_EQ (root.pad (16).samplePath.getValue().toString(), "");
    EXPECT_EQ (root.pad (14).libraryUuid.getValue().toString(), "EXTERNAL");
    EXPECT_EQ (static_cast<int> (root.pad (15).quality.getValue()), 0);
    EXPECT_EQ (root.selection(), std::vector<int> { 14 });

    root.undo().undo();
    EXPECT_EQ (root.pad (14).samplePath.getValue().toString(), "");
    EXPECT_EQ (root.pad (15).samplePath.getValue().toString(), "");

    // A single file gets an undo name of its own, which shows the pad's earlier sample index, here
    // -1.
    pads[3]->dropFiles ({ files[2] }, {});
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return ! pads[3]->isAnalysingDroppedFiles(); }));
    EXPECT_EQ (root.lastUndoName(), "Changed Drum 3 from sample -1 to External Sample");

    // A FIFO named as audio would hold the message thread in its open for ever.
    const auto fifo = folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (pads[4]->filterAudioFiles ({ fifo.getFullPathName() }).isEmpty());

    const auto before = root.undo().getNumTransactions();
    // Refused files must leave no step behind and must not move the selection from pad 3, in the
    // plain mode as well as in the ctrl mode.
    for (const auto& refused : { folder.getChildFile ("missing.wav"), fifo })
    {
        pads[4]->dropFiles ({ refused.getFullPathName() }, {});
        pads[4]->dropFiles ({ refused.getFullPathName() }, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    }
    EXPECT_EQ (root.undo().getNumTransactions(), before);
    EXPECT_EQ (root.selection(), std::vector<int> { 3 });
}

TEST_F (PadsFixture, APadRemovedWhileItsDroppedFilesAreAnalysedPlacesNothing)
{
    quarn_test::TemporaryFolder folder;
    juce::StringArray files;
    for (int i = 0; i < 3; ++i)
        files.add (quarn_test::writeDrumHitWav (folder.getChildFile ("hit" + juce::String (i) + ".wav"), i, 44100.0).getFullPathName());
    const auto stepsBefore = root.undo().getNumTransactions();

    pads[5]->dropFiles (files, {});
    // Makes sure that the analysis is still running; otherwise destroying the pad would prove
    // nothing.
    ASSERT_TRUE (pads[5]->isAnalysingDroppedFiles());
    pads[5].reset();
    // First the job has to end, then the messages it may have posted have to be delivered; only
    // after both can a late placement be ruled out.
    ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }));
    quarn_test::pumpMessages (50);

    // Three files dropped on pad 5 would have filled pads 5, 6 and 7.
    for (int pad = 5; pad < 8; ++pad)
        EXPECT_EQ (root.pad (pad).samplePath.getValue().toString(), "") << pad;
    EXPECT_EQ (root.undo().getNumTransactions(), stepsBefore);
}

TEST_F (PadsFixture, ALongAnalysisOfDroppedFilesShowsOnThePadsLoadingRing)
{
    quarn_test::TemporaryFolder folder;
    juce::StringArray files;
    // Long sounds, so that the analysis runs long enough to report.
    for (int i = 0; i < 16; ++i)
        files.add (quarn_test::writeLevelWav (folder.getChildFile ("long" + juce::String (i) + ".wav"), 0.1f * (float) (i % 8 + 1), 441000, 44100.0)
                       .getFullPathName());

    // A negative progress means that no analysis is shown; from 0 upwards the ring is drawn.
    EXPECT_LT (pads[0]->getDropProgress(), 0.0f);
    const auto before = pads[0]->createComponentSnapshot (pads[0]->getLocalBounds());
    // Taken before the drop, so that the jobs wait and the ring can be pictured before any file is
    // done.
    quarn_test::HeldJobThreads held;
    pads[0]->dropFiles (files, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return pads[0]->getDropProgress() >= 0.0f; }));
    const auto waiting = pads[0]->createComponentSnapshot (pads[0]->getLocalBounds());
    // The ring's outline crosses the pad's vertical centre line above its middle.
    auto differs = false;
    // Compares the pixels on the vertical centre line in the upper half of the pad and stops at
    // the first difference.
    for (int y = 0; y < pads[0]->getHeight() / 2 && ! differs; ++y)
        differs = before.getPixelAt (pads[0]->getWidth() / 2, y) != waiting.getPixelAt (pads[0]->getWidth() / 2, y);
    EXPECT_TRUE (differs) << "the ring shows over the pad";

    held.release();
    // The analysis may finish between two looks at the progress, so its end counts as success too
    // and the wait cannot hang on a value that was skipped.
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return pads[0]->getDropProgress() > 0.2f || ! pads[0]->isAnalysingDroppedFiles(); }, 60000));
    quarn_test::writePicture (pads[0]->createComponentSnapshot (pads[0]->getLocalBounds()), "pad-dropped-files-progress");

    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return ! pads[0]->isAnalysingDroppedFiles(); }, 60000));
    EXPECT_LT (pads[0]->getDropProgress(), 0.0f) << "the ring goes once the files are placed";
}

TEST_F (PadsFixture, LoadProgressShowsMissingFilesAndWaveforms)
{
    auto& sample = root.pad (0);
    sample.samplePath.setValue ("/tmp/missing.wav", nullptr);
    // A progress of -1 reports a file that could not be found, 0 a load that is starting and 1 a
    // finished one. Going back to 0 has to clear the warning.
    sample.loadProgress.setValue (-1, nullptr);
    EXPECT_TRUE (pads[0]->isMissing());
    EXPECT_TRUE (pads[0]->getOutline().isAlert());

    sample.loadProgress.setValue (0, nullptr);
    EXPECT_FALSE (pads[0]->isMissing());

    audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("test", 1, 4410, 44100.0);
    buffer->getAudio().clear();
    // The buffer is in place before the progress reaches 1, because that notice makes the pad
    // build its thumbnail from it.
    sample.loadedBuffer = buffer;
    sample.sampleColour.setValue ("ff11aa33", nullptr);
    sample.loadProgress.setValue (1, nullptr);
    EXPECT_FALSE (pads[0]->isMissing());
    EXPECT_EQ (pads[0]->getThumbnail().getNumChannels(), 1);
    EXPECT_EQ (pads[0]->getDisplayColour(), juce::Colour (0xff11aa33));

    // A buffer without a sample rate draws nothing rather than dividing by zero.
    sample.loadedBuffer = new audio::ReferenceCountedBuffer ("zero", 1, 100, 0.0);
    // The progress already stands at 1; going through 0 makes the second 1 a change again.
    sample.loadProgress.setValue (0, nullptr);
    sample.loadProgress.setValue (1, nullptr);
    EXPECT_EQ (pads[0]->getThumbnail().getNumChannels(), 0);
    sample.loadedBuffer = nullptr;
}

namespace
{
// The same pads in layout 3, where the buttons depend on the size at which a pad is shown.
struct DenseGridFixture : PadsFixture
{
    DenseGridFixture() : PadsFixture (3) {}
};
} // namespace

TEST_F (DenseGridFixture, ButtonsShowOnHoverOnlyWhenLargeEnough)
{
    // At scale 1 the hover is recorded in the kit, yet the 100 pixel pad is too small for its
    // buttons. A locked pad shows its lock all the same.
    pads[2]->setHovered (true, true);
    stage.finishAnimations();
    EXPECT_FALSE (pads[2]->getRandomizeButton().isShown());
    EXPECT_FALSE (pads[2]->getLockButton().isShown());
    EXPECT_EQ (static_cast<int> (root.kit->hoveredDrumIndex.getValue()), 2);

    root.pad (2).isLockedFromRandom.setValue (true, nullptr);
    EXPECT_TRUE (pads[2]->getLockButton().isShown());

    // At 1.25 the pad covers 125 pixels, enough for the hover button, which must appear without a
    // new hover.
    root.application->uiScale.setValue (1.25, nullptr);
    EXPECT_TRUE (pads[2]->getRandomizeButton().isShown());

    // Leaving the pad hides the hover button and sets the hovered index to -1; the lock stays for
    // as long as the pad is locked.
    pads[2]->setHovered (false, true);
    EXPECT_FALSE (pads[2]->getRandomizeButton().isShown());
    EXPECT_TRUE (pads[2]->getLockButton().isShown());
    EXPECT_EQ (static_cast<int> (root.kit->hoveredDrumIndex.getValue()), -1);
    EXPECT_EQ (pads[2]->getLabelText(), juce::String (model::getCategoryDisplayName (root.kit->getPadName (2), true)));
}

TEST_F (PadsFixture, CtrlDropsMatchFilesToPadsOfTheirCategory)
{
    quarn_test::TemporaryFolder folder;
    // Both files are written from the same arguments, so the analysis has to give them one
    // category.
    const auto first = quarn_test::writeDrumHitWav (folder.getChildFile ("a.wav"), 3, 44100.0).getFullPathName();
    const auto second = quarn_test::writeDrumHitWav (folder.getChildFile ("b.wav"), 3, 44100.0).getFullPathName();

    analysis::LibrarySample record;
    // The category is taken from the analysis itself, so the test does not depend on which one
    // these sounds happen to get.
    ASSERT_EQ (model::PadAssignment::analyseFile (first, record), "");
    const auto category = juce::String::fromUTF8 (record.category.c_str());

    // Two pads hold samples of the files' category; every other pad holds another one.
    for (int pad = 0; pad < 16; ++pad)
        root.pad (pad).sampleCategory.setValue (pad == 6 || pad == 11 ? category : juce::String ("not_this_one"), nullptr);

    // With ctrl the files go to pads of their category in pad order, first to 6 and then to 11.
    // Pad 0, where they were dropped, stays empty, and the first filled pad becomes the selection.
    pads[0]->dropFiles ({ first, second }, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return ! pads[0]->isAnalysingDroppedFiles(); }));
    EXPECT_EQ (root.lastUndoName(), "Drop multiple sample files");
    EXPECT_EQ (root.pad (6).samplePath.getValue().toString(), first);
    EXPECT_EQ (root.pad (11).samplePath.getValue().toString(), second);
    EXPECT_EQ (root.pad (0).samplePath.getValue().toString(), "");
    EXPECT_EQ (root.selection(), std::vector<int> { 6 });
}

namespace
{
/** Stands where the root view stands over the pads: the nearest owner of the editor's dialog. */
struct PadDialogHost final : public juce::Component, public view::ConfirmationDialogOwner
{
    PadDialogHost() { attachTo (this); }
};
} // namespace

TEST_F (PadsFixture, RefusedDroppedAudioFilesAreNamedWithTheirReason)
{
    quarn_test::TemporaryFolder folder;
    PadDialogHost host;
    // The pads are moved under the host, so that looking upwards from a pad for the owner of the
    // dialog ends there.
    stage.addAndMakeVisible (host);
    host.setBounds (0, 0, 900, 400);
    for (auto& pad : pads)
        host.addAndMakeVisible (*pad);
    auto& dialog = host.getDialog();

    const auto write = [&folder] (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        // Writing no bytes deletes a file: an empty one is made.
        EXPECT_TRUE (bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    };
    // A fixed seed gives the same bytes on each run.
    juce::MemoryBlock noise (4096);
    juce::Random (93).fillBitsRandomly (noise.getData(), noise.getSize());
    const auto device = folder.getChildFile ("device.wav");
    ASSERT_EQ (::mkfifo (device.getFullPathName().toRawUTF8(), 0600), 0);

    // Each entry fails in a different way, from unreadable contents to a path that is no regular
    // file. The label serves the trace message only.
    const std::pair<const char*, juce::File> refusedFiles[] = {
        { "damaged", write ("damaged.wav", noise) },
        { "empty", write ("empty.wav", {}) },
        { "absurd header", write ("absurd.wav", quarn_test::crafted_audio::wav (2.0e9, 2, 16, 1000)) },
        { "a device", device },
    };

    // Returns false when the analysis does not end in time, which is why callers assert on the
    // result.
    const auto drop = [this] (int pad, const juce::StringArray& files, juce::ModifierKeys modifiers)
    {
        pads[(size_t) pad]->dropFiles (files, modifiers);
        return quarn_test::pumpUntil ([this, pad] { return ! pads[(size_t) pad]->isAnalysingDroppedFiles(); });
    };

    // The reason follows the file's name: more than the name alone is said.
    const auto saysWhy = [&dialog] (const juce::File& file)
    {
        // Takes what follows the file's name and strips a colon and blanks: "empty.wav:" alone
        // fails, while a text after the colon passes.
        const auto text = dialog.getMessageLabel().getText();
        const auto afterName = text.fromFirstOccurrenceOf (file.getFileName(), false, false);
        return text.contains (file.getFileName()) && afterName.trimStart().trimCharactersAtStart (":").trim().isNotEmpty();
    };

    for (const auto& [label, file] : refusedFiles)
    {
        SCOPED_TRACE (label);
        for (const auto modifiers : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) })
        {
            EXPECT_TRUE (pads[4]->isInterestedInFileDrag ({ file.getFullPathName() })) << "a refusal is said, not a drop turned away";
            ASSERT_TRUE (drop (4, { file.getFullPathName() }, modifiers));
            EXPECT_TRUE (dialog.isVisible());
            EXPECT_TRUE (saysWhy (file)) << dialog.getMessageLabel().getText();
            EXPECT_EQ (root.pad (4).samplePath.getValue().toString(), "");
            // Closes the message, so that the visibility checked in the next round belongs to the
            // next drop.
            dialog.pressButton (0);
        }
    }

    // Among good files, only the refused ones are named; the good ones land.
    const auto good = quarn_test::writeDrumHitWav (folder.getChildFile ("good.wav"), 1, 44100.0);
    // One good file between two refused ones' worth of trouble: it lands on pad 4, and one message
    // names both others with a reason each.
    ASSERT_TRUE (drop (4, { good.getFullPathName(), refusedFiles[0].second.getFullPathName(), refusedFiles[1].second.getFullPathName() }, {}));
    EXPECT_EQ (root.pad (4).samplePath.getValue().toString(), good.getFullPathName());
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_TRUE (saysWhy (refusedFiles[0].second)) << dialog.getMessageLabel().getText();
    EXPECT_TRUE (saysWhy (refusedFiles[1].second)) << dialog.getMessageLabel().getText();
    EXPECT_FALSE (dialog.getMessageLabel().getText().contains (good.getFileName())) << dialog.getMessageLabel().getText();
    stage.finishAnimations();
    quarn_test::writePicture (host.createComponentSnapshot (host.getLocalBounds()), "pad-refused-dropped-files");
    dialog.pressButton (0);
    // The dialog goes away through an animation and counts as visible until that has run.
    stage.finishAnimations();
    ASSERT_FALSE (dialog.isVisible());

    // Nothing refused, nothing said.
    ASSERT_TRUE (drop (7, { good.getFullPathName() }, {}));
    stage.finishAnimations();
    EXPECT_FALSE (dialog.isVisible());
}
