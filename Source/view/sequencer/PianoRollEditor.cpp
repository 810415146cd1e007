/*
 * Edits a channel's notes on a grid of rows and steps and paints them from a cached picture. Each
 * note gets an Entry, owned by entries and indexed in rows by row and start tick; channel and note
 * callbacks keep both current. A mouse gesture looks up entries, changes the model within one undo
 * step that mouseUp() ends, and marks the touched columns dirty. paint() then redraws those
 * columns and draws the hover and playhead cells live on top. Edits made here pass ownerTag, and
 * the code updates its own entries alongside them.
 */
#include "PianoRollEditor.h"

#include "data/BackgroundJob.h"
#include "data/DataValue.h"
#include "data/Limits.h"
#include "data/UndoManager.h"
#include "model/SequenceChannel.h"

#include <cmath>
#include <utility>

namespace view
{
namespace
{
const juce::Colour lineColour { 0xff0f1011 };
constexpr juce::uint8 hoverAlpha = 26;
constexpr juce::uint8 playheadAlpha = 51;
constexpr juce::uint8 partialNoteAlpha = 51;
constexpr float noteCornerSize = 2.0f;
constexpr int narrowCellWidth = 6;
constexpr int velocityBarsMode = 2;
constexpr int toggleEditMode = 1;
constexpr int valueEditMode = 2;

juce::Colour beatColour (int beat, float highlight)
{
    // A highlight of 1 adds 10 to each channel: an even beat goes from 54, 54, 58 to 64, 64, 68.
    const int g = (int) (highlight * 10.0f);
    return beat % 2 == 0 ? juce::Colour::fromRGB ((juce::uint8) (54 + g), (juce::uint8) (54 + g), (juce::uint8) (58 + g))
                         : juce::Colour::fromRGB ((juce::uint8) (37 + g), (juce::uint8) (37 + g), (juce::uint8) (41 + g));
}
} // namespace

PianoRollEditor::PianoRollEditor (model::SequenceChannel& channelToEdit, data::UndoManager* undo)
    : channel (channelToEdit), undoManager (undo)
{
    data::assertMessageThread();
    setOpaque (true);
    setRepaintsOnMouseActivity (true);

    channel.watchChildrenOfType<model::Note> (
        channelHandles, [this] (model::Note* note) { addEntry (*note); },
        [this] (model::Note* note) { removeEntry (*note); },
        &ownerTag);
    // A rotation moves the notes' start ticks, which are the index keys, so the entries are built
    // anew.
    channel.onNotesRotated.addToHandleList (channelHandles, [this] (int) { rebuildEntries(); }, &ownerTag);
}

PianoRollEditor::~PianoRollEditor()
{
    // The callbacks go first because they capture this. rows holds plain pointers to what entries
    // owns, so it is emptied before its owner.
    channelHandles.clear();
    rows.clear();
    entries.clear();
}

//==============================================================================
void PianoRollEditor::addEntry (model::Note& note)
{
    // Lives on the heap so that its address, which rows and the callbacks hold, stays the same
    // while the containers change.
    auto entry = std::make_unique<Entry>();
    auto* e = entry.get();
    e->note = &note;
    // Row and start are read once and then serve as index keys. No callback follows them, unlike
    // the end and the value, so a note that moves needs a new entry.
    e->row = (int) note.note.getValue();
    e->startTick = (int) note.start.getValue();
    note.end.addCallback (
        e->noteHandles,
        [this, e] (juce::var& v)
        {
            // Marks up to the later of the two ends: when a note from 0 shrinks from 96 to 48, the
            // columns it leaves have to be redrawn too.
            const auto previousEnd = std::exchange (e->endTick, (int) v);
            invalidateTicks (e->startTick, juce::jmax (previousEnd, e->endTick));
        },
        &ownerTag);
    bindValue (*e);

    auto& row = rows[e->row];
    row.emplace (e->startTick, e); // a place already taken keeps its first entry
    // The note must not have an entry yet: this assignment would destroy the old one while rows
    // still pointed to it.
    entries[&note] = std::move (entry);
    invalidateTicks (e->startTick, e->endTick);
}

void PianoRollEditor::removeEntry (model::Note& note)
{
    const auto found = entries.find (&note);
    // The note may have no entry any more, for instance because deleteNote() dropped it before it
    // took the note out of the channel.
    if (found == entries.end())
        return;

    auto* e = found->second.get();
    invalidateTicks (e->startTick, e->endTick);
    if (const auto row = rows.find (e->row); row != rows.end())
    {
        // Two notes can share a row and a start, and then the index holds just the first. Removing
        // the second must leave that place alone, hence the comparison with e.
        if (const auto indexed = row->second.find (e->startTick); indexed != row->second.end() && indexed->second == e)
            row->second.erase (indexed);
        // Empty rows are dropped, so a row found in the index has at least one note.
        if (row->second.empty())
            rows.erase (row);
    }
    // Destroys the entry, so this comes after the last use of e.
    entries.erase (found);
}

void PianoRollEditor::rebuildEntries()
{
    rows.clear();
    entries.clear();
    for (auto* note : channel.getNotes())
        addEntry (*note);
    // addEntry() marks the columns of the notes as they are now, but the columns the old notes
    // left change as well.
    invalidateLayer();
}

void PianoRollEditor::bindValue (Entry& entry)
{
    // An entry already bound to this name keeps its callback and its number.
    if (entry.value != nullptr && entry.value->getIdentifier().toString() == valueName)
        return;

    // The old callback goes before a new value is bound, so that the former value can no longer
    // change valueNumber. Without a name or a matching value the entry stays at 0, which
    // paintCells() does not draw.
    entry.valueHandles.clear();
    entry.value = nullptr;
    entry.valueNumber = 0.0;
    if (valueName.isEmpty())
        return;

    entry.value = entry.note->getDataValue (juce::Identifier (valueName));
    if (entry.value == nullptr)
        return;

    auto* e = &entry;
    entry.value->addCallback (
        entry.valueHandles,
        [this, e] (juce::var& v)
        {
            // Rounded through float like the number writeValue() stores, so that digits beyond
            // float precision do not count as a change.
            const auto rounded = (double) (float) (double) v;
            if (rounded != e->valueNumber)
            {
                e->valueNumber = rounded;
                invalidateTicks (e->startTick, e->endTick);
            }
        },
        &ownerTag);
}

void PianoRollEditor::writeValue (Entry& entry, double x)
{
    if (entry.value == nullptr)
        return;

    // The painted number is set directly, without waiting for the value's callback.
    entry.valueNumber = (double) (float) x;
    invalidateTicks (entry.startTick, entry.endTick);
    const auto* limits = entry.value->getLimits();
    // x is a height within the row, 0..1; where the value has limits, it is mapped to their range
    // before it is written.
    entry.value->setValue (limits != nullptr ? (double) limits->fromNormalised ((float) x) : x, &ownerTag);
}

//==============================================================================
PianoRollEditor::Entry* PianoRollEditor::findNoteAt (int row, int tick) const
{
    const auto found = rows.find (row);
    if (found == rows.end() || found->second.empty())
        return nullptr;

    // upper_bound finds the first note that starts after the tick, so the one before it is the
    // candidate. With notes starting at 0 and 96, tick 50 finds the one at 96 and steps back to
    // the one at 0, which counts if it ends at 50 or later.
    auto after = found->second.upper_bound (tick);
    if (after == found->second.begin())
        return nullptr;

    auto* candidate = std::prev (after)->second;
    return candidate->endTick >= tick ? candidate : nullptr;
}

void PianoRollEditor::deleteNote (Entry& entry)
{
    // Copied first, because removeEntry() destroys the entry that the parameter refers to.
    auto* note = entry.note;
    removeEntry (*note);
    channel.removeGivenChildGroup (note, &ownerTag);
}

void PianoRollEditor::clearStep (int row, int step)
{
    const auto found = rows.find (row);
    if (found == rows.end())
        return;

    // The step covers s to e, both included: if steps were 24 ticks long, step 2 would cover 48 to
    // 71.
    const int s = grid.stepStartTick (step);
    const int e = grid.stepStartTick (step + 1) - 1;
    auto& entriesOfRow = found->second;

    // An earlier note that reaches into the step is cut to end just before it. With s = 48, a note
    // from 0 to 96 ends at 47, so the part behind the step goes too.
    if (auto first = entriesOfRow.lower_bound (s); first != entriesOfRow.begin())
    {
        auto* earlier = std::prev (first)->second;
        if (earlier->endTick >= s)
        {
            // Marked with the old end, before it moves, since the part cut off has to be redrawn
            // as well.
            invalidateTicks (earlier->startTick, earlier->endTick);
            earlier->endTick = s - 1;
            earlier->note->end.setValue (s - 1, &ownerTag);
        }
    }

    // Collected first, because deleteNote() erases from the very map this loop walks through.
    std::vector<Entry*> doomed;
    for (auto it = entriesOfRow.lower_bound (s); it != entriesOfRow.end() && it->first <= e; ++it)
        doomed.push_back (it->second);

    // Removing the last entry drops the row itself, so the row is not touched after that.
    for (auto* entry : doomed)
        deleteNote (*entry);
}

void PianoRollEditor::addNoteAt (int row, int step, double x)
{
    // Clearing first means the new note does not meet an older one in the same step.
    clearStep (row, step);

    auto* note = channel.addNote (row, grid.stepStartTick (step), grid.noteEndTick (step), 1.0f, &ownerTag);
    if (note == nullptr)
        return;

    // The value is written before the entry is made, so bindValue() meets a note that already has
    // it.
    if (valueName.isNotEmpty())
        if (auto* value = note->getDataValue (juce::Identifier (valueName)))
            value->setValue (x, &ownerTag);

    addEntry (*note);
}

//==============================================================================
bool PianoRollEditor::hasVisibleRange() const noexcept
{
    // The conversions below divide by the size, and xOfTick() by the visible length; mouseDown()
    // and mouseDrag() check this before they use them.
    return getWidth() > 0 && getHeight() > 0 && grid.getNumVisibleSteps() > 0;
}

double PianoRollEditor::beatAt (float x) const noexcept
{
    // With 400 px showing beats 0 to 8, x = 100 is beat 2.
    return x / (double) getWidth() * (grid.visibleEnd - grid.visibleStart) + grid.visibleStart;
}

int PianoRollEditor::stepAt (float x) const noexcept
{
    return grid.stepAtBeat (beatAt (x));
}

int PianoRollEditor::tickAt (float x) const noexcept
{
    return (int) (beatAt (x) * grid.ticksPerBeat);
}

int PianoRollEditor::rowAt (float y, double& valueAtHeight) const noexcept
{
    // With rows 60 to 63 in 100 px, y = 30 gives position 1.2: row 61 and a value of 0.8, as the
    // value falls from 1 at the row's top to 0 at its bottom. The row is not limited here; a y
    // outside the component gives a row outside the range, and the callers deal with that.
    const double position = y / (double) getHeight() * (endRow - firstRow);
    const double whole = std::floor (position);
    valueAtHeight = 1.0 - (position - whole);
    return firstRow + (int) whole;
}

int PianoRollEditor::xOfTick (int tick) const noexcept
{
    return (int) std::floor ((tick / (double) grid.ticksPerBeat - grid.visibleStart) / (grid.visibleEnd - grid.visibleStart) * getWidth());
}

//==============================================================================
void PianoRollEditor::setColour (const juce::Colour& colour)
{
    noteColour = colour;
    invalidateLayer();
}

void PianoRollEditor::setStepsPerBeat (int steps)
{
    steps = juce::jmax (1, steps);
    if (steps == grid.stepsPerBeat)
        return;

    grid.stepsPerBeat = steps;
    // setPlayhead() returns early for an unchanged beat, so the playhead is reset to make it work
    // out the step again: beat 2.5 is step 10 at 4 steps per beat but step 20 at 8.
    const auto previous = playhead;
    playhead = -1.0;
    playheadStep = -1;
    setPlayhead (previous);
    invalidateLayer();
}

void PianoRollEditor::setVisibleLength (double beats)
{
    // A negative, infinite or NaN length becomes 0; the mouse handlers then do nothing and
    // paintCells() fills one plain colour.
    grid.visibleEnd = (std::isfinite (beats) ? juce::jmax (beats, 0.0) : 0.0) + grid.visibleStart;
    invalidateLayer();
}

void PianoRollEditor::setMirrorPeriod (int beats)
{
    if (beats == grid.mirrorPeriod)
        return;
    grid.mirrorPeriod = beats;
    invalidateLayer();
}

void PianoRollEditor::setPlayhead (double beats)
{
    if (beats == playhead)
        return;

    playhead = beats;
    const int step = (int) (grid.stepsPerBeat * beats);
    // The playhead is drawn as a whole column, so movement within a step changes no pixel.
    if (step == playheadStep)
        return;

    // Only the old and the new column change.
    const int columns = grid.getNumVisibleSteps();
    if (columns > 0)
    {
        // Position and width are both rounded down, so the repainted strip is made 2 px wider to
        // cover the column in full.
        const float u = getWidth() / (float) columns;
        for (const int column : { playheadStep, step })
            if (column >= 0)
                repaint ((int) (column * u), 0, (int) u + 2, getHeight());
    }
    playheadStep = step;
}

void PianoRollEditor::setHighlight (float amount)
{
    if (amount == highlight)
        return;
    highlight = amount;
    invalidateLayer();
}

void PianoRollEditor::setDisplayMode (int mode)
{
    if (mode == displayMode)
        return;
    displayMode = mode;
    invalidateLayer();
}

void PianoRollEditor::setValueName (const juce::String& name)
{
    valueName = name;
    for (auto& [note, entry] : entries)
        bindValue (*entry);
    invalidateLayer();
}

//==============================================================================
void PianoRollEditor::beginGesture (const juce::String& name, bool allowMerge)
{
    // Another button pressed during a drag joins the open undo step instead of starting a second
    // one.
    if (! gestureStep.isOpen())
        gestureStep.begin (undoManager, name, allowMerge);
}

void PianoRollEditor::mouseDown (const juce::MouseEvent& event)
{
    if (! hasVisibleRange())
        return;

    if (editMode == toggleEditMode)
        toggleDown (event);
    else if (editMode == valueEditMode)
        velocityDown (event);
}

void PianoRollEditor::mouseDrag (const juce::MouseEvent& event)
{
    // anchorRow is -1 unless mouseDown() took the press. Positions beyond the left and right edges
    // are ignored, while those above and below go on, since the drag handlers limit the row or
    // stay in the anchor row.
    if (! hasVisibleRange() || anchorRow < 0 || event.position.x < 0.0f || event.position.x > (float) getWidth())
        return;

    if (editMode == toggleEditMode)
        toggleDrag (event);
    else if (editMode == valueEditMode)
        velocityDrag (event);
    else
        return;

    // JUCE sends no mouseMove() while a button is held, so the hover cell has to follow from here.
    updateHover (event.position);
}

void PianoRollEditor::mouseUp (const juce::MouseEvent&)
{
    gestureStep.end();
    anchorRow = anchorStep = lastRow = lastStep = -1;
}

void PianoRollEditor::toggleDown (const juce::MouseEvent& event)
{
    double unused = 0.0;
    // A y at the very bottom gives endRow, one past the last row, hence the limit.
    const int row = juce::jlimit (firstRow, endRow - 1, rowAt (event.position.y, unused));
    const int step = stepAt (event.position.x);
    anchorRow = lastRow = row;
    anchorStep = lastStep = step;
    beginGesture ("Edit Notes", false);

    // A press on a note erases, a left press on an empty place adds. paintFlag keeps that choice
    // for the drag, whatever notes the drag then crosses.
    if (auto* entry = findNoteAt (row, tickAt (event.position.x)))
    {
        deleteNote (*entry);
        for (const int mirrored : grid.mirroredSteps (step))
            clearStep (row, mirrored);
        paintFlag = false;
    }
    else if (event.mods.isLeftButtonDown())
    {
        addNoteAt (row, step, 1.0);
        for (const int mirrored : grid.mirroredSteps (step))
            addNoteAt (row, mirrored, 1.0);
        paintFlag = true;
    }
}

void PianoRollEditor::toggleDrag (const juce::MouseEvent& event)
{
    double unused = 0.0;
    const int row = juce::jlimit (firstRow, endRow - 1, rowAt (event.position.y, unused));
    const int step = stepAt (event.position.x);
    // Mouse events within the same cell must not repeat the edit.
    if (row == lastRow && step == lastStep)
        return;

    if (paintFlag)
    {
        // A note that starts on this step and ends at the next step's first tick is kept, so
        // crossing it does not replace it. count() comes before at(), which would throw for a
        // missing start.
        const auto rowEntries = rows.find (row);
        const auto kept = rowEntries != rows.end() && rowEntries->second.count (grid.stepStartTick (step)) > 0
                          && rowEntries->second.at (grid.stepStartTick (step))->endTick == grid.stepStartTick (step + 1);
        if (! kept)
        {
            addNoteAt (row, step, 1.0);
            for (const int mirrored : grid.mirroredSteps (step))
                addNoteAt (row, mirrored, 1.0);
        }
    }
    else
    {
        clearStep (row, step);
        for (const int mirrored : grid.mirroredSteps (step))
            clearStep (row, mirrored);
    }
    lastRow = row;
    lastStep = step;
}

void PianoRollEditor::velocityDown (const juce::MouseEvent& event)
{
    double value = 0.0;
    int row = rowAt (event.position.y, value);
    // Below the last row the value is 0 and above the first it is 1, as if the pointer had stopped
    // at that row's edge.
    if (row >= endRow)
    {
        row = endRow - 1;
        value = 0.0;
    }
    else if (row < firstRow)
    {
        row = firstRow;
        value = 1.0;
    }
    // With the right button, a press writes 0 to a note and a drag over it deletes it; on an empty
    // place nothing is added.
    if (event.mods.isRightButtonDown())
        value = 0.0;

    const int step = stepAt (event.position.x);
    anchorRow = lastRow = row;
    anchorStep = lastStep = step;
    const auto name = valueName.isEmpty() ? juce::String ("value") : valueName;
    // Puts the value's name in the undo text with a capital: "velocity" gives "Edit Velocity".
    beginGesture ("Edit " + name.substring (0, 1).toUpperCase() + name.substring (1), true);

    const int tick = tickAt (event.position.x);
    if (auto* entry = findNoteAt (row, tick))
    {
        writeValue (*entry, value);
        // Twins are looked up at the same distance into their step: tick 60 in a step that starts
        // at 48 gives an offset of 12, so a note that covers just part of a step can be matched
        // too.
        const int offset = tick - grid.stepStartTick (step);
        for (const int mirrored : grid.mirroredSteps (step))
            if (auto* twin = findNoteAt (row, grid.stepStartTick (mirrored) + offset))
                writeValue (*twin, value);
        paintFlag = false;
    }
    else if (value > 0.0)
    {
        addNoteAt (row, step, value);
        for (const int mirrored : grid.mirroredSteps (step))
            addNoteAt (row, mirrored, value);
        paintFlag = true;
    }
}

void PianoRollEditor::velocityDrag (const juce::MouseEvent& event)
{
    double inside = 0.0;
    const int row = rowAt (event.position.y, inside);
    // The drag stays in the row of the press. After a press in row 61, a pointer in row 60,
    // further up, counts as 1 and one in row 62 as 0, so the ends of the range are easy to reach.
    double value = row > anchorRow ? 0.0 : (row < anchorRow ? 1.0 : inside);
    if (event.mods.isRightButtonDown())
        value = 0.0;

    const int step = stepAt (event.position.x);
    const int tick = tickAt (event.position.x);

    // The note under the pointer decides for the mirrored steps too: they are all written to, or
    // all given new notes.
    if (findNoteAt (anchorRow, tick) != nullptr)
    {
        const int offset = tick - grid.stepStartTick (step);
        writeValueOrDelete (anchorRow, tick, step, value, true);
        for (const int mirrored : grid.mirroredSteps (step))
            writeValueOrDelete (anchorRow, grid.stepStartTick (mirrored) + offset, mirrored, value, true);
    }
    else if (value > 0.0)
    {
        addNoteAt (anchorRow, step, value);
        for (const int mirrored : grid.mirroredSteps (step))
            addNoteAt (anchorRow, mirrored, value);
    }
    lastRow = anchorRow;
    lastStep = step;
}

void PianoRollEditor::writeValueOrDelete (int row, int tick, int, double value, bool mayDelete)
{
    auto* entry = findNoteAt (row, tick);
    if (entry == nullptr)
        return;

    // A value of 0 takes the note away instead of leaving one that is not painted.
    if (value > 0.0)
        writeValue (*entry, value);
    else if (mayDelete)
        deleteNote (*entry);
}

//==============================================================================
void PianoRollEditor::updateHover (juce::Point<float> position)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // This column counts from the left edge of the view, while stepAt() counts from beat 0. With 8
    // beats of 4 steps in 400 px, x = 100 is column 8.
    const int column = (int) ((float) (grid.visibleEnd - grid.visibleStart) * (float) grid.stepsPerBeat * (position.x / (float) getWidth()));
    // The inner jmax keeps the upper limit from falling below 0 when there are no rows, as
    // jlimit() needs ordered limits.
    const int rowIndex = juce::jlimit (0, juce::jmax (0, endRow - firstRow - 1),
                                       (int) (position.y / (float) getHeight() * (float) (endRow - firstRow)));
    if (column == hoverColumn && rowIndex == hoverRow)
        return;

