/*
 * Checks the sequencer's channel panel: what it shows for a selection and what its actions do to
 * the channels. The fixture joins the shared clip, kit, browser and undo manager with a panel on a
 * stage. Tests select channels by ID, write model values or call the panel's actions, then read
 * its texts, the notes and the name of the last undo step. Set-up writes pass no undo manager, so
 * they add no steps of their own.
 */
#include "ContextPanelFixture.h"
#include "support/TestHelpers.h"
#include "view/sequencer/SequencerContext_Channel.h"

#include <gtest/gtest.h>

using sequence_fixtures::Span;
using sequence_fixtures::spansOf;

namespace
{
// The model is a base class, so clip, kit, browser and undo exist before the panel member that is
// built from them, and outlive it.
struct ChannelPanelFixture : public ::testing::Test, public sequencer_test::ContextModel
{
    ChannelPanelFixture()
    {
        pad (0).sampleCategory.setValue ("kick", nullptr);
        pad (0).sampleColour.setValue ("ffe0a030", nullptr);
        pad (1).sampleCategory.setValue ("snare", nullptr);
        pad (1).sampleColour.setValue ("ff4fc3f7", nullptr);
        stage.addAndMakeVisible (panel);
        panel.setBounds (0, 0, 700, 110);
    }

    sequencer_test::Stage stage;
    view::SequencerContext_Channel panel { *clip, kit, browser, &undo };
};
} // namespace

TEST_F (ChannelPanelFixture, TheSelectionDecidesKnobTitleAndAccent)
{
    EXPECT_EQ (panel.getHeaderText(), "CHANNEL: none selected");
    EXPECT_FALSE (panel.getNudgeKnob().isEnabled());

    // One channel shows the single knob and several show the multi knob in its place. Title and
    // accent come from the pad that the channel targets.
    select ({ idOf (0) });
    EXPECT_EQ (panel.getHeaderText(), "CHANNEL: kick");
    EXPECT_EQ (panel.getAccentColour(), juce::Colour (0xffe0a030));
    EXPECT_TRUE (panel.getNudgeKnob().isVisible());
    EXPECT_FALSE (panel.getNudgeMultiKnob().isVisible());

    // The order of the IDs counts, not that of the channels: channel 1 is listed first, so the
    // panel says snare.
    select ({ idOf (1), idOf (0), idOf (5) });
    EXPECT_EQ (panel.getHeaderText(), "CHANNEL: snare") << "the first selected channel names the panel";
    EXPECT_FALSE (panel.getNudgeKnob().isVisible());
    EXPECT_TRUE (panel.getNudgeMultiKnob().isVisible());

    // A target of -1 leaves the first channel without a pad, and the panel falls back to its
    // unselected title and white accent although the selection itself is unchanged.
    channel (1).target.setValue (-1, nullptr);
    EXPECT_EQ (panel.getHeaderText(), "CHANNEL: none selected");
    EXPECT_EQ (panel.getAccentColour(), juce::Colour (0xffffffff));
    pad (1).sampleCategory.setValue ("clap", nullptr);
    EXPECT_EQ (panel.getHeaderText(), "CHANNEL: none selected") << "the former pad is no longer followed";
}

TEST_F (ChannelPanelFixture, BadSelectionIdsAreSkipped)
{
    // A negative ID, an unknown one, and those of the clip and a pad, which exist but are not
    // channels. Only channel 2 may remain.
    select ({ -4, 999999, (juce::int64) clip->getID(), idOf (2), (juce::int64) pad (0).getID() });
    ASSERT_EQ (panel.getSelectedChannels().size(), 1u);
    EXPECT_EQ (panel.getSelectedChannels()[0], &channel (2));
}

TEST_F (ChannelPanelFixture, TheNewChannelButtonRule)
{
    // One row of the table: the three values to set, then the state and caption the button must
    // show.
    struct Step
    {
        int option, state;
        const char* category;
        bool enabled;
        const char* caption;
    };
    // Option 1 needs both a known category and browser state 7; each other state has its own
    // caption. Options 12 and 20 do without: 12 is allowed in state 0, and 20 with an unknown
    // category.
    const Step steps[] = {
        { 1, 7, "kick", true, "New Channel" },          { 1, 7, "no such category", false, "No Sample set" },
        { 1, 5, "kick", false, "Browser loading..." },  { 1, 2, "kick", false, "Browser scanning..." },
        { 1, 0, "kick", false, "Browser not setup" },   { 12, 0, "kick", true, "New Channel" },
        { 20, 7, "no such category", true, "New Channel" },
    };
    select ({ idOf (0) });
    for (const auto& s : steps)
    {
        // Each of the three values is set again for every row, so no row depends on what the one
        // before it left behind.
        clip->generatePatternOption.setValue (s.option, nullptr);
        browser->contentState.setValue (s.state, nullptr);
        pad (0).sampleCategory.setValue (s.category, nullptr);
        EXPECT_EQ (panel.getNewChannelButton().isEnabled(), s.enabled) << s.option << "/" << s.state << "/" << s.category;
        EXPECT_EQ (panel.getNewChannelButton().getText(), s.caption) << s.option << "/" << s.state << "/" << s.category;
    }
    pad (0).sampleCategory.setValue ("no such category", nullptr);
    EXPECT_EQ (panel.getHeaderText(), "CHANNEL: empty");
}

