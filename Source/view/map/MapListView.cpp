/*
 * Shows the map's samples as a sortable table and keeps it in step with the filter, the selected
 * index and the map's requests to locate a sample. The constructor subscribes to these sources and
 * to the shortcut settings, and its callbacks run until the handles are cleared. Key presses go
 * through one table from character to action, which the settings and the optional WASD keys both
 * fill. Dragging a row starts a file drag with the selected samples, at most once for each press
 * of the mouse.
 */
#include "MapListView.h"

#include "model/Settings.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"
#include "view/StyleSheet.h"
#include "view/toolkit/FileDragOut.h"

namespace view
{
namespace
{
constexpr int minimumColumnWidth = 30;

// These numbers mark the entries in shortcuts, and getShortcutCommand returns them, with -1 for an
// unbound character. The letter commands have their own numbers, 6 to 9, so rebinding the hot-swap
// setting, which removes entries by number, leaves the A key's entry alone.
enum Command
{
    playCommand = 0,
    hotSwapCommand,
    loadIntoCategoryCommand,
    loadIntoFreeSlotCommand,
    upCommand = 6,
    hotSwapLetterCommand,
    downCommand,
    playLetterCommand
};

bool hasNoModifier (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown();
}
} // namespace

MapListView::MapListView (model::MapListModel& list, model::MapFilterModel& filters, model::Map& mapToShow, model::Settings& settings)
    : listModel (list), filterModel (filters), map (mapToShow), tableModel (list)
{
    setTitle ("Map List");
    auto& header = table.getHeader();
    const auto flags = juce::TableHeaderComponent::defaultFlags;
    header.addColumn ({}, model::ListColumns::colour.id, 30, minimumColumnWidth, -1, flags);
    // Equal minimum and maximum widths fix this column at 30; a maximum of -1 leaves the others
    // without a limit.
    header.addColumn (model::ListColumns::liked.name, model::ListColumns::liked.id, 30, minimumColumnWidth, 30, flags);
    header.addColumn (model::ListColumns::file.name, model::ListColumns::file.id, 200, minimumColumnWidth, -1, flags);
    header.addColumn (model::ListColumns::category.name, model::ListColumns::category.id, 150, minimumColumnWidth, -1, flags);
    header.addColumn (model::ListColumns::folder.name, model::ListColumns::folder.id, 500, minimumColumnWidth, -1, flags);
    header.setColour (juce::TableHeaderComponent::backgroundColourId, juce::Colour (style::colours::panel::body));
    header.setColour (juce::TableHeaderComponent::textColourId, juce::Colour (style::colours::text::primary));
    header.setSortColumnId (model::ListColumns::file.id, true);

    table.setName ({});
    table.setTitle ("Map Samples");
    table.setModel (&tableModel);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (style::colours::background::dark));
    addAndMakeVisible (table);
    // Listening to the nested children as well is what brings the rows' drags and releases to
    // mouseDrag and mouseUp below.
    table.addMouseListener (this, true);

    filterModel.onFilterChanged.addToHandleList (handles, [this]
    {
        // The filter can change the number of rows, so the table has to count them again before it
        // is repainted.
        table.updateContent();
        table.repaint();
    }, &ownerToken);

    listModel.selectedListIndex.addCallback (handles, [this] (juce::var& value)
    {
        const auto row = static_cast<int> (value);
        if (row >= 0 && row < listModel.getNumRows())
        {
            // The first flag keeps the list from scrolling and the second drops the earlier
            // selection. An index outside the listed rows clears the selection instead.
            table.selectRow (row, true, true);
            table.repaint();
        }
        else
        {
            table.deselectAllRows();
        }
    }, &ownerToken);

    map.onSamplesChanged.addToHandleList (handles, [this] (std::vector<juce::uint64>&) { repaint(); }, &ownerToken);

    map.onLocateSample.addToHandleList (handles, [this] (int index)
    {
        if (index == -1)
            return;
        const auto row = listModel.rowForRecord (index);
        // A filtered-out sample keeps its row at the end of the list but cannot be picked.
        if (row < 0 || row >= listModel.getNumRows())
            return;
        // Unlike the selection callback above, locating a sample may scroll, so that its row comes
        // into sight.
        table.selectRow (row, false, true);
        table.scrollToEnsureRowIsOnscreen (row);
        table.repaint();
    }, &ownerToken);

    map.showWeightsOnMap.addCallback (handles, [this] (juce::var& value)
    {
        // Turning the weights on sorts the list by the liked column; turning them off keeps
        // whatever order is set.
        if (static_cast<bool> (value))
            table.getHeader().setSortColumnId (model::ListColumns::liked.id, true);
    }, &ownerToken);

    bindShortcut (settings.shortcutPlaySelectedSample, playCommand, [this] (const juce::KeyPress&) { play(); }, true);
    bindShortcut (settings.shortcutHotswap, hotSwapCommand, [this] (const juce::KeyPress&) { hotSwap(); }, true);
    // The empty functions do no work here, but with a row selected the key counts as handled, and
    // getShortcutCommand can report its command.
    bindShortcut (settings.shortcutLoadIntoCategory, loadIntoCategoryCommand, [] (const juce::KeyPress&) {}, true);
    bindShortcut (settings.shortcutLoadIntoFreeSlot, loadIntoFreeSlotCommand, [] (const juce::KeyPress&) {}, true);
    settings.shortcutWasdForMap.addCallback (handles, [this] (juce::var& value) { setWasdEnabled (static_cast<bool> (value)); }, &ownerToken);
}

