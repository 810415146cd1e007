/*
 * Checks the sequence types, from single notes up to the clip player: their stored keys, defaults,
 * undo recording, rebuilding and note clipboard. LiveSequencer supplies a player, clip and
 * channels joined to one undo manager. The clipboard belongs to the player and holds notes as
 * stored trees, so pasting has to build new notes from them and may find entries it cannot build.
 */
#include <gtest/gtest.h>

#include "SequenceFixtures.h"

using namespace sequence_fixtures;

namespace
{
using Names = std::vector<juce::String>;

TEST (SequenceModelTypes, FreshTreesStoreTheirKeysInOrder)
{
    EXPECT_EQ (propertyNames (model::Note().getValueTree()),
               (Names { "schema_version", "start", "end", "note", "velocity", "uuid" }));
    EXPECT_EQ (propertyNames (model::SequenceChannel().getValueTree()),
               (Names { "schema_version", "next_uuid", "length_beats", "root_note", "target", "target_category", "nudge" }));
    EXPECT_EQ (propertyNames (model::SequenceClip().getValueTree()),
               (Names { "schema_version", "name", "length_beats", "step_resolution", "ppq", "bpm_original", "mirror_edit",
                        "global_shuffle", "generate_sequence_option", "generate_pattern_option" }));
    EXPECT_EQ (propertyNames (model::ClipPlayer().getValueTree()),
               (Names { "schema_version", "bpm", "playback_mode", "playhead_beats", "play_state", "host_bpm_sync", "host_bpm",
                        "host_bpm_multiplier", "mute_notes" }));
}

TEST (SequenceModelTypes, DefaultsAndDescriptions)
{
    const model::SequenceChannel channel;
    EXPECT_EQ (static_cast<int> (channel.getValueTree()["target"]), -1);
    EXPECT_EQ (channel.getValueTree()["target_category"].toString(), "NONE");
    EXPECT_TRUE (channel.getDescription().endsWith ("CHILDREN: Note"));

    const model::SequenceClip clip;
    EXPECT_EQ (static_cast<int> (clip.ppq.getValue()), 960);
    EXPECT_DOUBLE_EQ (static_cast<double> (clip.polyrhythmResetBeats.getValue()), 16.0);
    // The member can be read directly, but looking it up by key finds nothing: it is not one of
    // the clip's stored values.
    EXPECT_EQ (clip.getDataValue ("polyrhythm_reset_beats"), nullptr);
    EXPECT_TRUE (clip.selectedChannels.getValue().isArray());
    EXPECT_EQ (clip.getSchemaVersion(), 2021030200);

    const model::ClipPlayer player;
    EXPECT_EQ (static_cast<int> (player.hostPlayState.getValue()), -1);
    EXPECT_EQ (player.getDescription(), "Holds and controls playback of a tempo synced item.\n\nCHILDREN: SequenceClip");
    EXPECT_TRUE (player.noteClipboard.empty());
}

// Playback state, id counters, categories and the tick resolution change without an undo step,
// while edits to notes, channel length and nudge record one action each.
TEST (SequenceModelTypes, OnlySequenceValuesRecordUndo)
{
    LiveSequencer live (1);
    auto* channel = live.channel (0);
    auto* note = channel->addNote (0, 0, 240, 1.0f, nullptr);

    // Gives each transaction its own name, which the lambda below needs to recognise it.
    int counter = 0;
    // Runs one change inside its own transaction and returns how many actions it recorded.
    const auto actionsWhileChanging = [&live, &counter] (const std::function<void()>& change)
    {
        const auto name = "change " + juce::String (++counter);
        live.undo.beginTransaction (name, false);
        change();
        live.undo.endTransaction();
        const auto* transaction = live.undo.getTransaction (live.undo.getPosition());
        // A change that records nothing may leave no transaction of its own, and the one at the
        // current position is then null or an earlier one. Matching the name turns both into 0
        // instead of reporting another change's actions.
        return transaction != nullptr && transaction->getName() == name ? transaction->getNumActions() : 0;
    };

    EXPECT_EQ (actionsWhileChanging ([&] { channel->nextUuid.setValue (10, nullptr); }), 0);
    EXPECT_EQ (actionsWhileChanging ([&] { channel->targetCategory.setValue ("kick", nullptr); }), 0);
    EXPECT_EQ (actionsWhileChanging ([&] { live.clip->ppq.setValue (480, nullptr); }), 0);
    EXPECT_EQ (actionsWhileChanging ([&] { live.player->playState.setValue (1, nullptr); }), 0);
    EXPECT_EQ (actionsWhileChanging ([&] { live.player->playheadBeats.setValue (2.0, nullptr); }), 0);
    EXPECT_EQ (actionsWhileChanging ([&] { note->start.setValue (10, nullptr); }), 1);
    EXPECT_EQ (actionsWhileChanging ([&] { note->note.setValue (3, nullptr); }), 1);
    EXPECT_EQ (actionsWhileChanging ([&] { channel->lengthBeats.setValue (4.0, nullptr); }), 1);
    EXPECT_EQ (actionsWhileChanging ([&] { channel->nudge.setValue (0.2, nullptr); }), 1);
}

TEST (SequenceModelTypes, StoredClipRebuildsWithChannelsAndNotes)
{
    LiveSequencer live (2);
    live.channel (1)->addNote (0, 480, 720, 0.5f, nullptr);
    // Differs from the default of 16 on purpose: as the value is not stored, the rebuilt clip must
    // come back with 16 and not 12.
    live.clip->polyrhythmResetBeats.setValue (12.0, nullptr);

    data::DataGroupFactory factory;
    registerSequenceTypes (factory);

    juce::String message;
    std::unique_ptr<data::DataGroup> rebuilt;
    // A deep copy, so that the rebuilt clip shares no nodes with the live one.
    data::createFromValueTree (message, factory, live.clip->getValueTree().createCopy(), nullptr, rebuilt);

    ASSERT_TRUE (message.isEmpty()) << message;
    auto* clip = dynamic_cast<model::SequenceClip*> (rebuilt.get());
    ASSERT_NE (clip, nullptr);
    ASSERT_EQ (clip->getChannels().size(), 2u);
    EXPECT_EQ (spansOf (*clip->getChannels()[1]), (std::vector<Span> { { 480, 720 } }));
    EXPECT_DOUBLE_EQ (static_cast<double> (clip->polyrhythmResetBeats.getValue()), 16.0);
}

// Pasting replaces the target's notes, so the one at 3000 must be gone. Numbering restarts despite
// the counter of 6 set beforehand: the two pasted notes get ids 0 and 2, and the counter ends at
// 4.
TEST (NoteClipboard, PasteGivesFreshIdsAndKeepsTheClipboard)
{
    LiveSequencer live (2);
    auto* source = live.channel (0);
    auto* target = live.channel (1);
    source->addNote (0, 0, 240, 1.0f, nullptr);
    source->addNote (0, 480, 720, 0.5f, nullptr);
    target->addNote (0, 960, 1200, 1.0f, nullptr);
    target->addNote (0, 1920, 2000, 1.0f, nullptr);
    target->clearNotes (nullptr);
    target->addNote (0, 3000, 3100, 1.0f, nullptr);
    target->nextUuid.setValue (6, nullptr);

    live.player->copyNotes (*source);
    live.player->pasteNotes (*target);

    EXPECT_EQ (spansOf (*target), (std::vector<Span> { { 0, 240 }, { 480, 720 } }));
    EXPECT_EQ (static_cast<int> (target->getNotes()[0]->uuid.getValue()), 0);
    EXPECT_EQ (static_cast<int> (target->getNotes()[1]->uuid.getValue()), 2);
    EXPECT_EQ (static_cast<int> (target->nextUuid.getValue()), 4);
    // Dereferenced without a check, so a paste that left nothing to undo would break here.
    EXPECT_EQ (*live.undo.getUndoDescription(), "Paste Notes");
    EXPECT_EQ (live.player->noteClipboard.size(), 2u);

    // With an empty clipboard a paste still clears the target, so code that wants to keep the
    // notes must check the clipboard first.
    live.player->noteClipboard.clear();
    live.player->pasteNotes (*target);
    EXPECT_TRUE (target->getNotes().empty());
}

TEST (NoteClipboard, CutThenUndoRestoresTheNotes)
{
    LiveSequencer live (1);
    auto* channel = live.channel (0);
    channel->addNote (0, 0, 240, 1.0f, nullptr);
    channel->addNote (0, 480, 720, 1.0f, nullptr);

    // Fills the clipboard and removes the notes in a single undo step.
    live.player->cutNotes (*channel);
    EXPECT_TRUE (channel->getNotes().empty());
    EXPECT_EQ (*live.undo.getUndoDescription(), "Cut notes");

    live.undo.undo();
    EXPECT_EQ (spansOf (*channel), (std::vector<Span> { { 0, 240 }, { 480, 720 } }));
    // Undoing brings the notes back but leaves the clipboard filled, since its contents are not
    // part of the undo step.
    EXPECT_EQ (live.player->noteClipboard.size(), 2u);
}

// The first entry claims a schema version later than the current one and the second has an
// unregistered type. Neither may stop the paste, so the good note behind them must still arrive.
TEST (NoteClipboard, EntriesThatCannotBeRebuiltAreSkipped)
{
    LiveSequencer live (1);
    auto* channel = live.channel (0);

    juce::ValueTree newer ("Note");
    newer.setProperty ("schema_version", 2099010100, nullptr);
    juce::ValueTree good ("Note");
    // setProperty returns the tree itself, which allows the calls to be chained.
    good.setProperty ("start", 10, nullptr).setProperty ("end", 20, nullptr);
    live.player->noteClipboard = { newer, juce::ValueTree ("Unknown"), good };

    live.player->pasteNotes (*channel);
    EXPECT_EQ (spansOf (*channel), (std::vector<Span> { { 10, 20 } }));
}
} // namespace
