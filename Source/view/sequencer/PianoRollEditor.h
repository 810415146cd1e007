/*
 * Declares the editor for one sequencer channel, which keeps an entry per note together with the
 * callback handles for that note and its edited value. One map owns the entries and a second
 * indexes them by row through plain pointers, so the two have to change together. Mouse positions
 * are turned into beats, steps, ticks and rows, which the press and drag handlers for toggling or
 * painting values work with. A picture layer is cached beside a list of dirty rectangles, so a
 * small change need not redraw all of it.
 */
#pragma once

#include "ChannelEditorBase.h"
#include "data/CallbackList.h"
#include "data/UndoManager.h"
#include "model/StepEditGrid.h"

#include <map>
#include <memory>
#include <unordered_map>

namespace data
{
class DataValue;
class UndoManager;
} // namespace data

namespace model
{
class Note;
class SequenceChannel;
} // namespace model

namespace view
{
/** The step lane of a sequencer channel: each step is empty or holds one note that fills it.
    Clicks toggle notes (edit mode 1) or paint the edited value (edit mode 2); every gesture
    is one undo transaction. Message thread only. */
class PianoRollEditor final : public ChannelEditorBase
{
public:
    // The channel is kept as a reference and the undo manager as a plain pointer; neither is
    // owned, and the channel must outlive the editor.
    PianoRollEditor (model::SequenceChannel& channel, data::UndoManager* undoManager);
    ~PianoRollEditor() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    void setColour (const juce::Colour& colour) override;
    void setChannelSelected (bool) override {}

    /** At least one step per beat: a stored resolution under 4 would otherwise give none. */
    void setStepsPerBeat (int steps);
    void setVisibleLength (double beats);
    void setMirrorPeriod (int beats);
    /** Lights the step under the position; a negative position lights none. */
    void setPlayhead (double beats);
    void setHighlight (float amount);
    void setDisplayMode (int mode);
    // Just stores the number; no repaint or rebuild follows from the call itself.
    void setEditMode (int mode) noexcept { editMode = mode; }
    void setValueName (const juce::String& name);

    int getStepsPerBeat() const noexcept { return grid.stepsPerBeat; }
    int getPlayheadStep() const noexcept { return playheadStep; }
    int getMirrorPeriod() const noexcept { return grid.mirrorPeriod; }
    double getVisibleEnd() const noexcept { return grid.visibleEnd; }
    juce::Point<int> getHoverCell() const noexcept { return { hoverColumn, hoverRow }; }
    int getNumEntries() const noexcept { return (int) entries.size(); }

private:
    struct Entry
    {
        // Points to the model's note without owning it.
        model::Note* note = nullptr;
        int row = 0;
        int startTick = 0;
        int endTick = 0;
        data::DataValue* value = nullptr;
        double valueNumber = 0.0;
        // Two separate sets, so the value's callbacks can be renewed without dropping those of the
        // note.
        data::CallbackHandles noteHandles, valueHandles;
    };

    using Row = std::map<int, Entry*>;

    void addEntry (model::Note& note);
    void removeEntry (model::Note& note);
    void rebuildEntries();
    void bindValue (Entry& entry);
    void writeValue (Entry& entry, double x);

    Entry* findNoteAt (int row, int tick) const;
    void clearStep (int row, int step);
    void addNoteAt (int row, int step, double x);
    void deleteNote (Entry& entry);

    bool hasVisibleRange() const noexcept;
    double beatAt (float x) const noexcept;
    int stepAt (float x) const noexcept;
    int tickAt (float x) const noexcept;
    // Gives two results: the row is returned and the value for that height is written through the
    // reference.
    int rowAt (float y, double& valueAtHeight) const noexcept;
    int xOfTick (int tick) const noexcept;

    void updateHover (juce::Point<float> position);
    void moveHover (int column, int rowIndex);
    void beginGesture (const juce::String& name, bool allowMerge);
    void toggleDown (const juce::MouseEvent& event);
    void toggleDrag (const juce::MouseEvent& event);
    void velocityDown (const juce::MouseEvent& event);
    void velocityDrag (const juce::MouseEvent& event);
    void writeValueOrDelete (int row, int tick, int step, double value, bool mayDelete);

    void invalidateLayer();
    /** Marks the columns of the picture a note over the ticks covers as to be drawn again. */
    void invalidateTicks (int startTick, int endTick);
    juce::RectangleList<int> liveArea() const;
    juce::RectangleList<int> hoverArea() const;
    void paintCells (juce::Graphics& g, juce::Rectangle<int> area, bool withLiveCells) const;

    model::SequenceChannel& channel;
    data::UndoManager* undoManager;

    juce::Colour noteColour { 0xffffffff };
    model::StepEditGrid grid;
    double playhead = -1.0;
    int playheadStep = -1;
    float highlight = 0.0f;
    int firstRow = 0, endRow = 1;

    std::unordered_map<model::Note*, std::unique_ptr<Entry>> entries;
    // Points into entries without owning. Each Entry sits behind a unique_ptr, so a rehash does
    // not move it, but erasing one leaves a dangling pointer here unless its row lets go of it
    // too.
    std::map<int, Row> rows;

    int displayMode = 0;
    int editMode = 1;
    juce::String valueName;
    bool paintFlag = true;
    // Rows and steps count from 0, so -1 can stand for no cell.
    int anchorRow = -1, anchorStep = -1, lastRow = -1, lastStep = -1;
    int hoverColumn = -1, hoverRow = -1;
    // A member rather than a local, so one transaction can stay open from press to release.
    data::ScopedTransaction gestureStep;

    // Copies of a juce::Image share their pixels, so assigning one of these to the other
    // duplicates no picture.
    juce::Image layerStore, layer;
    float layerScale = 0.0f;
    bool layerValid = false;
    juce::RectangleList<int> layerDirty;

    // Declared after entries and rows, so it is destroyed before them.
    data::CallbackHandles channelHandles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollEditor)
};
} // namespace view