MapListView::~MapListView()
{
    table.removeMouseListener (this);
    // The callbacks capture this, so they are dropped before any member goes. The table then lets
    // go of tableModel, which is a member too.
    handles.clear();
    table.setModel (nullptr);
}

void MapListView::play()
{
    listModel.retriggerMapSample();
}

void MapListView::hotSwap()
{
    // With nothing selected the row is -1, and it is passed on like that: the left arrow and the A
    // key come here without a check of the selection.
    listModel.hotSwapSample (table.getSelectedRow (0));
}

int MapListView::getShortcutCommand (juce::juce_wchar character) const
{
    const auto found = shortcuts.find (character);
    return found != shortcuts.end() ? found->second.commandId : -1;
}

// Binds every character of the setting's text to the command, again each time the setting changes.
// An empty text leaves the command without a key.
void MapListView::bindShortcut (data::DataValue& setting, int commandId, std::function<void (const juce::KeyPress&)> function, bool needsSelection)
{
    setting.addCallback (handles, [this, commandId, function, needsSelection] (juce::var& value)
    {
        // The command's old characters go first: when "q" changes to "ep", q is erased and both e
        // and p are bound. erase returns the next entry, so the loop steps on only when it keeps
        // one.
        for (auto it = shortcuts.begin(); it != shortcuts.end();)
            it = it->second.commandId == commandId ? shortcuts.erase (it) : std::next (it);
        const auto text = value.toString();
        // Each character has one entry, so one that another command held now belongs to this
        // command.
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            shortcuts[*p] = { commandId, function, needsSelection };
    }, &ownerToken);
}

void MapListView::setWasdEnabled (bool enabled)
{
    for (const auto character : { 'w', 'a', 's', 'd' })
        shortcuts.erase (static_cast<juce::juce_wchar> (character));
    if (! enabled)
        return;

    // The table gets a real arrow key press, so W and S move the selection by its own rules. They
    // need no selected row beforehand, hence the false.
    shortcuts['w'] = { upCommand, [this] (const juce::KeyPress&) { table.keyPressed (juce::KeyPress (juce::KeyPress::upKey)); }, false };
    shortcuts['a'] = { hotSwapLetterCommand, [this] (const juce::KeyPress&) { hotSwap(); }, false };
    shortcuts['s'] = { downCommand, [this] (const juce::KeyPress&) { table.keyPressed (juce::KeyPress (juce::KeyPress::downKey)); }, false };
    shortcuts['d'] = { playLetterCommand, [this] (const juce::KeyPress&) { play(); }, false };
}

// The plain arrows are taken before the shortcuts and cannot be rebound; with a modifier held they
// fall through to the lookup. Returning false leaves the key to the parent components.
bool MapListView::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::rightKey && hasNoModifier (key))
    {
        play();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::leftKey && hasNoModifier (key))
    {
        hotSwap();
        return true;
    }

    const auto binding = shortcuts.find (key.getTextCharacter());
    // Keys that type nothing have the character 0, which must not match an entry.
    if (key.getTextCharacter() == 0 || binding == shortcuts.end())
        return false;
    if (binding->second.needsSelection && table.getNumSelectedRows() == 0)
        return false;

    // Called through a copy, since an action that changes the shortcuts could otherwise destroy
    // the function while it runs.
    const auto function = binding->second.function;
    function (key);
    return true;
}

void MapListView::resized()
{
    table.setBounds (getLocalBounds());
}

void MapListView::mouseDrag (const juce::MouseEvent& event)
{
    auto* row = event.originalComponent;
    const auto* viewport = table.getViewport();
    // Only a press that began inside the viewport counts, which leaves out the table's header, and
    // only once the pointer has really moved, so a plain click starts no drag.
    if (dragStarted || row == nullptr || viewport == nullptr || ! viewport->isParentOf (row) || ! event.mouseWasDraggedSinceMouseDown())
        return;

    // The viewport's scroll bars are its children too: dragging them scrolls, it drags no samples.
    if (dynamic_cast<juce::ScrollBar*> (row) != nullptr || row->findParentComponentOfClass<juce::ScrollBar>() != nullptr)
        return;

    const auto rows = table.getSelectedRows();
    const auto description = listModel.getDragSourceDescription (rows);
    // Nothing to drag: dragStarted stays false, so a later movement of the same press tries again.
    if (description.isVoid())
        return;

    // Set before the drag starts, as more drag events arrive during the same press and would start
    // another one. mouseUp clears it for the next press.
    dragStarted = true;
    int x = 0, y = 0;
    const auto image = table.createSnapshotOfRows (rows, x, y);
    // The offset runs from the pointer to the image's top-left corner: rows drawn at (0, 40) and a
    // pointer at (50, 60) give (-50, -20), so the image stays where the rows were under the
    // pointer.
    const auto offset = juce::Point<int> (x, y) - event.getEventRelativeTo (&table).position.toInt();
    // The pressed row is the source: it keeps receiving the pointer's events while the drag runs.
    FileDragOut::startDragging (*row, description, image, &offset, &event.source);
}

void MapListView::mouseUp (const juce::MouseEvent&)
{
    dragStarted = false;
}
} // namespace view
