/*
 * Drives the piano roll editor with made-up mouse events and checks the notes it writes to a live
 * channel, the undo history and the pixels it repaints. A press, its drags and the release form
 * one gesture, and what lies under the press decides whether the gesture paints or clears. The
 * editor also follows changes made to the channel directly, by undo or by rotation. Note positions
 * are in ticks, 960 to a beat, and a note's end is its last tick: at 4 steps per beat, step 6 runs
 * from 1440 to 1679.
 */
#include "SequencerTestHelpers.h"
#include "support/RepaintRecorder.h"
#include "support/TestHelpers.h"
#include "view/sequencer/PianoRollEditor.h"

#include <gtest/gtest.h>

#include <functional>

using sequence_fixtures::Span;
using sequence_fixtures::spansOf;
using sequencer_test::mouseAt;

namespace
{
/** An 8-beat editor at 4 steps per beat, 320 px wide: one step is 10 px. */
struct PianoRollFixture : public ::testing::Test
{
    PianoRollFixture()
    {
        editor.setBounds (0, 0, 320, 60);
        editor.setStepsPerBeat (4);
        editor.setVisibleLength (8.0);
        editor.setDisplayMode (2);
        editor.setValueName ("velocity");
    }

    // Holds for steps of 10 px, the fixture's 320 px over 8 * 4 steps. After a change of steps per
    // beat the same number lands on another step.
    static juce::Point<float> stepCentre (int step, float y = 30.0f) { return { step * 10.0f + 5.0f, y }; }

    void click (int step, bool right = false)
    {
        editor.mouseDown (mouseAt (editor, stepCentre (step), right));
        editor.mouseUp (mouseAt (editor, stepCentre (step), right));
    }

    // The list must not be empty, since its first and last steps are read directly. Each drag
    // event also carries the press position, as a real drag does.
    void dragAcross (std::initializer_list<int> steps, bool right = false, float y = 30.0f)
    {
        const auto first = stepCentre (*steps.begin(), y);
        editor.mouseDown (mouseAt (editor, first, right));
        for (const int step : steps)
            editor.mouseDrag (mouseAt (editor, stepCentre (step, y), right, first));
        editor.mouseUp (mouseAt (editor, stepCentre (*(steps.end() - 1), y), right, first));
    }

    // Values come in the order of getNotes(), so they pair up with the spans the tests compare.
    std::vector<float> velocities() const
    {
        std::vector<float> v;
        for (auto* note : channel().getNotes())
            v.push_back ((float) (double) note->velocity.getValue());
        return v;
    }

    model::SequenceChannel& channel() const { return *live.channel (0); }

    // The editor's initialiser calls channel(), which reads live, so live has to be declared
    // first. It is then also destroyed last, after the editor that points to its undo manager.
    sequence_fixtures::LiveSequencer live { 1 };
    view::PianoRollEditor editor { channel(), &live.undo };
};
} // namespace

TEST_F (PianoRollFixture, AClickOnAnEmptyStepAddsOneStepLongNoteAndASecondClickRemovesIt)
{
    click (6);
    ASSERT_EQ (spansOf (channel()), (std::vector<Span> { { 1440, 1679 } }));
    EXPECT_EQ (velocities(), (std::vector<float> { 1.0f }));
    EXPECT_EQ (*live.undo.getUndoDescription(), "Edit Notes");

    click (6);
    EXPECT_TRUE (channel().getNotes().empty());
    EXPECT_EQ (editor.getNumEntries(), 0);
}

TEST_F (PianoRollFixture, EveryGestureIsOneUndoStep)
{
    // Four notes come from one gesture, so one undo() has to remove them together and one redo()
    // brings them back. Neither call adds a transaction.
    dragAcross ({ 0, 1, 2, 3 });
    EXPECT_EQ (channel().getNotes().size(), 4u);
    const int afterPaint = live.undo.getNumTransactions();

    live.undo.undo();
    EXPECT_TRUE (channel().getNotes().empty());
    EXPECT_EQ (editor.getNumEntries(), 0) << "undo removes the notes through the model, and the editor follows";
    live.undo.redo();
    EXPECT_EQ (editor.getNumEntries(), 4);
    EXPECT_EQ (live.undo.getNumTransactions(), afterPaint);
}

