#pragma once

#include "data/CallbackList.h"
#include "view/map/MapListTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

namespace data
{
class DataValue;
}

namespace model
{
class Map;
class MapFilterModel;
class MapListModel;
class Settings;
} // namespace model

namespace view
{
/** The open map as a sortable table of its samples, the map's "List" mode. The rows, their
    order, painting and clicks belong to the map's list model; this view builds the table,
    keeps its selection on the sample picked on the map, and gives the list the map's keys:
    play, hot-swap and w/a/s/d. Belongs to one map, which outlives it. */
class MapListView : public juce::Component
{
public:
    MapListView (model::MapListModel& listModel, model::MapFilterModel& filterModel, model::Map& map, model::Settings& settings);
    ~MapListView() override;

    juce::TableListBox& getTable() noexcept { return table; }
    /** The command a key character is bound to, -1 when none. */
    int getShortcutCommand (juce::juce_wchar character) const;

    void bindShortcut (data::DataValue& setting, int commandId, std::function<void (const juce::KeyPress&)> function, bool needsSelection);
    void setWasdEnabled (bool enabled);

    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** The table's rows report their presses here: a drag of selected rows starts a drag of
        their samples, inside the window and out of it to other programs. */
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    struct Shortcut
    {
        int commandId = -1;
        std::function<void (const juce::KeyPress&)> function;
        bool needsSelection = false;
    };

    void play();
    void hotSwap();
    void selectRow (int row);

    model::MapListModel& listModel;
    model::MapFilterModel& filterModel;
    model::Map& map;
    MapListTable tableModel;
    juce::TableListBox table;
    std::unordered_map<juce::juce_wchar, Shortcut> shortcuts;
    bool dragStarted = false;
    data::CallbackHandles handles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapListView)
};
} // namespace view
