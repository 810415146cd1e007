/*
 * Exercises the whole sequencer panel: selecting, clearing, locking, soloing and muting rows,
 * loading stored patterns, importing MIDI files and placing its parts. The basic fixture puts the
 * view on a stage over a PanelModel, and a second one adds stored sequences on disk and lists them
 * in the browser's tree. File reads run on job threads and come back through the message queue, so
 * those tests start a load, pump messages until the view is idle, and then check notes and undo
 * steps. Animations move only while the stage is stepped.
 */
#include "SequencerPanelFixture.h"
#include "audio/ReferenceCountedBuffer.h"
#include "model/DrumCategory.h"
#include "model/SequenceData.h"
#include "model/content/ContentItemHandlers.h"
#include "model/content/ContentObject.h"
#include "view/kit/DrumComponent.h"
#include "support/HeldJobThreads.h"
#include "support/TestHelpers.h"
#include "view/toolkit/ToolkitTestHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <set>

using sequence_fixtures::Span;
using sequence_fixtures::spansOf;

namespace
{
// The models are a base class and the stage is declared before the panel, so the panel is
// destroyed first and never outlives what it refers to. It is held by a unique_ptr so that a test
// can destroy it in the middle of a load or build another.
struct SequencerPanelFixture : public ::testing::Test, public sequencer_test::PanelModel
{
    SequencerPanelFixture()
    {
        stage.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 1200, 458);
        // Lets opening animations finish and queued messages arrive, so that each test starts from
        // a panel at rest.
        stage.run (0.5f);
        quarn_test::pumpMessages (20);
    }

    view::SequenceChannel& row (int index) { return panel->getRow (index); }

    // Calls the panel's click handler directly, without a mouse event, and then gives it 25 rounds
    // of 0.02 s, half a second in all. Time and messages take turns because a message handled in
    // one round can start a movement that later rounds have to finish.
    void click (int index, juce::ModifierKeys mods = {})
    {
        panel->channelClicked (row (index), mods);
        // The rows report their opening asynchronously; the panel lays them out as it hears.
        for (int i = 0; i < 25; ++i)
        {
            stage.run (0.02f);
            quarn_test::pumpMessages (2);
        }
    }

    // The selection is a property that holds an array of channel ids. Any value that is not an
    // array counts as no selection, so the result is then empty.
    std::vector<juce::int64> selectedIds() const
    {
        std::vector<juce::int64> ids;
        if (const auto* array = clip->selectedChannels.getValue().getArray())
            for (const auto& id : *array)
                ids.push_back ((juce::int64) id);
        return ids;
    }

    juce::int64 idOfRow (int index) { return (juce::int64) row (index).getModelChannel().getID(); }

    sequencer_test::PanelStage stage;
    std::unique_ptr<view::SequenceView> panel
        = std::make_unique<view::SequenceView> (*application, *player, *clip, *kit, *browser, undo());
};
} // namespace

// An open row shows mute and solo on its bottom line: a long category name must not lie over them.
TEST_F (SequencerPanelFixture, AnOpenRowKeepsItsCategoryClearOfMuteAndSolo)
{
    kit->getChildOfTypeAt<model::Sample> (0)->sampleCategory.setValue ("hihat_closed", nullptr);
    click (0);
    ASSERT_TRUE (row (0).isExpanded());
    auto& label = row (0).getCategoryLabel();
    const auto area = label.getBounds();
    // The label's box is wider than its words, which end at its right edge, so the box itself may
    // reach under the buttons. The check measures the text back from the right: with a right edge
    // of 190 and 70 pixels of text it would start at 120.
    const auto text = area.withLeft (area.getRight() - juce::roundToInt (label.getFont().getStringWidthFloat (label.getText())));
    EXPECT_FALSE (text.intersects (row (0).getMuteButton().getBounds())) << label.getText();
    EXPECT_FALSE (text.intersects (row (0).getSoloButton().getBounds())) << label.getText();
    quarn_test::writePicture (row (0).createComponentSnapshot (row (0).getLocalBounds().withWidth (200)), "sequencer-row-open-category");

    click (0);
    EXPECT_FALSE (row (0).isExpanded());
    EXPECT_EQ (label.getBottom(), row (0).getHeight()) << "a closed row keeps its category on the bottom line";
}

