/*
 * Drives the sequence panel against a live clip, browser model and undo manager, and checks both
 * what it shows and what it writes back. The fixture inherits its models and hangs the panel on a
 * stage, which steps the animations by hand and holds the message dialog. Some tests change the
 * model, mostly with a null undo manager so that the setup leaves no undo step, and read the panel
 * straight afterwards. Others use the panel's controls and then read the model and the name of the
 * last undo step.
 */
#include "ContextPanelFixture.h"
#include "support/TestHelpers.h"
#include "view/sequencer/SequencerContext_Sequence.h"

#include <gtest/gtest.h>

using sequence_fixtures::Span;
using sequence_fixtures::spansOf;

namespace
{
// The models are a base class, so clip, browser and undo exist before the panel is built from
// them. The panel is declared after the stage and is therefore destroyed first, while its parent
// still lives.
struct SequencePanelFixture : public ::testing::Test, public sequencer_test::ContextModel
{
    SequencePanelFixture()
    {
        // The panel has to sit under the stage: newSequence() shows its message through a dialog
        // owner above the panel, and the record pulse moves on as the stage is stepped.
        stage.addAndMakeVisible (panel);
        panel.setBounds (0, 0, 700, 110);
    }

    sequencer_test::Stage stage;
    view::SequencerContext_Sequence panel { *clip, browser, &undo };
};
} // namespace

TEST_F (SequencePanelFixture, TheTitleNamesTheSequenceAndClearEndsWithNew)
{
    EXPECT_EQ (panel.getHeaderText(), "SEQUENCE: New");
    clip->name.setValue ("Groove", nullptr);
    EXPECT_EQ (panel.getHeaderText(), "SEQUENCE: Groove");

    // The note, the name and the shuffle are all set without undo, so the clear is the one step
    // that undo() below has to take back.
    channel (0).addNote (0, 0, 239, 1.0f, nullptr);
    clip->globalShuffle.setValue (0.6, nullptr);
    panel.clearSequence();
    EXPECT_EQ (panel.getHeaderText(), "SEQUENCE: New");
    EXPECT_TRUE (channel (0).getNotes().empty());
    EXPECT_DOUBLE_EQ ((double) clip->globalShuffle.getValue(), 0.5);
    EXPECT_EQ (lastUndoName(), "Clear Entire Sequence");
    undo.undo();
    EXPECT_EQ (panel.getHeaderText(), "SEQUENCE: Groove") << "one step undoes the whole clear";
    EXPECT_EQ (channel (0).getNotes().size(), 1u);
}

TEST_F (SequencePanelFixture, TheNewButtonFollowsTheOptionAndTheBrowserState)
{
    struct Step
    {
        int option, state;
        bool enabled;
        const char* caption;
    };
    // The caption changes only when the button flips.
    const Step steps[] = {
        { 1, 7, true, "New Sequence" },         { 1, 5, false, "Browser loading..." },
        { 1, 4, false, "Browser loading..." },  { 1, 7, true, "New Sequence" },
        { 1, 4, false, "Browser scanning..." }, { 12, 4, true, "New Sequence" },
        { 20, 1, true, "New Sequence" },        { 2, 1, false, "Browser not setup" },
        { 2, 7, true, "New Sequence" },
    };
    // The steps share one panel and must run in this order, because a caption depends on the step
    // before. State 4 after state 5 finds the button already off and keeps "Browser loading...",
    // while state 4 after state 7 switches it off and gives "Browser scanning...". Options 12 and
    // 20 leave it on in states where options 1 and 2 do not.
    for (const auto& s : steps)
    {
        clip->generateSequenceOption.setValue (s.option, nullptr);
        browser->contentState.setValue (s.state, nullptr);
        EXPECT_EQ (panel.getNewSequenceButton().isEnabled(), s.enabled) << s.option << "/" << s.state;
        EXPECT_EQ (panel.getNewSequenceButton().getText(), s.caption) << s.option << "/" << s.state;
    }
    // The last two steps set option 2, so the clip now holds 2 while the list still shows 20 from
    // the step before them.
    EXPECT_EQ (panel.getGenerationTypeSelect().getSelectedId(), 20) << "an option the list lacks keeps the selection";

    panel.chooseGenerationType (12);
    EXPECT_EQ ((int) clip->generateSequenceOption.getValue(), 12);
    EXPECT_FALSE (undo.canUndo()) << "the option is no undo step";
}