TEST (ChannelContextPanel, NudgeTexts)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // The value is a fraction shown as a percentage with one decimal: 0.125 becomes 12.5%.
    for (const auto c : { Case { -0.99f, "-99.0%" }, Case { 0.0f, "0.0%" }, Case { 0.125f, "12.5%" } })
        EXPECT_EQ (view::SequencerContext_Channel::nudgeText (c.value), c.text) << c.value;
}

TEST_F (ChannelPanelFixture, RotatingAShortChannelWrapsAtTheClipLength)
{
    channel (0).lengthBeats.setValue (4.0, nullptr);
    channel (0).addNote (0, 0, 239, 1.0f, nullptr);
    select ({ idOf (0) });
    panel.rotate (false);
    // The note at 0 to 239 moves 240 ticks left, to -240 to -1, and wraps by the clip's 7680 ticks
    // to 7440 to 7679. Wrapping at the channel's own 4 beats, 3840 ticks, would have given 3600 to
    // 3839.
    EXPECT_EQ (spansOf (channel (0)), (std::vector<Span> { { 7440, 7679 } }));
    EXPECT_EQ (lastUndoName(), "Rotate Channel left");
}

TEST_F (ChannelPanelFixture, GenerationActsOnEverySelectedChannelInOneNamedStep)
{
    channel (0).lock.setValue (true, nullptr);
    // With this set, the generated pattern must repeat every two beats, which the loop below
    // checks for both channels.
    clip->mirrorEdit.setValue (2, nullptr);
    select ({ idOf (0), idOf (1) });

    panel.getGenerationTypeSelect().setSelectedId (12, true);
    panel.newChannel();
    EXPECT_EQ (lastUndoName(), "Generate Pattern: Random Chaos");
    for (const int index : { 0, 1 })
    {
        const auto spans = spansOf (channel (index));
        ASSERT_FALSE (spans.empty()) << "locked channels are regenerated too when selected";
        // Starts are reduced to their place within a period of 1920 ticks: a note at 2160 counts
        // as 240, so 240 must occur in the first period too. Equal sets mean that the later
        // periods together add nothing and miss nothing.
        std::set<int> inFirstPeriod, inOthers;
        for (const auto& [start, end] : spans)
            (start < 1920 ? inFirstPeriod : inOthers).insert (start % 1920);
        EXPECT_EQ (inFirstPeriod, inOthers) << "a two-beat pattern repeated over the channel";
    }
    // Channel 2 was not selected, so generation must leave it empty.
    EXPECT_TRUE (channel (2).getNotes().empty());

    panel.getGenerationTypeSelect().setSelectedId (20, true);
    panel.newChannel();
    EXPECT_EQ (lastUndoName(), "Generate Pattern: Variation");
}

TEST_F (ChannelPanelFixture, ClearBackAndTheClipboard)
{
    clip->lengthBeats.setValue (16.0, nullptr);
    channel (0).addNote (0, 0, 239, 1.0f, nullptr);
    channel (0).nudge.setValue (0.3, nullptr);
    channel (0).lengthBeats.setValue (4.0, nullptr);
    channel (1).addNote (0, 480, 719, 1.0f, nullptr);
    select ({ idOf (0), idOf (1) });

    // Copied before clearing, so the paste further down works only if the clipboard keeps the
    // notes independently of the channel.
    panel.copy();
    panel.clearChannels();
    EXPECT_EQ (lastUndoName(), "Clear sequence channel");
    EXPECT_TRUE (channel (0).getNotes().empty());
    EXPECT_TRUE (channel (1).getNotes().empty());
    // Clearing does more than remove notes: the channel's length goes from 4 beats back to the
    // clip's 16, and its nudge from 0.3 to 0.
    EXPECT_DOUBLE_EQ ((double) channel (0).lengthBeats.getValue(), 16.0);
    EXPECT_DOUBLE_EQ ((double) channel (0).nudge.getValue(), 0.0);

    panel.paste();
    EXPECT_EQ (spansOf (channel (0)), (std::vector<Span> { { 0, 239 } })) << "only the first channel was copied and pasted";
    EXPECT_TRUE (channel (1).getNotes().empty());

    // Going back only empties the selection and must not add an undo step, so the count is taken
    // just before.
    const int before = undo.getNumTransactions();
    panel.back();
    EXPECT_TRUE (panel.getSelectedChannels().empty());
    EXPECT_EQ (clip->selectedChannels.getValue().size(), 0);
    EXPECT_EQ (undo.getNumTransactions(), before);
}

TEST_F (ChannelPanelFixture, PicturesForOneAndThreeChannels)
{
    select ({ idOf (0) });
    EXPECT_EQ (panel.getNudgeKnob().getX(), 238);
    quarn_test::writePicture (sequencer_test::snapshot (panel), "sequencer-channel-panel-one");
    // Three channels, so this picture shows the multi knob, with the title taken from channel 1.
    select ({ idOf (1), idOf (0), idOf (2) });
    quarn_test::writePicture (sequencer_test::snapshot (panel), "sequencer-channel-panel-three");
}
