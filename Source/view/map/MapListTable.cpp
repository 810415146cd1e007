/*
 * Passes the table's callbacks on to the list model, which holds the rows and does the work. Where
 * the model needs to know how the user acted, the state of the mouse buttons, modifiers and keys
 * is read here and handed over as plain flags, so the model needs no JUCE events for it.
 */
#include "MapListTable.h"

#include "model/map/MapListModel.h"

namespace view
{
namespace
{
// Asks for the keys held at this moment, since a change of selection arrives without the key press
// that caused it. W and S count because MapListView can make them act as the up and down arrows.
bool isNavigationKeyDown()
{
    return juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::upKey) || juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::downKey)
           || juce::KeyPress::isKeyCurrentlyDown ('w') || juce::KeyPress::isKeyCurrentlyDown ('s');
}
} // namespace

MapListTable::MapListTable (model::MapListModel& model) : listModel (model) {}

int MapListTable::getNumRows()
{
    return listModel.getNumRows();
}

void MapListTable::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    listModel.paintRowBackground (g, row, width, height, selected);
}

void MapListTable::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    listModel.paintCell (g, row, columnId, width, height, selected);
}

void MapListTable::cellClicked (int row, int columnId, const juce::MouseEvent& event)
{
    const auto& mods = event.mods;
    listModel.cellClicked (row, columnId,
                           { .rightButton = mods.isRightButtonDown(),
                             .shiftCtrlOrAlt = mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() });
}

void MapListTable::sortOrderChanged (int columnId, bool forwards)
{
    listModel.sortOrderChanged (columnId, forwards);
}

void MapListTable::selectedRowsChanged (int lastRowSelected)
{
    // The flags tell the model whether a key moved the selection and whether the command modifier
    // was held. Both are read during the callback, as they may have changed soon after.
    listModel.selectedRowsChanged (lastRowSelected,
                                   { .navigationKey = isNavigationKeyDown(),
                                     .command = juce::ModifierKeys::currentModifiers.isCommandDown() });
}

juce::var MapListTable::getDragSourceDescription (const juce::SparseSet<int>&)
{
    // The table's own drag could never carry files out of the window: the list view starts
    // its drags through FileDragOut instead.
    return {};
}
} // namespace view
