/*
 * Turns pointer, keyboard and pad events on the map into selections, sample loads and view moves.
 * Pointer moves keep hoveredPoint up to date, through a key lookup in galaxy mode and through the
 * cell grid in earth mode, and that point then decides whether a press selects and whether a drag
 * pans or drags the sample out. Clicks, hovering, arrow keys and the hot swap shortcut meet in
 * selectMapSample, which loads or auditions, starts the pulses and moves selectedPoint. Changes in
 * the kit come back through callbacks that select without loading, so following a pad does not
 * write to it.
 */
#include "DataView.h"

#include "model/analysis/LibraryData.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"
#include "model/PadAssignment.h"
#include "view/map/CategoryLabel.h"
#include "view/toolkit/FileDragOut.h"

#include <cmath>
#include <optional>

namespace view
{
namespace
{
constexpr float selectionSeconds = 0.1f;
// Zooming in multiplies by 1.24 and zooming out by 0.76, so a step in followed by a step out ends
// at about 0.94 of the first zoom, not exactly where it began.
constexpr float zoomKeyStep = 0.24f;
// Side in pixels of the square repainted around a point. It has to cover the marks drawn there, of
// which the galaxy hover disc, 20 across, is the larger.
constexpr int hoverRepaintSize = 24;
// Both lanes are measured in cells by findNeighbour: one cell wide and up to 8 long, or five cells
// wide (two either side of the middle) and up to 1000 long.
constexpr int narrowLaneLength = 8;
constexpr int wideLaneHalfWidth = 2;
constexpr int wideLaneLength = 1000;
constexpr int insideMargin = 3;

// The ids tie table entries to the setting they came from, so that bindShortcut can remove the old
// keys of one command without touching the others.
enum Command
{
    playSelectedCommand = 0,
    hotSwapCommand,
    loadIntoCategoryCommand,
    loadIntoFreeSlotCommand,
    zoomInCommand,
    zoomOutCommand,
    moveUpCommand,
    moveLeftCommand,
    moveDownCommand,
    moveRightCommand
};

// Gives -1 for a value that is no array as well as for an empty array, so callers need a single
// test for "nothing selected".
int firstEntry (const juce::var& selection)
{
    const auto* entries = selection.getArray();
    return entries != nullptr && ! entries->isEmpty() ? static_cast<int> (entries->getFirst()) : -1;
}
} // namespace

//==============================================================================
void DataView::padAdded (model::Sample* pad)
{
    // The subscript creates the record on first use. The handles of both callbacks are stored in
    // it, so padRemoved drops them together with the record.
    auto& record = padRecords[pad];
    pad->sampleIndex.addCallback (record.handles, [this, pad] (juce::var&)
    {
        padRecords[pad].shownPoint = model::PadAssignment::pointOnMap (*pad, mapModel);
    }, &ownerToken);

    pad->onPlayed.addToHandleList (record.handles, [this, pad]
    {
        // Looked up with find, since the subscript would insert a record for a pad that has none.
        // A shownPoint of -1 means the pad's sample is not on this map, so there is nothing to
        // pulse.
        const auto found = padRecords.find (pad);
        if (found != padRecords.end() && isShowing() && found->second.shownPoint != -1)
            startTriggerPulse (found->second.shownPoint);
    }, &ownerToken);
}

void DataView::padRemoved (model::Sample* pad)
{
    padRecords.erase (pad);
}

int DataView::firstSelectedPad() const
{
    return firstEntry (drumKit.selectedDrums.getValue());
}

void DataView::selectedDrumsChanged (const juce::var& selection)
{
    // Dropped before a new pad is followed, so that a pad selected earlier no longer moves the
    // map's selection.
    selectedPadHandles.clear();
    const auto first = firstEntry (selection);
    if (first == -1)
    {
        // With no pad selected the map's mark goes too; -1 still leaves a trail at the point that
        // was selected.
        selectMapSample (-1, false, false);
        return;
    }

    if (auto* pad = drumKit.getPad (first))
        pad->sampleIndex.addCallback (selectedPadHandles, [this, pad] (juce::var& value)
                                      { selectedPadSampleChanged (*pad, static_cast<int> (value)); }, &ownerToken);
}

void DataView::selectedPadSampleChanged (model::Sample& pad, int)
{
    // The pad is asked for its point on the map instead of trusting the index in the callback. A
    // sample from elsewhere gives -1, which clears the selection below.
    const auto point = model::PadAssignment::pointOnMap (pad, mapModel);
    if (point != -1)
        padRecords[&pad].shownPoint = point;
    selectMapSample (point, false, false);
}

//==============================================================================
void DataView::selectMapSample (int index, bool hotSwap, bool load)
{
    // The index may be -1 or out of range, which clears the selection. With hotSwap the sample
    // goes to the pad selected last, otherwise to the Map Select pad; without load just the mark
    // and the pulses move.
    const auto first = firstSelectedPad();
    const auto last = drumKit.lastSelectedPad;

    // All refusals of a hot swap come before the first change, so that a missing or locked pad
    // leaves selection, pulses and undo history as they were.
    if (hotSwap)
    {
        if (last == model::DrumKit::mapSelectPad || last < 0)
            return;
        if (auto* pad = drumKit.getPad (last); pad == nullptr || static_cast<bool> (pad->isLockedFromRandom.getValue()))
            return;
    }

    if (selectedPoint != -1)
        startTrailPulse (selectedPoint);

    if (isExistingPoint (index))
    {
        // The callback reads selectedPoint each time it runs, so after the assignment further down
        // the fade repaints the new point, not the old one.
        selectionTween.start (0.0f, 1.0f, selectionSeconds, [this] (float&) { repaintAroundPoint (selectedPoint); });

        const auto target = hotSwap ? last : model::DrumKit::mapSelectPad;
        // Skipped when load is false: that is how a pad's own change arrives, and moving the kit's
        // selection to the Map Select pad would take it away from the pad the user has just
        // chosen.
        if (! hotSwap && first != model::DrumKit::mapSelectPad && load)
            drumKit.selectedDrums.setValue (juce::Array<juce::var> { model::DrumKit::mapSelectPad }, &ownerToken);

        auto* pad = drumKit.getPad (target);
        // A locked pad keeps its sample, yet the map's selection and the pulse below still move to
        // the new point.
        const auto unlocked = pad != nullptr && ! static_cast<bool> (pad->isLockedFromRandom.getValue());
        if (unlocked && load)
        {
            const auto previous = static_cast<int> (pad->sampleIndex.getValue());
            // A pad that holds this point already is just played again, without a reload and
            // without an undo step.
            if (model::PadAssignment::holdsPoint (*pad, mapModel, index))
            {
                pad->onAuditionRequested.call (&ownerToken);
            }
            else
            {
                // The map's undo manager has precedence; the kit's is the fallback when the map
                // has none.
                auto* undo = mapModel.getUndoManager() != nullptr ? mapModel.getUndoManager() : drumKit.getUndoManager();
                // Auditioning on the Map Select pad is no edit of the kit: it leaves no undo step.
                const auto auditioning = target == model::DrumKit::mapSelectPad;
                // Both guards are declared outside the branch so that whichever is engaged stays
                // in force over the load below. Declared inside it, they would end before the pad
                // is changed.
                data::ScopedTransaction step;
                std::optional<data::ScopedUndoSuspend> unrecorded;
                if (auditioning)
                    unrecorded.emplace (undo);
                else
                    step.begin (undo, "Changed Drum " + juce::String (target) + " from sample " + juce::String (previous) + " to " + juce::String (index));

                if (const auto* sample = mapModel.getLibrarySample (index))
                    loadMapSampleIntoDrum (*pad, *sample, index);
            }
        }

        // Remembered so that a later onPlayed of this pad pulses at the point. The flag is false
        // for a null pad too, which keeps a null key out of the records.
        if (unlocked)
            padRecords[pad].shownPoint = index;

        startTriggerPulse (index);

        // After a swap the kit's selection follows to the pad that received the sample, unless it
        // was the first selected one already.
        if (hotSwap && last != first)
            drumKit.selectedDrums.setValue (juce::Array<juce::var> { last }, &ownerToken);
    }

    // The repaint is asked for twice on purpose: once while selectedPoint still names the old
    // mark, so that it is erased, and once for the new one.
    repaintAroundPoint (selectedPoint);
    selectedPoint = isExistingPoint (index) ? index : -1;
    repaintAroundPoint (selectedPoint);

    // In earth mode the selected sample takes the place of its cell's own, so the cells themselves
    // have to be refilled; force is set because the view has not moved.
    if (mapMode == model::Map::earthMode)
    {
        rebuildGrid (false, true);
        repaint();
    }
}

void DataView::loadMapSampleIntoDrum (model::Sample& pad, const analysis::LibrarySample& sample, int index)
{
    // Every load from the map ends here, whether it comes from a selection, a free pad or a
    // category, so they all assign alike. Undo is left to the caller, who must have its
    // transaction or suspension open by now.
    model::PadAssignment::assign (pad, model::PadAssignment::fromMap (mapModel, sample, index),
                                  { model::PadAssignment::Gain::reset, true });
}

void DataView::loadSelectedIntoFreeDrum()
{
    const auto* sample = mapModel.getLibrarySample (selectedPoint);
    if (sample == nullptr)
        return;

    // Pads are tried in index order and the first one without a sample is taken. When the kit is
    // full the loop runs out and nothing happens.
    for (int i = 0; i < drumKit.getActiveLayout().padCount; ++i)
    {
        auto* pad = drumKit.getPad (i);
        if (pad == nullptr || model::PadAssignment::holdsSample (*pad))
            continue;

        // Opened once a free pad is found, so that a full kit leaves no empty undo step behind.
        const data::ScopedTransaction transaction (mapModel.getUndoManager() != nullptr ? mapModel.getUndoManager()
                                                                                        : drumKit.getUndoManager(),
                                                   "Added sample to Drum kit");
        loadMapSampleIntoDrum (*pad, *sample, selectedPoint);
        return;
    }
}

void DataView::loadSelectedIntoCategoryDrum()
{
    const auto* sample = mapModel.getLibrarySample (selectedPoint);
    if (sample == nullptr)
        return;

    // Used as it stands and compared exactly, including upper and lower case.
    const auto key = juce::String (sample->category);
    for (int i = 0; i < drumKit.getActiveLayout().padCount; ++i)
    {
        auto* pad = drumKit.getPad (i);
        if (pad == nullptr)
            continue;

        // A pad without a category of its own goes by its name: an uncategorised pad called
        // "Snare" takes a sample whose category is "Snare".
        auto category = pad->sampleCategory.getValue().toString();
        if (category.isEmpty())
            category = juce::String (drumKit.getPadName (i));
        if (category != key)
            continue;

        // The first matching pad decides. If it already holds the sample it is played and the
        // search ends, even when further pads of the same category follow.
        if (model::PadAssignment::holdsPoint (*pad, mapModel, selectedPoint))
        {
            pad->onAuditionRequested.call (&ownerToken);
            pad->onPlayed.call (&ownerToken);
            startTriggerPulse (selectedPoint);
            return;
        }

        const data::ScopedTransaction transaction (mapModel.getUndoManager() != nullptr ? mapModel.getUndoManager()
                                                                                        : drumKit.getUndoManager(),
                                                   "Added sample to Drum kit");
        loadMapSampleIntoDrum (*pad, *sample, selectedPoint);
        return;
    }
}

void DataView::playSelected()
{
    // What sounds is whatever the Map Select pad holds, while the pulse appears at selectedPoint.
    if (auto* pad = drumKit.getPad (model::DrumKit::mapSelectPad))
    {
        pad->onAuditionRequested.call (&ownerToken);
        startTriggerPulse (selectedPoint);
    }
}

//==============================================================================
int DataView::hitTestGalaxy (juce::Point<float> mousePosition) const
{
    // Finds the visible point nearest to the pointer that the filter lets through, at most one
    // cell size away on screen, or -1. Zero extents or zoom would be divisors below.
    if (extentX <= 0.0f || extentY <= 0.0f || zoom <= 0.0f)
        return -1;

    // The map runs from -extent to +extent on each axis and is brought to 0..1: with extentX 2, a
    // q.x of 1 becomes 0.75. Positions off the map have no key and are turned away.
    const auto q = screenToMap (mousePosition);
    const auto u = (q.x / extentX + 1.0f) / 2.0f;
    const auto v = (q.y / extentY + 1.0f) / 2.0f;
    if (u < 0.0f || u >= 1.0f || v < 0.0f || v >= 1.0f)
        return -1;

    // Zoom is pixels per map unit, so this is one cell size in map units: 20 pixels at zoom 100
    // are 0.2.
    const auto radius = cellSize / zoom;
    // The key level gives two to that power key cells a side. At level 3 there are 8, and u = 0.75
    // falls in column 6.
    const auto n = static_cast<float> (1 << model::Map::keyLevel);
    const auto top = n - 0.0001f / n;
    const auto key = model::makeCellKey (model::Map::keyLevel, static_cast<int> (juce::jmin (top, u * n)),
                                         static_cast<int> (juce::jmin (top, v * n)));

    const auto& sorted = mapModel.getKeyIndex();
    const auto* filterModel = mapModel.getFilterModel();
    const auto filtering = filterModel != nullptr && filterModel->hasFilters();
    const auto* base = mapModel.getPoints().data();

    auto best = -1;
    auto bestDistance = radius * radius;
    // The index has to be sorted by key: the search jumps to the first point with the pointer's
    // key, and the loop ends where the run of equal keys does.
    auto it = std::lower_bound (sorted.begin(), sorted.end(), key, [] (const model::MapPoint* p, const juce::BigInteger& k) { return p->key < k; });
    for (; it != sorted.end() && (*it)->key == key; ++it)
    {
        const auto& p = **it;
        // The index entries point into the model's own point array, so the distance from its start
        // is the point's index.
        const auto index = static_cast<int> (&p - base);
        if (! p.visible || (filtering && isFilteredOut (index)))
            continue;
        const auto d = juce::square (p.x - q.x) + juce::square (p.y - q.y);
        // The first part lets a point exactly on the radius count. After that a point must be
        // strictly nearer, so the earlier of two equally near ones stays.
        if (d <= bestDistance && (best == -1 || d < bestDistance))
        {
            best = index;
            bestDistance = d;
        }
    }
    return best;
}

int DataView::pointInEarthCell (juce::Point<float> mousePosition, juce::Point<int>& cell) const
{
    const auto g = mapToGrid (screenToMap (mousePosition));
    // Floored, not cast: -0.5 has to become cell -1, outside the grid, where a cast would give
    // cell 0. The cell is handed back even when it lies outside, since mouseMove compares it with
    // the last one.
    cell = { static_cast<int> (std::floor (g.x)), static_cast<int> (std::floor (g.y)) };
    return isInGrid (cell) ? frame.getCells().at (cell.x, cell.y).pointIndex : -1;
}

void DataView::repaintAroundPoint (int point)
{
    if (! isExistingPoint (point))
        return;
    const auto centre = mapModel.getPoints()[(size_t) point];
    // Galaxy marks sit on the point itself, earth marks in the middle of the point's cell.
    const auto around = mapMode == model::Map::galaxyMode
                            ? mapToScreen ({ centre.x, centre.y })
                            : cellOrigin ({ centre.x, centre.y }) + juce::Point<float> (cellSize / 2.0f, cellSize / 2.0f);
    repaint (juce::Rectangle<float> ((float) hoverRepaintSize, (float) hoverRepaintSize).withCentre (around).getSmallestIntegerContainer());
}

void DataView::triggerHover (int index)
{
    selectMapSample (index, false, true);
}

void DataView::mouseMove (const juce::MouseEvent& event)
{
    for (auto& label : categoryLabels)
    {
        const auto b = label->getBounds();
        const auto inside = b.contains (event.getPosition());
        if (inside != label->isHovered())
            label->setHovered (inside);
    }

    // The cells must match the current view before the pointer is looked up in them.
    layoutForFrame();

    if (mapMode == model::Map::galaxyMode)
    {
        const auto index = hitTestGalaxy (event.position);
        // Nothing to redraw or trigger while the pointer stays on the same point.
        if (index == hoveredPoint)
            return;
        repaintAroundPoint (hoveredPoint);
        hoveredPoint = index;
        if (index == -1)
            return;
        // lastHoverPoint outlives a move onto empty space, so leaving a point and coming back to
        // it does not play it a second time.
        if (triggerOnHover && index != lastHoverPoint && ! isFilteredOut (index))
            triggerHover (index);
        lastHoverPoint = index;
        repaintAroundPoint (index);
        return;
    }

    juce::Point<int> cell;
    const auto index = pointInEarthCell (event.position, cell);
    if (cell == hoveredCell)
        return;
    // Must come before hoveredCell is overwritten, since it erases the hover ring in the old cell.
    if (hoveredPoint != -1)
        repaint (juce::Rectangle<float> (cellSize, cellSize).withPosition (gridToScreen (hoveredCell.toFloat())).getSmallestIntegerContainer());
    hoveredCell = cell;
    if (! isInGrid (cell))
    {
        hoveredPoint = -1;
        return;
    }

    hoveredPoint = index;
    const auto cellFilteredOut = index != -1 && frame.getCells().at (cell.x, cell.y).filteredOut;
    // An empty cell passes this test too: triggerHover then receives -1 and the selection is
    // cleared, while lastHoverPoint keeps the last real point.
    if (triggerOnHover && hoveredPoint != lastHoverPoint && ! cellFilteredOut)
    {
        triggerHover (hoveredPoint);
        if (hoveredPoint != -1)
            lastHoverPoint = hoveredPoint;
    }
    if (hoveredPoint != -1)
        repaint (juce::Rectangle<float> (cellSize, cellSize).withPosition (gridToScreen (cell.toFloat())).getSmallestIntegerContainer());
}

void DataView::mouseDown (const juce::MouseEvent& event)
{
    // Taken before the early return below, so a drag that begins with the press that stops the
    // timer still measures from here.
    lastMousePosition = event.position;
    panTween.stop();

    // A press while the timer runs serves to stop the motion and selects nothing.
    if (isTimerRunning())
    {
        stopTimer();
        velocity = {};
        return;
    }

    const auto& mods = event.mods;
    // Alt and the middle button are left out because mouseDrag uses them to pan, even when the
    // press lands on a point.
    if (hoveredPoint != -1 && ! mouseDragged && ! mods.isAltDown() && ! mods.isMiddleButtonDown())
    {
        // A popup click counts as well, which on macOS includes a click with ctrl held.
        const auto hotSwap = mods.isRightButtonDown() || mods.isPopupMenu() || (mods.isLeftButtonDown() && mods.isCommandDown());
        selectMapSample (hoveredPoint, hotSwap, true);
    }
}

void DataView::mouseDrag (const juce::MouseEvent& event)
{
    if (hoveredPoint == -1 || event.mods.isAltDown() || event.mods.isMiddleButtonDown())
    {
        const auto delta = event.position - lastMousePosition;
        lastMousePosition = event.position;
        // Each step keeps half of the old velocity and adds half of the new movement, which evens
        // out jerks: from rest, two moves of 8 pixels give 4 and then 6.
        velocity = velocity / 2.0f + delta / 2.0f;
        pan (delta);
    }
    else if (! dragStarted && event.mouseWasDraggedSinceMouseDown())
    {
        // Set first, so that one gesture starts a single drag-out however many drag events follow.
        dragStarted = true;
        startDragOut();
    }
    mouseDragged = true;
}

juce::var DataView::getDragDescription() const
{
    // The description is the map index of the first selected pad's sample. It is void when there
    // is no such pad or its sample is not on the map, and startDragOut then does nothing.
    const auto* pad = drumKit.getPad (firstSelectedPad());
    if (pad == nullptr)
        return {};
    const auto point = model::PadAssignment::pointOnMap (*pad, mapModel);
    return point != -1 ? juce::var (point) : juce::var();
}

void DataView::startDragOut()
{
    const auto description = getDragDescription();
    if (description.isVoid())
        return;

    // The press has just put the pressed sample into the selected pad, so this is its index.
    FileDragOut::startDragging (*this, description, juce::ScaledImage (makeDragImage != nullptr ? makeDragImage() : juce::Image()));
}

void DataView::mouseDoubleClick (const juce::MouseEvent&)
{
    if (hoveredPoint == -1)
        resetView();
}

//==============================================================================
bool DataView::keyPressed (const juce::KeyPress& key)
{
    // Without a selection there is nowhere to move from, so arrow keys fall through to the
    // shortcut table.
    if (selectedPoint != -1)
    {
        const auto ctrl = key.getModifiers().isCommandDown();
        const auto code = key.getKeyCode();
        auto direction = -1;
        if (code == juce::KeyPress::leftKey)
            direction = left;
        else if (code == juce::KeyPress::upKey)
            direction = up;
        else if (code == juce::KeyPress::rightKey)
            direction = right;
        else if (code == juce::KeyPress::downKey)
            direction = down;
        if (direction != -1)
        {
            // With command held, the neighbour is swapped into the pad selected last instead of
            // being auditioned.
            moveSelection (selectedPoint, direction, ctrl);
            return true;
        }
    }

    // Keys that produce no text have character 0 and must not match an entry.
    const auto binding = shortcuts.find (key.getTextCharacter());
    if (binding == shortcuts.end() || key.getTextCharacter() == 0)
        return false;
    if (binding->second.needsSelection && selectedPoint == -1)
        return false;

    // Copied before the call: if the function leads to a rebinding, the table entry is erased, and
    // the callable in it would be destroyed while running.
    const auto function = binding->second.function;
    function (key);
    return true;
}

int DataView::getShortcutCommand (juce::juce_wchar character) const
{
    const auto found = shortcuts.find (character);
    return found != shortcuts.end() ? found->second.commandId : -1;
}

void DataView::bindShortcuts()
{
    bindShortcut (settings.shortcutPlaySelectedSample, playSelectedCommand, [this] (const juce::KeyPress&) { playSelected(); }, true);
    bindShortcut (settings.shortcutHotswap, hotSwapCommand, [this] (const juce::KeyPress&) { selectMapSample (selectedPoint, true, true); }, true);
    bindShortcut (settings.shortcutLoadIntoCategory, loadIntoCategoryCommand, [this] (const juce::KeyPress&) { loadSelectedIntoCategoryDrum(); }, true);
    bindShortcut (settings.shortcutLoadIntoFreeSlot, loadIntoFreeSlotCommand, [this] (const juce::KeyPress&) { loadSelectedIntoFreeDrum(); }, true);
    bindShortcut (settings.shortcutZoomIn, zoomInCommand, [this] (const juce::KeyPress&) { zoomTo (zoom * (1.0f + zoomKeyStep)); }, false);
    bindShortcut (settings.shortcutZoomOut, zoomOutCommand, [this] (const juce::KeyPress&) { zoomTo (zoom * (1.0f - zoomKeyStep)); }, false);
    settings.shortcutWasdForMap.addCallback (settingsHandles, [this] (juce::var& value) { setWasdEnabled (static_cast<bool> (value)); },
                                             &ownerToken);
}

void DataView::bindShortcut (data::DataValue& setting, int commandId, std::function<void (const juce::KeyPress&)> function,
                             bool needsSelection)
{
    setting.addCallback (settingsHandles, [this, commandId, function, needsSelection] (juce::var& value)
    {
        // The command's old keys go first, or they would keep working beside the new ones. Erasing
        // while iterating needs the iterator that erase returns.
        for (auto it = shortcuts.begin(); it != shortcuts.end();)
            it = it->second.commandId == commandId ? shortcuts.erase (it) : std::next (it);

        const auto text = value.toString();
        // Each character of the setting is a key of its own, so "xz" binds both x and z. A
        // character that another command holds passes to this one.
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            shortcuts[*p] = { commandId, function, needsSelection };
    }, &ownerToken);
}

void DataView::setWasdEnabled (bool enabled)
{
    static constexpr std::array<std::pair<juce::juce_wchar, int>, 4> keys { { { 'w', moveUpCommand },
                                                                              { 'a', moveLeftCommand },
                                                                              { 's', moveDownCommand },
                                                                              { 'd', moveRightCommand } } };
    for (const auto& [character, command] : keys)
    {
        if (! enabled)
        {
            shortcuts.erase (character);
            continue;
        }

        const auto direction = command == moveUpCommand     ? up
                               : command == moveLeftCommand ? left
                               : command == moveDownCommand ? down
                                                            : right;
        // selectedPoint is read when the key is pressed. The entry does not ask for a selection
        // because moveSelection ignores -1; the key then counts as handled all the same.
        shortcuts[character] = { command, [this, direction] (const juce::KeyPress&) { moveSelection (selectedPoint, direction, false); },
                                 false };
    }
}

//==============================================================================
DataView::Neighbour DataView::findNeighbour (int from, int direction) const
{
    // Searches in three stages: the cell next door, then the points straight ahead, then a wider
    // strip. Distances are counted in cells, so the result depends on the current zoom.
    if (! isExistingPoint (from))
        return {};

    const auto start = cellOf (pointPosition (from));
    const auto m = start.x, n = start.y;
    const juce::Point<int> step = direction == up     ? juce::Point<int> (m, n - 1)
                                  : direction == down ? juce::Point<int> (m, n + 1)
                                  : direction == left ? juce::Point<int> (m - 1, n)
                                                      : juce::Point<int> (m + 1, n);

    auto result = -1;
    if (isInGrid (step) && frame.getCells().at (step.x, step.y).pointIndex != -1)
    {
        result = frame.getCells().at (step.x, step.y).pointIndex;
    }
    else
    {
        const auto& points = mapModel.getPoints();
        const auto origin = pointPosition (from);
        auto narrowBest = -1, wideBest = -1;
        auto narrowDistance = 0, wideDistance = 0;

        // Runs from the last point down and replaces on strictly smaller distances, so among
        // equally distant points the highest index wins.
        for (auto i = static_cast<int> (points.size()) - 1; i >= 0; --i)
        {
            const auto& p = points[(size_t) i];
            if (! p.visible)
                continue;
            // Compared in map coordinates and strictly, which also leaves out the starting point
            // itself.
            const auto beyond = direction == up     ? p.y < origin.y
                                : direction == down ? p.y > origin.y
                                : direction == left ? p.x < origin.x
                                                    : p.x > origin.x;
            if (! beyond)
                continue;

            const auto c = cellOf ({ p.x, p.y });
            // Truncated to whole cells, so 5 ahead and 1 aside (about 5.1) ties with 5 straight
            // ahead.
            const auto distance = static_cast<int> (std::hypot (static_cast<double> (c.x - m), static_cast<double> (c.y - n)));
            const auto along = direction == up ? n - c.y : direction == down ? c.y - n : direction == left ? m - c.x : c.x - m;
            const auto across = direction == up || direction == down ? c.x - m : c.y - n;

            if (across == 0 && along >= 1 && along <= narrowLaneLength && (narrowBest == -1 || distance < narrowDistance))
            {
                narrowBest = i;
                narrowDistance = distance;
            }
            if (std::abs (across) <= wideLaneHalfWidth && along >= 1 && along <= wideLaneLength
                && (wideBest == -1 || distance < wideDistance))
            {
                wideBest = i;
                wideDistance = distance;
            }
        }
        // Straight ahead wins even when the strip has something nearer: a point 8 cells along the
        // line beats one 2 cells along and 1 aside.
        result = narrowBest != -1 ? narrowBest : wideBest;
    }

    if (result == -1)
        return {};

    const auto c = cellOf (pointPosition (result));
    const auto columns = getColumns(), rows = getRows();
    // True when the target keeps three cells from every edge: with 10 columns those are columns 3
    // to 6. A grid under 7 cells either way has no such middle, so every move there pans.
    const auto inside = columns >= 2 * insideMargin + 1 && rows >= 2 * insideMargin + 1 && c.x >= insideMargin
                        && c.x < columns - insideMargin && c.y >= insideMargin && c.y < rows - insideMargin;
    return { result, inside };
}

void DataView::moveSelection (int from, int direction, bool hotSwap)
{
    if (from == -1)
        return;

    const auto [to, inside] = findNeighbour (from, direction);
    if (to == -1)
    {
        // At the end of the map the starting point is selected again as a plain load, whatever
        // hotSwap says, so the key press still gets a response.
        selectMapSample (from, false, true);
        return;
    }

    selectMapSample (to, hotSwap, true);
    // The translation is added to map positions, so the negated position brings the point to the
    // centre of the view.
    if (! inside)
        panToPoint (-pointPosition (to));
}
} // namespace view