TEST_F (SequencerPanelFixture, SelectingRows)
{
    ASSERT_EQ (panel->getNumRows(), 16);
    auto& context = panel->getContextArea();

    click (2);
    EXPECT_TRUE (row (2).isExpanded());
    EXPECT_EQ (context.getCurrentPanel(), &context.getChannelPanel());
    EXPECT_EQ (context.getChannelPanel().getHeaderText(), "CHANNEL: clap");
    EXPECT_EQ (selectedIds(), (std::vector<juce::int64> { idOfRow (2) }));
    EXPECT_EQ ((int) kit->selectedDrums.getValue()[0], 2);

    click (2);
    EXPECT_TRUE (panel->getSelectedRows().empty()) << "a second click closes the row";
    EXPECT_EQ (context.getCurrentPanel(), &context.getSequencePanel());
    EXPECT_TRUE (selectedIds().empty());

    click (2);
    // The range takes in both ends: rows 2, 3, 4 and 5.
    click (5, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (panel->getSelectedRows().size(), 4u) << "Shift adds every row between";
    EXPECT_FALSE (row (2).isExpanded()) << "a second selected row collapses the first";
    EXPECT_EQ (selectedIds().size(), 4u);
    // The kit's first selected drum is 5, the row just clicked, and not 2, where the range began.
    EXPECT_EQ ((int) kit->selectedDrums.getValue()[0], 5);

    // Ctrl on a selected row takes it out, so removing 3, 4 and 5 leaves row 2 alone.
    click (3, juce::ModifierKeys::ctrlModifier);
    click (4, juce::ModifierKeys::ctrlModifier);
    click (5, juce::ModifierKeys::ctrlModifier);
    ASSERT_EQ (panel->getSelectedRows().size(), 1u);
    EXPECT_TRUE (row (2).isExpanded()) << "back to one row: its editor opens again";

    // The clip's property is changed from outside here, without a click. The panel has to follow
    // it, since undo or another view could change the selection in the same way.
    clip->selectedChannels.resetToDefault (nullptr);
    EXPECT_TRUE (panel->getSelectedRows().empty());
}

TEST_F (SequencerPanelFixture, SixteenRowsInThreeHundredTwentyPixelsGiveTheOpenRowWeightThreePointEight)
{
    // The emphasis is the weight an open row gets on top of a closed row's 1. With 320 / 16 = 20
    // pixels a row it is 2.8, which makes 3.8, and with 40 pixels a row it is gone.
    EXPECT_FLOAT_EQ (1.0f + view::SequenceView::rowEmphasis (320.0f, 16), 3.8f);
    EXPECT_FLOAT_EQ (view::SequenceView::rowEmphasis (640.0f, 16), 0.0f);

    panel->setBounds (0, 0, 1200, 458); // rows share 458 - 98 - 36 - 40 = 284 px
    click (0);
    const int open = row (0).getHeight();
    const int closed = row (1).getHeight();
    // Heights are whole pixels, hence the wide tolerance. With a weight of 3.8 the 284 pixels are
    // split into 15 + 3.8 = 18.8 shares, about 15.1 for a closed row and 57.4 for the open one,
    // and rounding either of them shifts the ratio.
    EXPECT_NEAR ((float) open / (float) closed, 3.8f, 0.35f);
    EXPECT_EQ (row (0).getBottom(), panel->getChannelArea().getBottom()) << "the lowest pad sits at the bottom";
}

TEST_F (SequencerPanelFixture, DeleteClearsLockedRowsWhileClearAllSkipsThem)
{
    for (const int i : { 0, 1 })
        channel (i).addNote (0, 0, 239, 1.0f, nullptr);
    channel (1).lock.setValue (true, nullptr);

    click (0);
    click (1, juce::ModifierKeys::shiftModifier);
    // True extends the call to the selected rows, 0 and 1, so the locked channel 1 is among the
    // targets and is passed over because of its lock alone.
    panel->clearChannelNotes (true, channel (0));
    EXPECT_EQ (lastUndoName(), "Clear all Sequence Channel notes");
    EXPECT_TRUE (channel (0).getNotes().empty());
    EXPECT_EQ (channel (1).getNotes().size(), 1u) << "locked rows are skipped";

    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (lastUndoName(), "Clear selected Sequencer Channels");
    EXPECT_TRUE (channel (1).getNotes().empty()) << "Delete clears locked rows too";
    // Delete together with Shift is not this command. Returning false tells JUCE that the key was
    // not used, so it can be offered elsewhere.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
}

TEST_F (SequencerPanelFixture, TransactionNamesOfTheSeveralChannelActions)
{
    click (0);
    click (1, juce::ModifierKeys::shiftModifier);
    // Channel 4 is not selected but is the one the call names. The action covers the selected rows
    // and the named one together, so 0, 1 and 4 all lock.
    panel->setChannelsLocked (true, true, channel (4));
    EXPECT_EQ (lastUndoName(), "Lock Sequence Channels");
    for (const int i : { 0, 1, 4 })
        EXPECT_TRUE ((bool) channel (i).lock.getValue()) << i;
    panel->setChannelsLocked (false, true, channel (4));
    EXPECT_EQ (lastUndoName(), "Unlock Sequence Channels");

    const int before = undo().getNumTransactions();
    clip->generatePatternOption.setValue (12, nullptr);
    panel->loadRandomSequence (true, channel (4));
    EXPECT_EQ (undo().getNumTransactions(), before) << "only From Browser loads random patterns";

    clip->generatePatternOption.setValue (1, nullptr);
    panel->loadRandomSequence (true, channel (4));
    EXPECT_EQ (undo().getNumTransactions(), before) << "an empty browser finds nothing; the empty step is dropped";

    panel->getStepSelector().choose (32);
    EXPECT_EQ (lastUndoName(), "Step Resolution");
    const int afterStep = undo().getNumTransactions();
    panel->getMirrorSelector().choose (2);
    EXPECT_EQ (undo().getNumTransactions(), afterStep) << "mirror edit records nothing";
    // Mirror editing is a setting of the note editors, so the test reads it back from a row and
    // finds no step in the undo history.
    EXPECT_EQ (row (0).getNoteEditor().getMirrorPeriod(), 2);
}

TEST_F (SequencerPanelFixture, ARandomizeIconThatLoadsNothingSaysWhy)
{
    auto& dialog = stage.getDialog();
    // Returns nothing while the dialog is hidden. The text of an earlier message can then not
    // satisfy the waits below, which look for any text at all.
    const auto said = [&dialog] { return dialog.isVisible() ? dialog.getMessageLabel().getText() : juce::String(); };
    // A second of stage time after the button lets the dialog finish closing, so that the next
    // case starts with none showing.
    const auto close = [this, &dialog]
    {
        dialog.pressButton (0);
        stage.run (1.0f);
    };

    // Only "From Browser" loads a stored channel: the other generations say so, and what to use.
    for (const auto& [option, name] : { std::pair<int, const char*> { 12, "Random Chaos" }, { 20, "Variation" } })
    {
        clip->generatePatternOption.setValue (option, nullptr);
        panel->loadRandomSequence (false, channel (4));
        EXPECT_TRUE (said().contains ("\"From Browser\"")) << name << ": " << said();
        EXPECT_TRUE (said().contains (name)) << said();
        if (option == 12)
        {
            stage.run (1.0f);
            quarn_test::writePicture (stage.createComponentSnapshot (stage.getLocalBounds()), "sequencer-random-icon-not-from-browser");
        }
        close();
    }

    // From Browser before the content folder is read: nothing is known yet. The answer follows
    // the browser's listing of its channels, made beside the user's actions.
    clip->generatePatternOption.setValue (1, nullptr);
    panel->loadRandomSequence (false, channel (4));
    // The reply comes later than the call, so the test pumps messages until a text appears.
    EXPECT_TRUE (quarn_test::pumpUntil ([&said] { return said().isNotEmpty(); }));
    EXPECT_TRUE (said().contains ("not been read")) << said();
    close();

    // Read, with nothing stored: the category looked for is named.
    browser->contentState.setValue (model::BrowserModel::contentDatabaseLoaded, nullptr);
    // The message names the category of the pad that the channel plays, in the form shown to users
    // and not as the stored key. The test therefore goes from channel to pad to category to
    // display name.
    const auto pad = (int) channel (4).target.getValue();
    const auto category = kit->getChildOfTypeAt<model::Sample> (pad)->sampleCategory.getValue().toString();
    const juce::String shown (model::getCategoryDisplayName (category.toStdString(), false));
    // Needed because each text contains the empty string: without a name, the check on the message
    // would pass whatever it said.
    ASSERT_TRUE (shown.isNotEmpty());
    panel->loadRandomSequence (false, channel (4));
    EXPECT_TRUE (quarn_test::pumpUntil ([&said] { return said().isNotEmpty(); }));
    EXPECT_TRUE (said().contains (shown)) << said();
    EXPECT_FALSE (panel->isLoadingRandomSequence());
    stage.run (1.0f);
    quarn_test::writePicture (stage.createComponentSnapshot (stage.getLocalBounds()), "sequencer-random-icon-nothing-stored");
    close();
}

namespace
{
using StepPattern = std::vector<int>;

/** Stored sequences in a temporary content folder, listed in the browser's content tree as its
    database loader leaves it; each stored channel has one category and notes on the given steps.
    With one stored channel per category the random pick is always that channel. */
struct RandomPatternFixture : public SequencerPanelFixture
{
    RandomPatternFixture()
    {
        // Option 1 is "From Browser", the one generation under which the panel loads stored
        // channels.
        clip->generatePatternOption.setValue (1, nullptr);
        folder.getChildFile ("Sequences").createDirectory();
        juce::ValueTree root (model::ids::content::rootType,
                              { { model::ids::content::resourcePath, folder.get().getFullPathName() } });
        // Copies of a ValueTree refer to the same node. Whatever store() appends to sequences
        // later therefore shows up under root, and so in the browser's tree.
        sequences = juce::ValueTree (model::ids::content::folderType, { { model::ids::content::name, "Sequences" } });
        root.appendChild (sequences, nullptr);

        store ("Rock", { { "kick", { 0, 4, 8, 12 } }, { "snare", { 4, 12 } } });
        // Two beats are 8 steps, so steps 2 and 6 return at 10 and 14, at 18 and 22, and at 26 and
        // 30 until the 8 beats are full.
        store ("Claps", { { "clap", { 2, 6 } } }, 2.0); // shorter than the clip: repeated to its length
        // The file is spoiled after store() has listed it, so the pick still finds the hats and it
        // is the reading that fails.
        const auto hats = store ("Hats", { { "hihat_closed", { 0, 1, 2, 3 } } });
        hats.replaceWithText ("<not a sequence"); // listed, but no longer readable

        browser->getContentTree() = root;
    }

    juce::File store (const juce::String& name, const std::vector<std::pair<const char*, StepPattern>>& channels,
                      std::optional<double> beats = {})
    {
        // Builds a clip in memory with one channel for each category, writes it to a file, and
        // appends the matching node to the tree. The file and the node come from the same clip, so
        // the listing agrees with what a load will read. The path is returned so that a caller can
        // overwrite the file.
        model::SequenceClip stored;
        stored.name.setValue (name, nullptr);
        stored.lengthBeats.setValue (beats.value_or ((double) clip->lengthBeats.getValue()), nullptr);
        for (const auto& [category, steps] : channels)
        {
            auto* added = stored.addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
            added->targetCategory.setValue (category, nullptr);
            // The channel gets the clip's own length, so a clip of 2 beats holds channels of 2
            // beats and a load has something to repeat.
            added->lengthBeats.setValue (stored.lengthBeats.getValue(), nullptr);
            for (const int step : steps)
                added->addNote (0, step * 240, step * 240 + 239, 1.0f, nullptr);
        }
        const auto file = folder.getChildFile ("Sequences").getChildFile (name + ".qnd");
        EXPECT_TRUE (model::writeSequenceFile (stored, file, nullptr).isEmpty());
        auto node = model::makeSequenceContentNode (stored, false);
        node.setProperty (model::ids::content::sourceFile, file.getFileName(), nullptr);
        sequences.appendChild (node, nullptr);
        return file;
    }

    // The reverse of store(): a sixteenth is 240 ticks, so a note starting at 960 is step 4. The
    // division drops any remainder, and the sort makes the result independent of the order in
    // which the notes were added.
    StepPattern stepsOf (const model::SequenceChannel& each) const
    {
        StepPattern steps;
        for (auto* note : each.getNotes())
            steps.push_back ((int) note->start.getValue() / 240);
        std::sort (steps.begin(), steps.end());
        return steps;
    }

    /** Kick, snare, clap and closed hats selected, the kick with a note of its own. */
    void selectFourRows()
    {
        // Step 1 is in none of the kick's stored steps 0, 4, 8 and 12. Finding exactly { 1 } later
        // therefore proves that nothing was loaded, or that an undo brought the old note back.
        channel (0).addNote (0, 240, 479, 1.0f, nullptr);
        click (0);
        click (3, juce::ModifierKeys::shiftModifier);
        // A failed ASSERT leaves only this helper and not the test that called it.
        ASSERT_EQ (panel->getSelectedRows().size(), 4u);
    }

    bool waitForLoad() { return quarn_test::pumpUntil ([this] { return ! panel->isLoadingRandomSequence(); }); }

    quarn_test::TemporaryFolder folder;
    juce::ValueTree sequences;
    /** The stored clap pattern over the 8-beat clip. */
    const StepPattern clapsRepeated { 2, 6, 10, 14, 18, 22, 26, 30 };
};
} // namespace

TEST_F (RandomPatternFixture, LoadRandomSequenceReadsTheFilesInTheBackgroundAndAppliesThemInOneUndoStep)
{
    selectFourRows();
    const int before = undo().getNumTransactions();

    panel->loadRandomSequence (true, channel (0));
    EXPECT_TRUE (panel->isLoadingRandomSequence());
    EXPECT_FALSE (row (0).getRandomizeButton().isEnabled()) << "the icons show the load is running";
    EXPECT_EQ (stepsOf (channel (0)), StepPattern { 1 }) << "nothing changes before the files are read";
    quarn_test::writePicture (panel->createComponentSnapshot (panel->getLocalBounds()), "sequencer-panel-random-load-busy");
    // The step count checked further down is what proves this: a second load would have added
    // another step.
    panel->loadRandomSequence (true, channel (0)); // a second click while busy adds nothing

    ASSERT_TRUE (waitForLoad());
    EXPECT_TRUE (row (0).getRandomizeButton().isEnabled());
    EXPECT_EQ (stepsOf (channel (0)), (StepPattern { 0, 4, 8, 12 }));
    EXPECT_EQ (stepsOf (channel (1)), (StepPattern { 4, 12 }));
    EXPECT_EQ (stepsOf (channel (2)), clapsRepeated);
    // A set drops duplicates, so its size equals the number of notes only if no two share a uuid.
    // It is also sorted, which makes its last element the highest one.
    std::set<int> uuids;
    for (auto* note : channel (2).getNotes())
        uuids.insert ((int) note->uuid.getValue());
    EXPECT_EQ (uuids.size(), clapsRepeated.size()) << "repeated notes get uuids of their own";
    EXPECT_GT ((int) channel (2).nextUuid.getValue(), *uuids.rbegin());
    EXPECT_TRUE (channel (3).getNotes().empty()) << "an unreadable file leaves its channel as it was";
    // Three channels have changed, yet there is one new step, because the results are applied
    // together after the last file was read.
    EXPECT_EQ (undo().getNumTransactions(), before + 1);
    EXPECT_EQ (lastUndoName(), "Load Random Sequences");

    undo().undo();
    EXPECT_EQ (stepsOf (channel (0)), StepPattern { 1 });
    EXPECT_TRUE (channel (1).getNotes().empty());
    EXPECT_TRUE (channel (2).getNotes().empty());

    // With the selection gone, the load below has a single target, which also changes the name of
    // its step.
    clip->selectedChannels.resetToDefault (nullptr);
    // An open transaction stands for a drag in progress. Notes applied now would become part of
    // the drag's step, and one undo would then take back both.
    undo().beginTransaction ("Dragging a note", false);
    channel (5).addNote (0, 0, 239, 1.0f, nullptr);
    panel->loadRandomSequence (false, channel (2));
    // This gives the read ample time to finish, so a load that is still pending afterwards is
    // waiting for the transaction and not for the file.
    quarn_test::pumpMessages (300);
    EXPECT_TRUE (panel->isLoadingRandomSequence()) << "the patterns wait while a drag holds its undo step open";
    EXPECT_TRUE (channel (2).getNotes().empty());
    undo().endTransaction();
    ASSERT_TRUE (waitForLoad());
    EXPECT_EQ (lastUndoName(), "Load Random Sequence") << "one channel: no plural";
    EXPECT_EQ (stepsOf (channel (2)), clapsRepeated);
    undo().undo();
    EXPECT_TRUE (channel (2).getNotes().empty());
    EXPECT_EQ (channel (5).getNotes().size(), 1u) << "the drag's step is a step of its own";
}

TEST_F (RandomPatternFixture, NewChannelFromTheBrowserReadsTheFilesOnAJobAndAppliesThemInOneUndoStep)
{
    selectFourRows();
    auto& context = panel->getContextArea().getChannelPanel();
    ASSERT_EQ (context.getSelectedChannels().size(), 4u);
    const int before = undo().getNumTransactions();

    // This route goes through the channel panel, which has a busy flag and an undo name of its
    // own. It keeps the same order as a load from a row: read the files first, then apply what was
    // read in one step.
    context.newChannel();
    EXPECT_TRUE (context.isReadingPicks());
    EXPECT_EQ (stepsOf (channel (0)), StepPattern { 1 }) << "nothing changes before the files are read";

    ASSERT_TRUE (quarn_test::pumpUntil ([&context] { return ! context.isReadingPicks(); }));
    EXPECT_EQ (stepsOf (channel (0)), (StepPattern { 0, 4, 8, 12 }));
    EXPECT_EQ (stepsOf (channel (1)), (StepPattern { 4, 12 }));
    EXPECT_FALSE (channel (2).getNotes().empty());
    EXPECT_TRUE (channel (3).getNotes().empty()) << "an unreadable file leaves its channel as it was";
    EXPECT_EQ (undo().getNumTransactions(), before + 1);
    EXPECT_EQ (lastUndoName(), "Generate Sequence: Pick random Sequence Channel from Browser");

    undo().undo();
    EXPECT_EQ (stepsOf (channel (0)), StepPattern { 1 });
    EXPECT_TRUE (channel (1).getNotes().empty());
    EXPECT_TRUE (channel (2).getNotes().empty());
}

TEST_F (RandomPatternFixture, ReadsThatTakeLongShowTheirProgressUntilTheyAreApplied)
{
    selectFourRows();
    {
        // Holds the jobs back until release(), so that the read lasts long enough for the progress
        // bar to appear. The inner braces end this hold before the second one is made below.
        quarn_test::HeldJobThreads held;
        panel->loadRandomSequence (true, channel (0));
        ASSERT_TRUE (quarn_test::pumpUntil ([this] { return panel->getJobProgress().isVisible(); }));
        EXPECT_TRUE (panel->getLocalBounds().contains (panel->getJobProgress().getBounds()));
        quarn_test::writePicture (panel->createComponentSnapshot (panel->getLocalBounds()), "sequencer-panel-random-load-progress");
        held.release();
        ASSERT_TRUE (waitForLoad());
        EXPECT_FALSE (panel->getJobProgress().isVisible()) << "the bar goes once the patterns are applied";
    }

    auto& context = panel->getContextArea().getChannelPanel();
    // The same check for the channel panel, which shows a progress bar of its own inside its own
    // bounds.
    quarn_test::HeldJobThreads held;
    context.newChannel();
    ASSERT_TRUE (quarn_test::pumpUntil ([&context] { return context.getPickProgress().isVisible(); }));
    EXPECT_TRUE (context.getLocalBounds().contains (context.getPickProgress().getBounds()));
    quarn_test::writePicture (context.createComponentSnapshot (context.getLocalBounds()), "sequencer-channel-context-pick-progress");
    held.release();
    ASSERT_TRUE (quarn_test::pumpUntil ([&context] { return ! context.isReadingPicks(); }));
    EXPECT_FALSE (context.getPickProgress().isVisible());
}

TEST_F (RandomPatternFixture, NewChannelPicksReadDuringADragWaitForItsStepToClose)
{
    selectFourRows();
    auto& context = panel->getContextArea().getChannelPanel();
    // Opened before the picks are asked for, so the step is already held when their results
    // arrive.
    undo().beginTransaction ("Dragging a note", false);
    channel (5).addNote (0, 0, 239, 1.0f, nullptr);

    context.newChannel();
    quarn_test::pumpMessages (300);
    EXPECT_EQ (stepsOf (channel (0)), StepPattern { 1 }) << "the picks wait while a drag holds its undo step open";
    EXPECT_TRUE (context.isReadingPicks());

    // Closing the drag's step is all that happens between the two checks, so this alone has to let
    // the waiting picks through.
    undo().endTransaction();
    ASSERT_TRUE (quarn_test::pumpUntil ([&context] { return ! context.isReadingPicks(); }));
    EXPECT_EQ (stepsOf (channel (0)), (StepPattern { 0, 4, 8, 12 }));
    EXPECT_EQ (lastUndoName(), "Generate Sequence: Pick random Sequence Channel from Browser");
    undo().undo();
    EXPECT_EQ (stepsOf (channel (0)), StepPattern { 1 });
    EXPECT_EQ (channel (5).getNotes().size(), 1u) << "the drag's step is a step of its own";
}

TEST_F (RandomPatternFixture, ANewChannelPickWhosePanelGoesAwayAppliesNothing)
{
    selectFourRows();
    const int before = undo().getNumTransactions();
    panel->getContextArea().getChannelPanel().newChannel();
    panel.reset();
    // The job keeps running after its panel has gone. The test waits until no job is left and then
    // pumps messages, so a result that was still sent would have arrived before the checks.
    ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }));
    quarn_test::pumpMessages (50);

    EXPECT_EQ (stepsOf (channel (0)), StepPattern { 1 });
    EXPECT_TRUE (channel (1).getNotes().empty());
    EXPECT_EQ (undo().getNumTransactions(), before);
}

