/*
 * Checks how a sequence channel adds, numbers, clears and rotates its notes, with positions in
 * ticks at 960 to the beat. Each test builds a LiveSequencer, changes notes through its channel or
 * clip and looks at the resulting ids, steps or start and end pairs. The rotation tests of a
 * single channel share a fixture whose rotate() runs inside one undo transaction and which records
 * the offsets that listeners are told. They cover undo, redo and a channel that has gone in the
 * meantime.
 */
#include <gtest/gtest.h>

#include "SequenceFixtures.h"

using namespace sequence_fixtures;

namespace
{
int uuidOf (const model::Note* note) { return note->uuid.getValue(); }

TEST (SequenceChannelNotes, IdsAdvanceByTwoAndRestartAfterClear)
{
    LiveSequencer live (1);
    auto* channel = live.channel (0);

    EXPECT_EQ (uuidOf (channel->addNote (0, 0, 10, 1.0f, nullptr)), 0);
    EXPECT_EQ (uuidOf (channel->addNote (0, 10, 20, 1.0f, nullptr)), 2);
    EXPECT_EQ (uuidOf (channel->addNote (0, 20, 30, 1.0f, nullptr)), 4);
    // A note of no length is refused with null and leaves the list as it was.
    EXPECT_EQ (channel->addNote (0, 40, 40, 1.0f, nullptr), nullptr);
    EXPECT_EQ (channel->getNotes().size(), 3u);

    channel->clearNotes (nullptr);
    EXPECT_TRUE (channel->getNotes().empty());
    EXPECT_EQ (uuidOf (channel->addNote (0, 40, 41, 1.0f, nullptr)), 0);
}

TEST (SequenceChannelNotes, RenumberMakesEvenIdsInChildOrder)
{
    LiveSequencer live (1);
    auto* channel = live.channel (0);
    // Ids 100, 99 and 98 run against child order, so renumbering by old id would give another
    // result.
    for (int i = 0; i < 3; ++i)
        channel->addNote (0, i * 10, i * 10 + 5, 1.0f, nullptr)->uuid.setValue (100 - i, nullptr);

    channel->renumberNoteUuids (nullptr);

    const auto notes = channel->getNotes();
    EXPECT_EQ (uuidOf (notes[0]), 0);
    EXPECT_EQ (uuidOf (notes[1]), 2);
    EXPECT_EQ (uuidOf (notes[2]), 4);
    // Three notes use 0, 2 and 4, so the next free id is 6.
    EXPECT_EQ (static_cast<int> (channel->nextUuid.getValue()), 6);
}

TEST (SequenceChannelNotes, ClearNoteRangeCutsAndRemoves)
{
    struct Case
    {
        Span note;
        bool kept;
        int endAfter;
    };

    // The cleared range is 960 to 1919, both ends included. A note that begins earlier and reaches
    // in is cut to end at 959; one that begins inside is removed whole, even if it ends at 2500.
    const Case cases[] = {
        { { 480, 1200 }, true, 959 },  // begins before the range: cut
        { { 960, 1100 }, false, 0 },   // inside
        { { 1000, 2500 }, false, 0 },  // begins inside, reaches past
        { { 0, 3000 }, true, 959 },    // spans the range: only cut
        { { 1920, 2000 }, true, 2000 }, // after it
        { { 0, 960 }, true, 960 },      // ends where the range begins
    };

    LiveSequencer live (1);
    auto* channel = live.channel (0);
    for (const auto& c : cases)
        channel->addNote (0, c.note.first, c.note.second, 1.0f, nullptr);

    std::vector<Span> reported;
    channel->clearNoteRange (960, 1919, nullptr, [&reported] (model::Note* note)
                             {
                                 // The callback has to run while the note is still attached and
                                 // readable, before its removal.
                                 ASSERT_NE (note->getParentGroup(), nullptr);
                                 reported.emplace_back (static_cast<int> (note->start.getValue()), static_cast<int> (note->end.getValue()));
                             });

    std::vector<Span> expectedKept, expectedRemoved;
    for (const auto& c : cases)
        (c.kept ? expectedKept : expectedRemoved).push_back (c.kept ? Span { c.note.first, c.endAfter } : c.note);

    EXPECT_EQ (spansOf (*channel), expectedKept);
    EXPECT_EQ (reported, expectedRemoved);
}

TEST (SequenceChannelNotes, StepMaskUsesThirtyTwoSteps)
{
    LiveSequencer live (1);
    auto* channel = live.channel (0);
    for (const auto start : { 0, 240, 3840 })
        channel->addNote (0, start, start + 10, 1.0f, nullptr);

    // Four beats are 3840 ticks, so a step is 3840 / 32 = 120 ticks and tick 240 falls in step 2.
    // Tick 3840 would be step 32, past the end, and adds no bit.
    const auto mask = channel->getNoteStepMask (4.0);
    EXPECT_TRUE (mask[0]);
    EXPECT_TRUE (mask[2]);
    EXPECT_EQ (mask.countNumberOfSetBits(), 2);
    EXPECT_TRUE (channel->getNoteStepMask (0.0).isZero());
}

struct RotationFixture : ::testing::Test
{
    RotationFixture()
    {
        channel = live.channel (0);
        for (const auto& span : before)
            channel->addNote (0, span.first, span.second, 1.0f, nullptr);
        channel->onNotesRotated.addToHandleList (handles, [this] (int offset) { offsets.push_back (offset); }, this);
    }