    moveHover (column, rowIndex);
}

void PianoRollEditor::moveHover (int column, int rowIndex)
{
    // Only the cells the hover leaves and the cells it reaches change.
    auto changed = hoverArea();
    // The area being left was taken above, before these fields change, because hoverArea() works
    // from them.
    hoverColumn = column;
    hoverRow = rowIndex;
    changed.add (hoverArea());
    for (const auto& area : changed)
        repaint (area);
}

void PianoRollEditor::mouseMove (const juce::MouseEvent& event)
{
    updateHover (event.position);
}

void PianoRollEditor::mouseExit (const juce::MouseEvent&)
{
    if (hoverColumn == -1 && hoverRow == -1)
        return;

    moveHover (-1, -1);
}

//==============================================================================
void PianoRollEditor::invalidateLayer()
{
    layerValid = false;
    // The full redraw covers these areas, so they need not be drawn a second time.
    layerDirty.clear();
    repaint();
}

void PianoRollEditor::invalidateTicks (int startTick, int endTick)
{
    // Until the whole picture is drawn again, a part of it need not be.
    if (! layerValid || ! hasVisibleRange())
        return;

    // Whole columns, from the grid line left of the first to the one right of the last: a clip
    // edge through a note's rounded corner would shade its edge pixels a little differently.
    const int columns = grid.getNumVisibleSteps();
    // Ticks outside the view become -1 or columns, one beyond either end. A note wholly to the
    // left then gives first = 0 and last = -1, one to the right first = columns, and the check
    // below drops both.
    const auto columnOf = [this, columns] (int tick)
    {
        const auto beats = tick / (double) grid.ticksPerBeat - grid.visibleStart;
        return juce::jlimit (-1, columns, (int) std::floor (beats * grid.stepsPerBeat));
    };
    const int first = juce::jmax (0, columnOf (juce::jmin (startTick, endTick)));
    const int last = juce::jmin (columns - 1, columnOf (juce::jmax (startTick, endTick)));
    if (last < first)
        return;

    const float u = getWidth() / (float) columns;
    const int left = (int) (first * u);
    // One pixel more takes in the grid line at the right: with columns 12.5 px wide, column 2
    // spans 25 to 38.
    const int right = juce::jmin (getWidth(), (int) ((last + 1) * u) + 1);
    const juce::Rectangle<int> area (left, 0, right - left, getHeight());
    layerDirty.add (area);
    repaint (area);
}