TEST_F (RandomPatternFixture, ALoadWhosePanelGoesAwayAppliesNothing)
{
    for (const bool filesReadFirst : { false, true })
    {
        SCOPED_TRACE (filesReadFirst ? "the panel goes after the files are read" : "the panel goes at once");
        // Each round destroys its panel, so each round has to build a new one.
        panel = std::make_unique<view::SequenceView> (*application, *player, *clip, *kit, *browser, undo());
        panel->loadRandomSequence (false, channel (0));
        ASSERT_TRUE (panel->isLoadingRandomSequence());
        const int before = undo().getNumTransactions();
        // Sleeping blocks the message thread: the job can finish, but its result stays
        // undelivered. The panel then goes between the end of the read and the delivery, which
        // pumping messages would not allow.
        if (filesReadFirst)
            juce::Thread::sleep (300); // the result waits in the message queue

        panel.reset();
        quarn_test::pumpMessages (300);
        EXPECT_TRUE (channel (0).getNotes().empty());
        EXPECT_EQ (undo().getNumTransactions(), before);
    }
}

TEST_F (RandomPatternFixture, ChannelsThatGoOrLockWhileTheFilesAreReadAreLeftAlone)
{
    selectFourRows();
    // Taken as pointers because indices move: once the kick is removed, channel (1) is the clap
    // and no longer the snare. The kick's pointer must not be used after its removal.
    auto* kick = &channel (0);
    auto* snare = &channel (1);
    panel->loadRandomSequence (true, *kick);
    clip->removeGivenChildGroup (kick, nullptr);
    // The lock is set after the load was asked for, so a check made only at the start would miss
    // it. Locks have to be looked at again when the notes are applied.
    snare->lock.setValue (true, nullptr);
    ASSERT_TRUE (waitForLoad());
    EXPECT_TRUE (snare->getNotes().empty()) << "locked meanwhile";
    EXPECT_EQ (stepsOf (channel (1)), clapsRepeated) << "the clap, now second, is loaded";
    EXPECT_EQ (lastUndoName(), "Load Random Sequences");

    const int before = undo().getNumTransactions();
    auto* clap = &channel (1);
    panel->loadRandomSequence (false, *clap);
    ASSERT_TRUE (panel->isLoadingRandomSequence());
    // No message is pumped between this removal and the next check, so the load has to end on the
    // removal itself and not when the file has been read.
    clip->removeGivenChildGroup (clap, nullptr);
    EXPECT_FALSE (panel->isLoadingRandomSequence()) << "with every target gone the load is given up";
    EXPECT_TRUE (panel->getRow (0).getRandomizeButton().isEnabled());
    quarn_test::pumpMessages (300);
    EXPECT_EQ (undo().getNumTransactions(), before);
}