TEST_F (PianoRollFixture, PaintDragsReplaceNotesAndClearDragsCutEarlierNotesShort)
{
    auto* longNote = channel().addNote (0, 960 * 2, 960 * 3 - 1, 0.5f, nullptr); // steps 8..11
    channel().addNote (0, 960 * 3 + 240, 960 * 3 + 479, 0.5f, nullptr);          // step 13
    ASSERT_EQ (editor.getNumEntries(), 2);

    // Step 12 is empty when pressed, so the drag paints. Step 13 gets a new note, seen in its
    // velocity going from 0.5 to 1.0.
    dragAcross ({ 12, 13, 14 });
    EXPECT_EQ (spansOf (channel()), (std::vector<Span> { { 1920, 2879 }, { 2880, 3119 }, { 3120, 3359 }, { 3360, 3599 } }))
        << "the painted steps hold fresh one-step notes; the note before them is left whole";
    EXPECT_EQ (velocities(), (std::vector<float> { 0.5f, 1.0f, 1.0f, 1.0f }));

    // Step 12 now holds a note, so the same kind of press clears. Step 11 has no event of its own
    // but lies between 12 and 10. The long note keeps steps 8 and its end becomes 9 * 240 - 1 =
    // 2159.
    dragAcross ({ 12, 10, 9 });
    EXPECT_EQ (spansOf (channel()), (std::vector<Span> { { 1920, 2159 }, { 3120, 3359 }, { 3360, 3599 } }))
        << "pressing on a note clears every step passed; the long note ends just before step 9";
    // The pointer taken at the start still names the shortened note: it was changed in place, not
    // replaced.
    EXPECT_EQ ((int) longNote->end.getValue(), 2159);
}

TEST_F (PianoRollFixture, RightButtonVelocityEditing)
{
    // In this mode the height of the mouse sets the velocity: y 15 in a 60 px lane gives 1 - 15 /
    // 60 = 0.75. A left press also adds a note to an empty step, while a right press sets an
    // existing note to 0.
    editor.setEditMode (2);
    const auto at = [] (int step, float y) { return juce::Point<float> (step * 10.0f + 5.0f, y); };

    editor.mouseDown (mouseAt (editor, at (2, 15.0f)));
    editor.mouseUp (mouseAt (editor, at (2, 15.0f)));
    ASSERT_EQ (spansOf (channel()), (std::vector<Span> { { 480, 719 } }));
    EXPECT_NEAR (velocities()[0], 0.75f, 1e-4f) << "a quarter down from the top is 0.75";
    EXPECT_EQ (*live.undo.getUndoDescription(), "Edit Velocity");

    editor.mouseDown (mouseAt (editor, at (5, 15.0f), true));
    editor.mouseUp (mouseAt (editor, at (5, 15.0f), true));
    EXPECT_EQ (channel().getNotes().size(), 1u) << "a right press on an empty step adds nothing";

    editor.mouseDown (mouseAt (editor, at (2, 15.0f), true));
    editor.mouseUp (mouseAt (editor, at (2, 15.0f), true));
    ASSERT_EQ (channel().getNotes().size(), 1u) << "a right press on a note keeps it";
    EXPECT_EQ (velocities()[0], 0.0f);

    // Gives step 3 a note for the drag to delete. The drag reaches it at y 90, below the 60 px
    // lane, while step 2 was pressed at y 45, inside the lane, and keeps its note.
    click (3);
    editor.setEditMode (2);
    editor.mouseDown (mouseAt (editor, at (2, 45.0f)));
    editor.mouseDrag (mouseAt (editor, at (3, 90.0f), false, at (2, 45.0f)));
    editor.mouseUp (mouseAt (editor, at (3, 90.0f), false, at (2, 45.0f)));
    EXPECT_EQ (spansOf (channel()), (std::vector<Span> { { 480, 719 } })) << "dragging below the lane deletes";
}