void PianoRollEditor::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    if (width <= 0 || height <= 0)
        return;

    // Steps, grid and notes change far less often than the playhead and the hover cell move:
    // they are drawn once into a picture, and only the cells that move are drawn live over it.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pixelWidth = juce::roundToInt ((float) width * scale);
    const int pixelHeight = juce::roundToInt ((float) height * scale);
    // A changed size or display scale needs a full redraw even if no setter has marked the layer.
    if (! layerValid || scale != layerScale || layer.getWidth() != pixelWidth || layer.getHeight() != pixelHeight)
    {
        // Rows grow and shrink while they open: keep the largest buffer rather than allocate per frame.
        if (layerStore.getWidth() < pixelWidth || layerStore.getHeight() < pixelHeight)
            layerStore = juce::Image (juce::Image::RGB, juce::jmax (pixelWidth, layerStore.getWidth()),
                                      juce::jmax (pixelHeight, layerStore.getHeight()), true);
        // A clipped image shares its pixels with the store, so a smaller component draws into the
        // same memory, while layer still reports the exact size the check above compares.
        layer = layerStore.getClippedImage ({ 0, 0, pixelWidth, pixelHeight });
        juce::Graphics layerGraphics (layer);
        layerGraphics.addTransform (juce::AffineTransform::scale (scale));
        paintCells (layerGraphics, getLocalBounds(), false);
        layerValid = true;
        layerScale = scale;
        layerDirty.clear();
    }
    else if (! layerDirty.isEmpty())
    {
        // An edit changes a few steps: only their columns of the picture are drawn again.
        juce::Graphics layerGraphics (layer);
        layerGraphics.addTransform (juce::AffineTransform::scale (scale));
        // The list is emptied as it is taken, so these areas are drawn once.
        for (const auto& area : std::exchange (layerDirty, {}))
        {
            // Undoes the clip after each area; otherwise the next one would be cut down to its
            // overlap with this one.
            const juce::Graphics::ScopedSaveState state (layerGraphics);
            layerGraphics.reduceClipRegion (area);
            paintCells (layerGraphics, area, false);
        }
    }
    g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / scale));

    const auto live = liveArea();
    if (! live.isEmpty() && g.getClipBounds().intersects (live.getBounds()))
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (live);
        // The moving cells are painted again in full, background and notes included. That keeps
        // the hover and playhead tints beneath the lines and notes, which a tint laid over the
        // picture would cover.
        paintCells (g, live.getBounds(), true);
    }
}