namespace
{
/** Stands in for the panel: writes down what a row asks of it. */
struct RecordingOwner final : public view::SequenceChannel::Owner
{
    void channelClicked (view::SequenceChannel& row, juce::ModifierKeys) override { note ("click", &row.getModelChannel()); }

    void setChannelsLocked (bool locked, bool includeSelection, model::SequenceChannel& channel) override
    {
        // The suffix records whether the row asked for the whole selection or for itself alone,
        // which gives texts such as "lock" and "lock selection".
        note (juce::String (locked ? "lock" : "unlock") + (includeSelection ? " selection" : ""), &channel);
    }

    void clearChannelNotes (bool includeSelection, model::SequenceChannel& channel) override
    {
        note (juce::String ("clear") + (includeSelection ? " selection" : ""), &channel);
    }

    void loadRandomSequence (bool includeSelection, model::SequenceChannel& channel) override
    {
        note (juce::String ("randomize") + (includeSelection ? " selection" : ""), &channel);
    }

    // Both lists grow together, so entry i of each describes the same call.
    void note (const juce::String& call, const model::SequenceChannel* channel)
    {
        calls.add (call);
        channels.push_back (channel);
    }

    juce::StringArray calls;
    std::vector<const model::SequenceChannel*> channels;
};

// Presses and releases at the centre of the target by calling its handlers directly. The event
// skips JUCE's search for the component under the mouse, so whatever lies on top of the target
// does not matter.
void releaseOn (juce::Component& target)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    target.mouseDown (sequencer_test::mouseAt (target, centre));
    target.mouseUp (sequencer_test::mouseAt (target, centre));
}
} // namespace