TEST_F (PianoRollFixture, AValueChangedElsewhereRedrawsTheBar)
{
    click (0);
    const auto full = sequencer_test::snapshot (editor);
    channel().getNotes()[0]->velocity.setValue (0.25, nullptr);
    // Pixel (5, 10) lies near the top of step 0. The full bar covers it, but a bar of 0.25 fills
    // just the lowest 15 of 60 px.
    EXPECT_NE (sequencer_test::snapshot (editor).getPixelAt (5, 10), full.getPixelAt (5, 10));
}

TEST_F (PianoRollFixture, MirroredEditsRepeatInEveryWholePeriod)
{
    // Two beats are 8 steps, so a click on step 3 is repeated 8 steps apart, four times in the 8
    // beats in view. Clicking one of the copies, here step 19, clears the whole set.
    editor.setMirrorPeriod (2);
    click (3);
    EXPECT_EQ (spansOf (channel()),
               (std::vector<Span> { { 720, 959 }, { 2640, 2879 }, { 4560, 4799 }, { 6480, 6719 } }))
        << "steps 3, 11, 19 and 27";

    click (19);
    EXPECT_TRUE (channel().getNotes().empty());
}

TEST_F (PianoRollFixture, TheGridFollowsTheStepSizeAndTheNotesAreKept)
{
    click (1);
    // The playhead step is the whole part of beats times steps per beat: 0.6 * 4 = 2.4 gives step
    // 2, and 0.6 * 2 = 1.2 gives step 1.
    editor.setPlayhead (0.6);
    EXPECT_EQ (editor.getPlayheadStep(), 2);
    editor.setStepsPerBeat (2);
    EXPECT_EQ (editor.getPlayheadStep(), 1);
    EXPECT_EQ (editor.getNumEntries(), 1);

    click (5); // at 2 steps per beat a step is 20 px: x 55 is step 2, beat 1
    // The first note keeps its 240 ticks although it no longer fits the coarser grid; the new one
    // is 480 ticks long.
    EXPECT_EQ (spansOf (channel()), (std::vector<Span> { { 240, 479 }, { 960, 1439 } }));
}

TEST_F (PianoRollFixture, AResolutionUnderOneStepPerBeatOrAnEmptyRangeNeverDividesByZero)
{
    // Zero is raised to 1, so a step is a whole beat and the click adds a note of 960 ticks.
    editor.setStepsPerBeat (0);
    EXPECT_EQ (editor.getStepsPerBeat(), 1);
    click (0);
    EXPECT_EQ (spansOf (channel()), (std::vector<Span> { { 0, 959 } }));

    editor.setVisibleLength (0.0);
    // With beats in view this click would remove the note under it, so a count of 1 shows that it
    // was ignored.
    click (0);
    EXPECT_EQ (channel().getNotes().size(), 1u) << "with no beats in view the mouse does nothing";
    const auto image = sequencer_test::snapshot (editor);
    EXPECT_EQ (image.getWidth(), 320);
}

TEST_F (PianoRollFixture, RotationRebuildsTheEntries)
{
    click (0);
    // One beat of rotation moves the note from step 0 to step 4. A click there removes it; an
    // editor still holding the old position would have added a second note.
    channel().rotateNotes (1.0f, 8.0f, 960, nullptr);
    EXPECT_EQ (spansOf (channel()), (std::vector<Span> { { 960, 1199 } }));
    click (4);
    EXPECT_TRUE (channel().getNotes().empty()) << "the editor found the rotated note at its new place";
}