    void rotate (float beats)
    {
        const data::ScopedTransaction transaction (&live.undo, "Rotate");
        channel->rotateNotes (beats, 4.0f, 960, nullptr);
    }

    LiveSequencer live { 1 };
    model::SequenceChannel* channel = nullptr;
    const std::vector<Span> before { { 3600, 3839 }, { 3500, 3839 }, { 0, 239 }, { 0, 3840 } };
    // The notes of before, moved by 240 ticks in a loop of 3840. 3600 becomes 3840 and so 0; 3500
    // to 3839 would end at 4079, past the loop, and is cut at 3840.
    const std::vector<Span> rotated { { 0, 239 }, { 3740, 3840 }, { 240, 479 }, { 240, 240 } };
    // Declared after live, so it is destroyed before the channel it listens to.
    data::CallbackHandles handles;
    std::vector<int> offsets;
};

TEST_F (RotationFixture, WrapsAtTheLoopAndCutsWrappedEnds)
{
    rotate (0.25f);
    EXPECT_EQ (spansOf (*channel), rotated);
    EXPECT_EQ (offsets, (std::vector<int> { 240 }));

    // Turning back does not bring back a cut end: the second note now ends at 3600, not 3839.
    rotate (-0.25f);
    EXPECT_EQ (spansOf (*channel), (std::vector<Span> { { 3600, 3839 }, { 3500, 3600 }, { 0, 239 }, { 0, 0 } }));
}

TEST_F (RotationFixture, UndoRestoresAndRedoRotatesOnce)
{
    rotate (0.25f);

    // Undo has to put back the ends that were cut, which a rotation by -240 alone would not do.
    live.undo.undo();
    EXPECT_EQ (spansOf (*channel), before);

    live.undo.redo();
    EXPECT_EQ (spansOf (*channel), rotated);

    live.undo.undo();
    EXPECT_EQ (spansOf (*channel), before);
    // Listeners hear each undo as the opposite offset.
    EXPECT_EQ (offsets, (std::vector<int> { 240, -240, 240, -240 }));
}

TEST_F (RotationFixture, UndoOfAGoneChannelDoesNothingEvenWhenItsIdIsReused)
{
    rotate (0.25f);
    const auto goneId = channel->getID();
    model::SequenceChannel* reused = nullptr;
    {
        // Gone outside the undo history, so the rotation's step is the one undo reaches.
        const data::ScopedUndoSuspend noUndo (&live.undo);
        live.clip->removeChildGroup (0, nullptr);
        channel = nullptr;

        // Adds channels until one gets the freed id, at most eight.
        for (int i = 0; i < 8 && reused == nullptr; ++i)
        {
            live.clip->addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
            reused = live.registry.find<model::SequenceChannel> (goneId);
        }

        ASSERT_NE (reused, nullptr) << "the registry hands the freed id out again";
        // This note would move if undo took the new channel for the old one by its id.
        reused->addNote (0, 0, 239, 1.0f, nullptr);
    }

    ASSERT_TRUE (live.undo.canUndo());
    live.undo.undo();

    EXPECT_EQ (spansOf (*reused), (std::vector<Span> { { 0, 239 } }));
}

TEST_F (RotationFixture, LargeOffsetsWrapAndEmptyLoopsDoNothing)
{
    // A thousand full loops plus 240 come to the same as 240.
    channel->applyRotation (3840 * 1000 + 240, 3840, nullptr);
    EXPECT_EQ (spansOf (*channel), rotated);

    // No beats, or no ticks per beat, makes the loop 0 ticks long, which leaves nothing to wrap
    // by.
    channel->rotateNotes (1.0f, 0.0f, 960, nullptr);
    channel->rotateNotes (1.0f, 4.0f, 0, nullptr);
    EXPECT_EQ (spansOf (*channel), rotated);
}

TEST (SequenceClipRotation, EveryChannelWrapsAtTheClipLength)
{
    LiveSequencer live (2);
    live.clip->lengthBeats.setValue (4.0, nullptr);
    live.channel (0)->lengthBeats.setValue (2.0, nullptr);
    live.channel (0)->addNote (0, 3600, 3839, 1.0f, nullptr);
    live.channel (1)->addNote (0, 0, 239, 1.0f, nullptr);

    // A quarter beat is 240 ticks and the clip is 3840 long: 3600 moves to 3840, which is 0 again,
    // and 0 moves to 240.
    live.clip->rotateNotes (0.25f, nullptr);

    EXPECT_EQ (spansOf (*live.channel (0)), (std::vector<Span> { { 0, 239 } }));
    EXPECT_EQ (spansOf (*live.channel (1)), (std::vector<Span> { { 240, 479 } }));
}
} // namespace