TEST (SequencerRowOwner, ARowSendsItsClicksAndActionsToTheOwnerItWasGiven)
{
    sequencer_test::PanelModel model;
    sequencer_test::PanelStage stage;
    RecordingOwner owner;
    auto& channel = model.channel (2);
    // The row is declared last and so goes first, before the stage it sits on and the owner it
    // reports to.
    view::SequenceChannel row (owner, channel, *model.player, *model.clip, *model.kit, nullptr, &model.undo());
    stage.addAndMakeVisible (row);
    row.setBounds (0, 0, 1200, 60);
    stage.run (0.5f);

    struct Case
    {
        const char* what;
        std::function<void()> act;
        const char* call;
    };
    // The cases share one row and build on each other. The owner only writes calls down and never
    // changes the lock in the model, so the "unlock" of the second click has to come from the
    // row's own button. The third click on the lock is then a "lock" again, now for the selection.
    // The randomize icon does not toggle and sends the same call twice.
    const Case cases[] {
        { "a click on the row", [&] { row.mouseUp (sequencer_test::mouseAt (row, { 600.0f, 30.0f })); }, "click" },
        { "the lock", [&] { releaseOn (row.getLockButton()); }, "lock" },
        { "the lock again", [&] { releaseOn (row.getLockButton()); }, "unlock" },
        { "the randomize icon", [&] { releaseOn (row.getRandomizeButton()); }, "randomize" },
        { "the randomize icon again", [&] { releaseOn (row.getRandomizeButton()); }, "randomize" },
        { "the lock of a selected row", [&]
          {
              row.setSelected (true, false);
              releaseOn (row.getLockButton());
          },
          "lock selection" },
    };

    for (const auto& c : cases)
    {
        owner.calls.clear();
        owner.channels.clear();
        c.act();
        EXPECT_EQ (owner.calls.joinIntoString (", "), juce::String (c.call)) << c.what;
        // Compares with a list of the same length filled with this row's channel, so a call that
        // named any other channel fails.
        EXPECT_EQ (owner.channels, std::vector<const model::SequenceChannel*> ((size_t) owner.calls.size(), &channel)) << c.what;
    }
}

TEST_F (SequencerPanelFixture, DroppingAMidiFile)
{
    quarn_test::TemporaryFolder folder;
    const auto bytes = sequencer_test::midiFileWith ({ { 35, 0.0, 1.0f }, { 36, 1.0, 1.0f } });
    const auto groove = folder.getChildFile ("Groove.MID");
    groove.replaceWithData (bytes.getData(), bytes.getSize());
    const auto wav = folder.getChildFile ("Kick.wav");
    // The .wav file holds the same MIDI bytes, so it is its name that gets it refused. The
    // groove's upper-case extension has to be accepted all the same.
    wav.replaceWithData (bytes.getData(), bytes.getSize());

    EXPECT_TRUE (panel->isInterestedInFileDrag ({ groove.getFullPathName() }));
    EXPECT_FALSE (panel->isInterestedInFileDrag ({ wav.getFullPathName() }));
    EXPECT_FALSE (panel->isInterestedInFileDrag ({ folder.get().getFullPathName() }));

    // A FIFO named as MIDI would hold the message thread in its open for ever.
    const auto fifo = folder.getChildFile ("fifo.mid");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (panel->isInterestedInFileDrag ({ fifo.getFullPathName() }));

    // Drops the files without asking isInterestedInFileDrag() first, because filesDropped() has to
    // refuse them by itself. For the FIFO that means refusing it before any open.
    for (const auto& refused : { wav, fifo })
        panel->filesDropped ({ refused.getFullPathName() }, 10, 10);
    EXPECT_EQ (clip->name.getValue().toString(), "");

    // The panel asks this function for the Shift key, so the test can replace it and needs no
    // keyboard.
    panel->isShiftDown = [] { return true; };
    panel->fileDragEnter ({ groove.getFullPathName() }, 10, 10);
    stage.run (0.4f);
    EXPECT_TRUE (panel->getDropOverlay().isVisible());
    quarn_test::writePicture (sequencer_test::snapshot (*panel), "sequencer-panel-midi-drop");
    const int stepsBefore = undo().getNumTransactions();
    panel->filesDropped ({ groove.getFullPathName() }, 10, 10);
    EXPECT_EQ (clip->name.getValue().toString(), "") << "the file is read away from the message thread";
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return ! panel->isReadingDroppedFile(); }));
    stage.run (0.4f);
    EXPECT_FALSE (panel->getDropOverlay().isVisible());
    EXPECT_EQ (clip->name.getValue().toString(), "Groove");
    EXPECT_EQ (lastUndoName(), "Load midi file");
    // The name and the notes of both channels are one step, which is why the single undo below
    // empties the channel and the name together.
    EXPECT_EQ (undo().getNumTransactions(), stepsBefore + 1);
    EXPECT_EQ (spansOf (channel (0)).size(), 1u) << "with Shift, note 35 is pad 0";
    EXPECT_EQ (spansOf (channel (1)).size(), 1u);

    undo().undo();
    EXPECT_EQ (clip->name.getValue().toString(), "") << "one undo takes the whole import back";
    EXPECT_TRUE (spansOf (channel (0)).empty());
    undo().redo();
    EXPECT_EQ (clip->name.getValue().toString(), "Groove");

    // The name is right but the content is not, so this file is accepted at the drop and fails
    // only when it is read.
    const auto broken = folder.getChildFile ("Broken.mid");
    broken.replaceWithText ("not a midi file");
    panel->filesDropped ({ broken.getFullPathName() }, 10, 10);
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return stage.getDialog().isVisible(); })) << "a failed import says why";
    EXPECT_FALSE (panel->isReadingDroppedFile());
    EXPECT_EQ (clip->name.getValue().toString(), "Groove") << "and keeps the name";
}