juce::RectangleList<int> PianoRollEditor::liveArea() const
{
    auto area = hoverArea();
    const int columns = (int) (grid.stepsPerBeat * (grid.visibleEnd - grid.visibleStart));
    if (columns > 0 && playheadStep >= 0)
    {
        const float u = getWidth() / (float) columns;
        // The width comes from the two rounded column edges, so it includes the line at the
        // column's right.
        area.add ((int) (playheadStep * u), 0, (int) ((playheadStep + 1) * u) + 1 - (int) (playheadStep * u), getHeight());
    }
    return area;
}

juce::RectangleList<int> PianoRollEditor::hoverArea() const
{
    juce::RectangleList<int> area;
    const int columns = (int) (grid.stepsPerBeat * (grid.visibleEnd - grid.visibleStart));
    if (columns <= 0)
        return area;

    const float u = getWidth() / (float) columns;
    const int numRows = endRow - firstRow;
    const float t = getHeight() / (float) numRows;
    // One pixel more each side: the grid line right of a cell belongs to its neighbour.
    const auto column = [u] (int index) { return juce::Range<int> ((int) (index * u), (int) ((index + 1) * u) + 1); };

    if (hoverColumn >= 0 && hoverRow >= 0)
    {
        // With mirroring, the hovered cell repeats in each period: a period of 2 beats at 4 steps
        // is 8 columns, so column 11 over 8 beats lights columns 3, 11, 19 and 27.
        std::vector<int> hovered { hoverColumn };
        if (grid.mirrorPeriod > 0)
        {
            hovered.clear();
            const int period = grid.mirrorPeriod * grid.stepsPerBeat;
            for (int i = 0; i < (int) std::ceil ((grid.visibleEnd - grid.visibleStart) / grid.mirrorPeriod); ++i)
                hovered.push_back (i * period + hoverColumn % period);
        }
        for (const int each : hovered)
            area.add (column (each).getStart(), (int) (hoverRow * t), column (each).getLength(), (int) t + 1);
    }
    return area;
}

