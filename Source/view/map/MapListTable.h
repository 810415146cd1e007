#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class MapListModel;
}

namespace view
{
/** The map list's table rows, handed to the list model with the keys and buttons the user held. */
class MapListTable : public juce::TableListBoxModel
{
public:
    explicit MapListTable (model::MapListModel& listModel);

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void sortOrderChanged (int columnId, bool forwards) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>&) override;

private:
    model::MapListModel& listModel;

    JUCE_DECLARE_NON_COPYABLE (MapListTable)
};
} // namespace view