TEST_F (SequencerPanelFixture, ClosingThePanelWhileADroppedFileIsReadDropsTheFile)
{
    quarn_test::TemporaryFolder folder;
    const auto bytes = sequencer_test::midiFileWith ({ { 36, 0.0, 1.0f } });
    const auto groove = folder.getChildFile ("Groove.mid");
    groove.replaceWithData (bytes.getData(), bytes.getSize());
    const int stepsBefore = undo().getNumTransactions();

    // Returns while the file is still to be read, so the reset on the next line destroys the panel
    // with a job outstanding. The result then has nobody to go to, and neither the name nor the
    // undo history may change.
    panel->filesDropped ({ groove.getFullPathName() }, 10, 10);
    panel.reset();
    ASSERT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }));
    quarn_test::pumpMessages (50);

    EXPECT_EQ (clip->name.getValue().toString(), "");
    EXPECT_EQ (undo().getNumTransactions(), stepsBefore);
}

TEST_F (SequencerPanelFixture, TheLengthHandleSnapsToWholeStepsInOneUndoStep)
{
    auto& strip = row (0);
    const auto lane = strip.getLaneArea();
    // The clip's 8 beats of 4 steps each make 32 columns. The width stays a float, since a lane
    // rarely divides evenly.
    const float column = (float) lane.getWidth() / 32.0f;
    struct Case
    {
        float mouseColumns;
        double expectedBeats;
    };
    const int before = undo().getNumTransactions();
    // A drag is everything between onDragStarted() and onDragEnded(). The five moves in between
    // therefore make one undo step and not five.
    strip.getLengthHandle().onDragStarted();
    // The position is rounded to the nearest column, kept between 1 and 32, and divided by 4.
    // Column 12 gives 3 beats, -3 is raised to one step or 0.25, and 40 is cut to 32, which is 8
    // beats. 5.5 rounds up to 6 and gives 1.5, while 5.4 rounds down to 5 and gives 1.25.
    for (const auto c : { Case { 12.0f, 3.0 }, Case { -3.0f, 0.25 }, Case { 40.0f, 8.0 }, Case { 5.5f, 1.5 }, Case { 5.4f, 1.25 } })
    {
        // Rounding the pixel up keeps the 5.5 case at or past the halfway point. Rounded down, it
        // could fall just short and snap to 5.
        strip.lengthHandleDragTo (lane.getX() + (int) std::ceil (c.mouseColumns * column));
        EXPECT_DOUBLE_EQ ((double) channel (0).lengthBeats.getValue(), c.expectedBeats) << c.mouseColumns;
    }
    strip.getLengthHandle().onDragEnded();
    EXPECT_EQ (undo().getNumTransactions(), before + 1);
    EXPECT_EQ (lastUndoName(), "Set sequence channel length");

    strip.resetAllLengths();
    EXPECT_EQ (lastUndoName(), "Reset all Polyrhythm lengths");
    for (auto* each : clip->getChannels())
        EXPECT_DOUBLE_EQ ((double) each->lengthBeats.getValue(), 8.0);

    // A resolution and a length of zero leave no columns to snap to, so a mouse position cannot be
    // turned into a length.
    clip->stepResolution.setValue (0, nullptr);
    clip->lengthBeats.setValue (0.0, nullptr);
    const auto handleX = strip.getLengthHandle().getX();
    strip.lengthHandleDragTo (lane.getX() + 100);
    EXPECT_EQ (strip.getLengthHandle().getX(), handleX) << "no columns: the handle stays put";
}

TEST_F (SequencerPanelFixture, ChannelColourAlphasFollowMuteSoloAndNotePlayback)
{
    auto& strip = row (1);
    EXPECT_EQ (strip.getChannelColour().getAlpha(), 255);
    kit->getChildOfTypeAt<model::Sample> (1)->mute.setValue (true, nullptr);
    EXPECT_EQ (strip.getChannelColour().getAlpha(), juce::roundToInt (0.5f * 255.0f));
    kit->getChildOfTypeAt<model::Sample> (1)->mute.setValue (false, nullptr);
    // State 2 marks a pad that is silent because another one is soloed. It dims the row by half,
    // as mute does.
    kit->getChildOfTypeAt<model::Sample> (1)->soloState.setValue (2, nullptr);
    EXPECT_EQ (strip.getChannelColour().getAlpha(), juce::roundToInt (0.5f * 255.0f));
    player->muteNotes.setValue (true, nullptr);
    // The reductions multiply: half for the silenced pad and half again for muted notes give 0.25,
    // or 64 of 255.
    EXPECT_EQ (strip.getChannelColour().getAlpha(), juce::roundToInt (0.25f * 255.0f));
    // Only the alpha may change. With it put back to 255, the colour is again the one the model
    // gave pad 1.
    EXPECT_EQ (strip.getChannelColour().withAlpha ((juce::uint8) 255), juce::Colour (0xff4fc3f7));
}

// The play position stays where Stop left it (a resume starts there), but the step under it is
// lit only while the sequence plays, by the transport's own rule: the host's play state under
// host sync, the sequencer's own otherwise.
TEST_F (SequencerPanelFixture, OnlyAPlayingSequenceLightsTheStepUnderThePlayPosition)
{
    auto& editor = row (0).getNoteEditor();
    const auto litStep = [&editor] { return editor.getPlayheadStep(); };

    player->hostBpmSync.setValue (false, nullptr);
    player->playState.setValue (model::ClipPlayer::playing, nullptr);
    // At four steps a beat, 2.6 beats is 2.6 * 4 = 10.4 and so falls in step 10. The 1.1 further
    // down gives 4.4 and so step 4.
    player->playheadBeats.setValue (2.6, nullptr);
    EXPECT_EQ (litStep(), 10);
    const auto playing = sequencer_test::snapshot (*panel);

    player->playState.setValue (model::ClipPlayer::stopped, nullptr);
    EXPECT_LT (litStep(), 0) << "the step where playback stopped stays lit";
    EXPECT_DOUBLE_EQ (static_cast<double> (player->playheadBeats.getValue()), 2.6) << "the position itself stays";
    const auto stopped = sequencer_test::snapshot (*panel);
    // Comparing the pictures shows that the stop reached the screen, and not just the value the
    // editor returns.
    EXPECT_TRUE (toolkit_test::differ (playing, stopped));
    quarn_test::writePicture (stopped, "sequencer-panel-after-stop");

    player->playState.setValue (model::ClipPlayer::playing, nullptr);
    EXPECT_EQ (litStep(), 10) << "a resume lights it again";

    // The sequencer's own state is still "playing" here, so the step can go dark only if the
    // host's state is the one consulted.
    player->hostBpmSync.setValue (true, nullptr);
    player->hostPlayState.setValue (model::ClipPlayer::stopped, nullptr);
    EXPECT_LT (litStep(), 0) << "under host sync the host's stop counts";
    player->hostPlayState.setValue (model::ClipPlayer::playing, nullptr);
    player->playheadBeats.setValue (1.1, nullptr);
    EXPECT_EQ (litStep(), 4);
}