void PianoRollEditor::paintCells (juce::Graphics& g, juce::Rectangle<int> area, bool withLiveCells) const
{
    const int width = getWidth();
    const int height = getHeight();

    const double visibleBeats = grid.visibleEnd - grid.visibleStart;
    const int columns = (int) (grid.stepsPerBeat * visibleBeats);
    // Returns before the divisions by columns below.
    if (width <= 0 || height <= 0 || columns <= 0)
    {
        g.fillAll (beatColour (1, highlight));
        return;
    }

    const float u = width / (float) columns;
    const int numRows = endRow - firstRow;
    const float t = height / (float) numRows;

    int previousRight = 0;
    for (int beat = 0; beat < (int) std::ceil (visibleBeats); ++beat)
    {
        // Each edge is worked out from the beat's number and each band starts where the last one
        // ended, so rounding neither adds up nor leaves gaps.
        const int right = (int) ((beat + 1) * u * grid.stepsPerBeat);
        g.setColour (beatColour (beat, highlight));
        g.fillRect (previousRight, 0, right - previousRight, height);
        previousRight = right;
    }
    // Rounding down can leave a narrow strip at the right.
    if (previousRight < width)
    {
        g.setColour (beatColour (1, highlight));
        g.fillRect (previousRight, 0, width - previousRight, height);
    }

    if (withLiveCells && hoverColumn >= 0 && hoverRow >= 0)
    {
        g.setColour (juce::Colours::white.withAlpha (hoverAlpha));
        if (grid.mirrorPeriod > 0)
        {
            // These are the same cells as in hoverArea(). The two must agree, because paint()
            // clips to that area and a cell outside it would not show.
            const int period = grid.mirrorPeriod * grid.stepsPerBeat;
            for (int i = 0; i < (int) std::ceil (visibleBeats / grid.mirrorPeriod); ++i)
                g.fillRect ((int) ((i * period + hoverColumn % period) * u), (int) (hoverRow * t), (int) u, (int) t);
        }
        else
        {
            g.fillRect ((int) (hoverColumn * u), (int) (hoverRow * t), (int) u, (int) t);
        }
    }

    if (withLiveCells && playheadStep >= 0)
    {
        g.setColour (juce::Colours::white.withAlpha (playheadAlpha));
        g.fillRect ((int) (playheadStep * u), 0, (int) u, height);
    }

    // Only the columns and notes that reach into the area are drawn.
    const int firstColumn = juce::jlimit (0, columns, (int) std::floor (area.getX() / u) - 1);
    const int lastColumn = juce::jlimit (0, columns, (int) std::ceil (area.getRight() / u) + 1);

    g.setColour (lineColour);
    for (int i = 0; i < numRows; ++i)
        g.fillRect (0, (int) (i * t), width, 1);
    for (int i = firstColumn; i <= lastColumn; ++i)
        g.fillRect ((int) (i * u), 0, 1, height);

    // Other display modes show the bare grid.
    if (entries.empty() || displayMode != velocityBarsMode)
        return;

    // Limits the search to ticks that are both in view and in the area to draw.
    const int firstTick = juce::jmax ((int) std::floor (grid.visibleStart * grid.ticksPerBeat),
                                      (int) std::floor ((grid.visibleStart + firstColumn / (double) grid.stepsPerBeat) * grid.ticksPerBeat));
    const int lastTick = juce::jmin ((int) std::floor (grid.visibleEnd * grid.ticksPerBeat),
                                     (int) std::ceil ((grid.visibleStart + lastColumn / (double) grid.stepsPerBeat) * grid.ticksPerBeat));
    const int cellHeight = height < 2 ? 0 : height - 1;

    for (auto row = rows.lower_bound (firstRow); row != rows.end() && row->first < endRow; ++row)
    {
        // A note that starts left of the area may still reach into it.
        auto it = row->second.lower_bound (firstTick);
        // Steps back over earlier notes until one ends before the area.
        while (it != row->second.begin() && std::prev (it)->second->endTick >= firstTick)
            --it;

        for (; it != row->second.end() && it->first <= lastTick; ++it)
        {
            const auto* entry = it->second;
            const int xs = xOfTick (entry->startTick);
            const int xe = xOfTick (entry->endTick);
            const int left = juce::jmin (xs, xe);
            // Leaves the grid lines free on both sides: a note from x = 25 to 50 fills pixels 26
            // to 49.
            const juce::Rectangle<int> cell (left + 1, 1, juce::jmax (0, xe - left - 1), cellHeight);

            const double v = entry->valueNumber;
            if (v == 0.0)
                continue;

            // Corners do not show on cells a few pixels wide, and plain rectangles cost far less.
            const auto fillNote = [&g, narrow = cell.getWidth() <= narrowCellWidth] (juce::Rectangle<int> noteArea)
            {
                if (narrow)
                    g.fillRect (noteArea);
                else
                    g.fillRoundedRectangle (noteArea.toFloat(), noteCornerSize);
            };

            // A full value needs no bar, so the cell is filled once in the plain colour.
            if (v == 1.0)
            {
                g.setColour (noteColour);
                fillNote (cell);
                continue;
            }

            // A partial value shows as a faint full cell with a bar rising from its bottom: 0.25
            // in a cell 40 px high gives a bar of 10 px.
            g.setColour (noteColour.withAlpha (partialNoteAlpha));
            g.fillRect (cell);
            const int barHeight = juce::jmax (0, (int) (cell.getHeight() * v));
            // Lower values are also darker, down towards 70% brightness: 0.25 gives 0.775.
            g.setColour (noteColour.withMultipliedBrightness ((float) (1.0 - (1.0 - v) * 0.3)));
            fillNote ({ cell.getX(), cell.getBottom() - (int) (cell.getHeight() * v), cell.getWidth(), barHeight });
        }
    }
}
} // namespace view