TEST_F (SequencePanelFixture, TheLengthChoice)
{
    const int before = undo.getNumTransactions();
    panel.getLengthSelect().setSelectedId (8, true);
    EXPECT_EQ (undo.getNumTransactions(), before) << "choosing the current length opens no transaction";

    panel.getLengthSelect().setSelectedId (16, true);
    EXPECT_DOUBLE_EQ ((double) clip->lengthBeats.getValue(), 16.0);
    EXPECT_EQ (lastUndoName(), "Change sequence length: 16");
    EXPECT_EQ (panel.getLengthSelect().getSelectedId(), 16);

    // A beat is 960 ticks, so this note starts on beat 6: inside the 16-beat clip, but past the
    // end once 4 beats are chosen.
    channel (0).addNote (0, 960 * 6, 960 * 6 + 239, 1.0f, nullptr);
    panel.getLengthSelect().setSelectedId (4, true);
    EXPECT_TRUE (channel (0).getNotes().empty()) << "shrinking drops notes past the end";
    EXPECT_EQ (panel.getLengthSelect().getSelectedId(), 4);

    clip->lengthBeats.setValue (12.0, nullptr);
    EXPECT_EQ (panel.getLengthSelect().getSelectedId(), 4) << "12 beats keeps the previous selection";
}

TEST_F (SequencePanelFixture, RotationMovesEveryChannelByOneStepOfTheResolution)
{
    struct Case
    {
        int resolution;
        bool right;
        Span expected;
        const char* transaction;
    };
    // Four beats of 960 ticks are 3840, so one step is 3840 / 16 = 240 ticks at resolution 16 and
    // 3840 / 12 = 320 at resolution 12. The clip is 8 beats or 7680 ticks long, and a note at 0
    // that moves left wraps round to 7680 - 240 = 7440.
    for (const auto c : { Case { 16, true, { 240, 479 }, "Rotate Sequence right" },
                          Case { 12, true, { 320, 559 }, "Rotate Sequence right" },
                          Case { 16, false, { 7680 - 240, 7679 }, "Rotate Sequence left" } })
    {
        // Takes away the note the case before has moved, so that each case starts from a single
        // note at 0.
        channel (3).clearNotes (nullptr);
        channel (3).addNote (0, 0, 239, 1.0f, nullptr);
        clip->stepResolution.setValue (c.resolution, nullptr);
        panel.rotate (c.right);
        EXPECT_EQ (spansOf (channel (3)), (std::vector<Span> { c.expected })) << c.resolution;
        EXPECT_EQ (lastUndoName(), c.transaction);
    }
}

TEST (SequenceContextPanel, ShuffleTexts)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // The range from 0.5 to 0.75 is shown as 0 to 100%: (0.625 - 0.5) / 0.25 gives 50%. A value
    // just above 0.5 rounds to "0%" and does not read "OFF", so a shuffle that is barely on can be
    // told from none.
    for (const auto c : { Case { 0.5f, "OFF" }, Case { 0.625f, "50%" }, Case { 0.75f, "100%" }, Case { 0.5001f, "0%" } })
        EXPECT_EQ (view::SequencerContext_Sequence::shuffleText (c.value), c.text) << c.value;
}