TEST_F (SequencerPanelFixture, SoloingARowSilencesEveryOtherPadInOneUndoStep)
{
    // Covers all the pads of the kit, including those without a row, since a solo has to silence
    // them too. In these states 1 is the soloed pad and 2 one silenced by it.
    const auto soloStates = [this]
    {
        std::vector<int> states;
        for (auto* sample : kit->getChildrenOfType<model::Sample>())
            states.push_back ((int) sample->soloState.getValue());
        return states;
    };
    const auto expectOnlySoloed = [&] (int soloedPad, const char* when)
    {
        const auto states = soloStates();
        for (int i = 0; i < (int) states.size(); ++i)
            EXPECT_EQ (states[(size_t) i], i == soloedPad ? 1 : 2) << when << ", pad " << i;
        for (int r = 0; r < 16; ++r)
        {
            EXPECT_EQ (row (r).getSoloButton().getToggleState(), r == soloedPad) << when << ", row " << r;
            EXPECT_EQ (row (r).getChannelColour().getAlpha(), r == soloedPad ? 255 : 128) << when << ", row " << r;
        }
    };
    const auto toggleSolo = [this] (int index, bool on) { row (index).getSoloButton().setToggleState (on, true, nullptr); };
    const auto untouched = soloStates();

    const int before = undo().getNumTransactions();
    toggleSolo (2, true);
    EXPECT_EQ (lastUndoName(), "Solo Channel");
    EXPECT_EQ (undo().getNumTransactions(), before + 1);
    expectOnlySoloed (2, "row 2 soloed");

    // Soloing row 5 moves the solo and does not add to it: row 2's pad goes from 1 to 2, and its
    // button has to go up without being clicked.
    toggleSolo (5, true);
    expectOnlySoloed (5, "row 5 soloed over row 2");

    toggleSolo (5, false);
    EXPECT_EQ (lastUndoName(), "Un-Solo Channel");
    EXPECT_EQ (soloStates(), untouched) << "un-soloing frees every pad";

    undo().undo();
    expectOnlySoloed (5, "un-solo undone");
    // Three steps were made: solo 2, solo 5, un-solo 5. The first undo brought back the solo on 5,
    // and these two take away that one and the one on 2.
    undo().undo();
    undo().undo();
    EXPECT_EQ (soloStates(), untouched) << "each solo was one step";

    // A target of -1 means that the channel plays no pad. The click then has nothing to change and
    // must not leave an empty step behind.
    clip->getChannels()[4]->target.setValue (-1, nullptr);
    const int withoutTarget = undo().getNumTransactions();
    toggleSolo (4, true);
    EXPECT_EQ (undo().getNumTransactions(), withoutTarget) << "a row without a pad solos nothing";
    EXPECT_EQ (soloStates(), untouched);
}

TEST_F (SequencerPanelFixture, MutingARowMutesItsPadInOneUndoStep)
{
    const auto padMuted = [this] (int index) { return (bool) kit->getChildOfTypeAt<model::Sample> (index)->mute.getValue(); };
    const auto toggleMute = [this] (int index, bool on) { row (index).getMuteButton().setToggleState (on, true, nullptr); };
    const auto opaque = row (3).getChannelColour().getAlpha();

    const int before = undo().getNumTransactions();
    toggleMute (3, true);
    EXPECT_EQ (lastUndoName(), "Mute Channel");
    EXPECT_EQ (undo().getNumTransactions(), before + 1);
    EXPECT_TRUE (padMuted (3));
    EXPECT_FALSE (padMuted (2)) << "only the row's own pad";
    EXPECT_LT (row (3).getChannelColour().getAlpha(), opaque) << "a muted row dims";

    toggleMute (3, false);
    EXPECT_FALSE (padMuted (3));
    // The first undo takes back the unmuting, so the pad is muted again, and the second takes back
    // the muting.
    undo().undo();
    EXPECT_TRUE (padMuted (3)) << "unmuting was a step of its own";
    undo().undo();
    EXPECT_FALSE (padMuted (3));

    clip->getChannels()[6]->target.setValue (-1, nullptr);
    const int withoutTarget = undo().getNumTransactions();
    // Row 6 has lost its target, so pad 6 must stay as it was: the row finds its pad through the
    // target and not through its own position.
    toggleMute (6, true);
    EXPECT_EQ (undo().getNumTransactions(), withoutTarget) << "a row without a pad mutes nothing";
    EXPECT_FALSE (padMuted (6));
}

TEST_F (SequencerPanelFixture, TheRowsPadsSlideInWhileThePanelIsMaximised)
{
    auto& strip = row (1);
    auto* pad = strip.getPad();
    ASSERT_NE (pad, nullptr);
    EXPECT_TRUE (pad->isCompact());
    EXPECT_EQ (pad->getSample(), kit->getChildOfTypeAt<model::Sample> (1));
    EXPECT_FALSE (pad->isVisible());
    // A hidden pad takes no room, so the lane starts right after the row's header.
    EXPECT_EQ (strip.getLaneArea().getX(), view::SequenceChannel::headerWidth);

    application->maximiseSequencerPanel.setValue (true, nullptr);
    // The reveal takes 0.2 s: hidden left of the row for its first half, sliding in over the second.
    struct Frames
    {
        int frames; // of 20 ms each
        int padX;
    };
    int elapsed = 0;
    // Five frames are 0.1 s, the half in which the pad waits at -60, its full width left of the
    // row. Two more make 0.14 s, or 40% of the second half, so x is -60 + 0.4 * 60 = -36. The last
    // three bring it to 0 at 0.2 s.
    for (const auto step : { Frames { 5, -60 }, Frames { 2, -36 }, Frames { 3, 0 } })
    {
        for (int i = 0; i < step.frames; ++i)
            stage.step (0.02f);
        elapsed += step.frames;
        EXPECT_TRUE (pad->isVisible()) << elapsed;
        EXPECT_NEAR (pad->getX(), step.padX, 2) << elapsed;
        // The lane follows the pad's right edge in each frame. While the pad is still at -60 that
        // edge is 0, and the lane has not moved yet.
        EXPECT_EQ (strip.getLaneArea().getX(), pad->getRight() + view::SequenceChannel::headerWidth) << elapsed;
    }
    EXPECT_EQ (pad->getBounds(), juce::Rectangle<int> (0, 1, 60, strip.getHeight() - 2));

    application->maximiseSequencerPanel.setValue (false, nullptr);
    stage.run (0.3f);
    EXPECT_FALSE (pad->isVisible());
    EXPECT_EQ (strip.getLaneArea().getX(), view::SequenceChannel::headerWidth);

    application->maximiseSequencerPanel.setValue (true, nullptr);
    stage.run (0.3f);
    channel (1).target.setValue (7, nullptr);
    // The row is asked for its pad again because a new target replaces the component. The pointer
    // taken at the start of the test must not be used from here on.
    ASSERT_NE (strip.getPad(), nullptr);
    EXPECT_EQ (strip.getPad()->getSample(), kit->getChildOfTypeAt<model::Sample> (7)) << "a new target brings its own pad";
    EXPECT_TRUE (strip.getPad()->isVisible()) << "in a maximised panel at once";
    channel (1).target.setValue (-1, nullptr);
    EXPECT_EQ (strip.getPad(), nullptr);
    EXPECT_EQ (strip.getLaneArea().getX(), view::SequenceChannel::headerWidth);
}