// The steps, grid and notes are drawn once into a picture: an edit draws again and repaints only
// the columns of the steps it changed (and the hover cells it moved), and what the window then
// paints there gives the picture a whole paint gives.
TEST_F (PianoRollFixture, AnEditRepaintsOnlyTheColumnsOfTheStepsItChanged)
{
    quarn_test::RepaintRecorder window;
    window.setBounds (editor.getBounds());
    window.addAndMakeVisible (editor);
    editor.setColour (juce::Colour (0xffe0a030));
    editor.setMirrorPeriod (2);
    channel().addNote (0, 960 * 2, 960 * 3 - 1, 0.5f, nullptr); // steps 8..11
    auto picture = sequencer_test::snapshot (editor);
    // Drops the areas asked for during set-up, so the first edit is measured alone.
    window.take();

    const auto velocityDrag = [this]
    {
        editor.setEditMode (2);
        editor.mouseDown (mouseAt (editor, stepCentre (8, 20.0f)));
        editor.mouseDrag (mouseAt (editor, stepCentre (9, 40.0f), false, stepCentre (8, 20.0f)));
        editor.mouseUp (mouseAt (editor, stepCentre (9, 40.0f), false, stepCentre (8, 20.0f)));
        editor.setEditMode (1);
    };
    // The order matters, as each edit works on the notes left by the ones before: the clear drag,
    // for example, starts on the long note at step 9.
    const std::vector<std::pair<const char*, std::function<void()>>> edits {
        { "click", [this] { click (3); } },
        { "paint drag", [this] { dragAcross ({ 4, 5, 6 }); } },
        { "clear drag", [this] { dragAcross ({ 9, 10 }); } },
        { "velocity drag", velocityDrag },
        { "value changed elsewhere", [this] { channel().getNotes()[0]->velocity.setValue (0.25, nullptr); } },
        { "undo", [this] { live.undo.undo(); } },
    };

    for (const auto& [name, edit] : edits)
    {
        edit();
        {
            juce::Graphics g (picture);
            const auto asked = window.paintAsked (editor, g);
            int askedPixels = 0;
            for (const auto& area : asked)
                askedPixels += area.getWidth() * area.getHeight();
            EXPECT_GT (askedPixels, 0) << name;
            // The limit is half of 320 * 60, or 9600 pixels. With mirroring, the paint drag
            // touches 3 * 4 columns of 10 px, which is 7200.
            EXPECT_LT (askedPixels, editor.getWidth() * editor.getHeight() / 2) << name;
        }

        editor.setColour (juce::Colour (0xffe0a030)); // draws the whole picture again
        const auto whole = sequencer_test::snapshot (editor);
        // The full redraw above also asks for repaints. They are dropped here so that they do not
        // count towards the next edit.
        window.take();
        int differing = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                differing += picture.getPixelAt (x, y) != whole.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << name;
    }
}

TEST (PianoRollEditor, PictureWithVariedVelocitiesAndThePlayhead)
{
    sequence_fixtures::LiveSequencer live { 16 };
    juce::String message;
    const auto bytes = sequencer_test::midiFileWith (
        { { 36, 0.0, 1.0f }, { 36, 1.0, 0.6f }, { 36, 2.5, 0.3f }, { 36, 4.0, 0.9f }, { 36, 6.0, 1.0f }, { 36, 7.25, 0.45f } });
    // The stream reads from bytes without copying them, so bytes has to outlive it.
    juce::MemoryInputStream in (bytes, false);
    live.clip->importMidiFile (message, in, nullptr, 35);
    ASSERT_TRUE (message.isEmpty()) << message;

    model::SequenceChannel* kickChannel = nullptr;
    // The test doesn't depend on which channel the import fills; it looks for the one holding
    // notes.
    for (auto* channel : live.clip->getChannels())
        if (! channel->getNotes().empty())
            kickChannel = channel;
    ASSERT_NE (kickChannel, nullptr);

    view::PianoRollEditor kick (*kickChannel, &live.undo);
    kick.setBounds (0, 0, 800, 60);
    kick.setColour (juce::Colour (0xffe0a030));
    kick.setStepsPerBeat (4);
    kick.setVisibleLength (8.0);
    kick.setDisplayMode (2);
    kick.setValueName ("velocity");
    kick.setPlayhead (3.3);
    EXPECT_EQ (kick.getNumEntries(), 6);

    const auto image = sequencer_test::snapshot (kick);
    quarn_test::writePicture (image, "sequencer-note-editor");
    // At 800 px a step is 25 px wide, so x 4 is inside step 0, where the first note has a velocity
    // of 1.0.
    EXPECT_EQ (image.getPixelAt (4, 30), juce::Colour (0xffe0a030)) << "a full-velocity note fills its step";
}