TEST_F (SequencePanelFixture, TheRecordPulseNeverDoublesAndStoppingReturnsToWhite)
{
    // Three rounds on one panel would bring out a pulse left running by an earlier round.
    for (int round = 0; round < 3; ++round)
    {
        clip->record.setValue (true, nullptr);
        stage.step (0.25f);
        // Record is already true here, a quarter of a second into the pulse. This second write
        // must neither restart the pulse nor add another: the two steps of 0.25 s have to add up
        // to the peak at 0.5 s.
        clip->record.setValue (true, nullptr);
        stage.step (0.25f);
        EXPECT_NEAR (panel.getPulse().getAmount(), 1.0f, 1e-4f) << "half a period in, at full red: one pulse only";
        EXPECT_EQ (panel.getAccentColour(), juce::Colour (0xff8b0000));
        // No time is stepped after this, so the pulse has to stop and the colour has to return
        // within the change of the value itself.
        clip->record.setValue (false, nullptr);
        EXPECT_FALSE (panel.getPulse().isRunning());
        EXPECT_EQ (panel.getAccentColour(), juce::Colour (0xffffffff));
    }
}

TEST_F (SequencePanelFixture, NewSequenceWithAnEmptyBrowserExplainsWhy)
{
    channel (0).addNote (0, 0, 239, 1.0f, nullptr);
    const int before = undo.getNumTransactions();
    panel.newSequence();
    EXPECT_TRUE (stage.getDialog().isVisible());
    EXPECT_TRUE (stage.getDialog().getMessageLabel().getText().startsWith ("For this feature to work"));
    EXPECT_EQ (undo.getNumTransactions(), before);
    EXPECT_EQ (channel (0).getNotes().size(), 1u);

    view::SequencerContext_Sequence orphan (*clip, browser, &undo);
    orphan.newSequence(); // no dialog owner above it: nothing to show, nothing thrown
}

TEST_F (SequencePanelFixture, RandomChaosIsOneNamedStepAndKeepsLockedChannels)
{
    channel (1).lock.setValue (true, nullptr);
    channel (1).addNote (0, 0, 239, 1.0f, nullptr);
    // Option 12 generates its notes without the browser, so it works here although no content has
    // been read. The notes are random, which is why channel 0 is only checked for having some.
    clip->generateSequenceOption.setValue (12, nullptr);
    panel.newSequence();
    EXPECT_EQ (lastUndoName(), "Generate Sequence: Random Chaos");
    EXPECT_EQ (spansOf (channel (1)), (std::vector<Span> { { 0, 239 } }));
    EXPECT_FALSE (channel (0).getNotes().empty());
}

TEST_F (SequencePanelFixture, LayoutAndPicturesIdleRecordingAndLoading)
{
    panel.setBounds (0, 0, 700, 110);
    // The header takes the top 22 pixels, and a block 66 high is centred in what remains: 22 +
    // (110 - 22 - 66) / 2 = 33. The knob then starts at y = 42, and the rotate buttons and the
    // length list at y = 49.
    const int top = 22 + (110 - 22 - 66) / 2;
    EXPECT_EQ (panel.getShuffleKnob().getBounds(), juce::Rectangle<int> (208, top + 9, 50, 49));
    EXPECT_EQ (panel.getRotateLeftButton().getBounds(), juce::Rectangle<int> (274, top + 16, 26, 22));
    EXPECT_EQ (panel.getRotateRightButton().getBounds(), juce::Rectangle<int> (302, top + 16, 26, 22));
    EXPECT_EQ (panel.getLengthSelect().getBounds(), juce::Rectangle<int> (349, top + 16, 80, 22));
    EXPECT_EQ (panel.getNewSequenceButton().getBounds(), juce::Rectangle<int> (10, top, 154, 22));

    clip->name.setValue ("Groove", nullptr);
    quarn_test::writePicture (sequencer_test::snapshot (panel), "sequencer-sequence-panel-idle");

    clip->record.setValue (true, nullptr);
    stage.step (0.3f);
    quarn_test::writePicture (sequencer_test::snapshot (panel), "sequencer-sequence-panel-recording");
    clip->record.setValue (false, nullptr);

    browser->contentState.setValue (model::BrowserModel::contentDatabaseReading, nullptr);
    quarn_test::writePicture (sequencer_test::snapshot (panel), "sequencer-sequence-panel-browser-loading");
    EXPECT_EQ (panel.getNewSequenceButton().getText(), "Browser loading...");
}