TEST_F (SequencerPanelFixture, AChannelDroppedFromTheBrowserAndItsUndo)
{
    quarn_test::TemporaryFolder folder;
    sequence_fixtures::LiveSequencer stored { 4 };
    stored.channel (2)->addNote (0, 0, 239, 1.0f, nullptr);
    stored.channel (2)->addNote (0, 960, 1199, 0.5f, nullptr);
    const auto file = folder.getChildFile ("Stored.qnd");
    ASSERT_TRUE (model::writeSequenceFile (*stored.clip, file, nullptr).isEmpty());

    auto description = std::make_unique<juce::DynamicObject>();
    description->setProperty ("content_type", "SequenceChannel");
    description->setProperty ("sequence_file", file.getFullPathName());
    description->setProperty ("index", 2);
    // The var takes over a share of the reference-counted object, so the unique_ptr has to release
    // it and not delete it as well.
    const juce::var drop (description.release());

    // This note has to give way to the two stored ones, and the undo below has to bring it back.
    // That shows the drop replaces the channel's notes and does not add to them.
    channel (3).addNote (0, 480, 719, 1.0f, nullptr);
    row (3).loadChannelFromBrowser (drop);
    EXPECT_EQ (spansOf (channel (3)), (std::vector<Span> { { 0, 239 }, { 960, 1199 } }));
    EXPECT_EQ (lastUndoName(), "Load Sequencer Channel from Browser");
    int highest = -1;
    for (auto* note : channel (3).getNotes())
        highest = juce::jmax (highest, (int) note->uuid.getValue());
    EXPECT_GT (highest, 0);
    EXPECT_EQ ((int) channel (3).nextUuid.getValue(), highest + 2) << "above every loaded uuid, so new notes never reuse one";

    undo().undo();
    EXPECT_EQ (spansOf (channel (3)), (std::vector<Span> { { 480, 719 } }));

    auto beyond = std::make_unique<juce::DynamicObject>();
    beyond->setProperty ("content_type", "SequenceChannel");
    beyond->setProperty ("sequence_file", file.getFullPathName());
    // Four channels are stored, so 9 points past the end. The drop has to be given up before a
    // transaction opens, or an empty step would remain.
    beyond->setProperty ("index", 9);
    const int before = undo().getNumTransactions();
    row (3).loadChannelFromBrowser (juce::var (beyond.release()));
    EXPECT_EQ (undo().getNumTransactions(), before) << "an index past the stored channels changes nothing";
}

TEST_F (SequencerPanelFixture, NoRowOutlivesItsChannelOrPad)
{
    click (3);
    // Row 3 is open and selected when its channel goes, so the row and its place in the selection
    // both have to go with it.
    clip->removeGivenChildGroup (&channel (3), nullptr);
    EXPECT_EQ (panel->getNumRows(), 15);
    EXPECT_TRUE (panel->getSelectedRows().empty());

    // With channel 3 gone, index 4 is the channel that used to be fifth, and it plays pad 5. That
    // is why sample 5 is the one removed below.
    auto* strip = panel->findRow (channel (4));
    ASSERT_NE (strip, nullptr);
    kit->removeGivenChildGroup (kit->getChildOfTypeAt<model::Sample> (5), nullptr);
    // The click comes after the sample has gone. The row must notice that it has no pad and not
    // reach for the old one.
    strip->getMuteButton().setToggleState (true, true, nullptr);
    EXPECT_EQ (strip->getLabelText(), "---");
    EXPECT_EQ (strip->getPad(), nullptr) << "the row's pad went with its sample";
}

TEST_F (SequencerPanelFixture, Pictures)
{
    // The pads show the start of their sounds, read as the engine reads them.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (int i = 0; i < 16; ++i)
    {
        const auto file = sequencer_test::gmRockKitFolder().getChildFile (sequencer_test::gmRockKitPads()[(size_t) i].file);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        // The reader is null when the file cannot be opened, so a machine without the sounds skips
        // this test and does not fail it.
        if (reader == nullptr)
            GTEST_SKIP() << quarn_test::absentFromMachine << "needs the hydrogen-drumkits package";
        // Reads at most the first second, since one second is as many samples as the rate. A sound
        // of 3 s at 44100 Hz is cut to 44100 samples, and a shorter one is read whole.
        const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) reader->sampleRate);
        audio::ReferenceCountedBuffer::Ptr buffer
            = new audio::ReferenceCountedBuffer (file.getFileName(), (int) reader->numChannels, length, reader->sampleRate);
        reader->read (&buffer->getAudio(), 0, length, 0, true, true);
        auto& pad = *kit->getChildOfTypeAt<model::Sample> (i);
        // The pad shares ownership of the buffer, which therefore lives on after this round of the
        // loop ends.
        pad.loadedBuffer = buffer;
        pad.loadProgress.setValue (1.0, nullptr);
    }

    ASSERT_TRUE (importGroove().isEmpty());
    clip->name.setValue ("Groove", nullptr);
    quarn_test::writePicture (sequencer_test::snapshot (*panel), "sequencer-panel-collapsed");

    click (0);
    // With host sync off the player's own state counts, so the picture shows step 10 lit.
    player->hostBpmSync.setValue (false, nullptr);
    player->playState.setValue (model::ClipPlayer::playing, nullptr);
    player->playheadBeats.setValue (2.6, nullptr);
    quarn_test::writePicture (sequencer_test::snapshot (*panel), "sequencer-panel-one-row-expanded");

    click (1, juce::ModifierKeys::ctrlModifier);
    click (3, juce::ModifierKeys::ctrlModifier);
    quarn_test::writePicture (sequencer_test::snapshot (*panel), "sequencer-panel-three-rows-selected");

    // The panel is given the whole stage before it is maximised, and the half second that follows
    // is longer than the 0.2 s the pads take to slide in.
    panel->setBounds (0, 0, 1920, 1040);
    application->maximiseSequencerPanel.setValue (true, nullptr);
    stage.run (0.5f);
    quarn_test::writePicture (sequencer_test::snapshot (*panel), "sequencer-panel-maximised");
}
