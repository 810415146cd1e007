#pragma once

#include "data/CallbackList.h"
#include "data/DataValue.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace analysis
{
struct LibrarySample;
}

namespace model
{
class DrumKit;
class Map;
class MapFilterModel;
class Sample;

/** A column of the program's sample lists. */
struct ListColumn
{
    juce::String name;
    int id;
};

/** The ids of the map list's columns, which its sort order also holds; the table's "no
    column" (0) sorts by sample index. */
enum ListColumnId : int
{
    noSortColumn = 0,
    colourColumn = 1,
    likedColumn = 2,
    fileColumn = 3,
    categoryColumn = 4,
    folderColumn = 5
};

namespace ListColumns
{
inline const ListColumn colour { "Colour", colourColumn };
inline const ListColumn liked { "", likedColumn };
inline const ListColumn file { "File", fileColumn };
inline const ListColumn category { "Category", categoryColumn };
inline const ListColumn folder { "Folder", folderColumn };
} // namespace ListColumns

/** What one cell of the list shows, as plain data: the look belongs to whoever draws it. */
struct MapListCell
{
    int columnId = 0;
    juce::String text;
    juce::Colour colour;
    bool favourite = false;
};

/** The table of the map's list mode: one row per filter record, sorted by column; clicks
    audition a sample on the Map Select pad or hot-swap it into the selected pad. The view's
    table hands it its rows' events. Message thread only. */
class MapListModel
{
public:
    /** What the user held as a row was clicked or selected: the model reads no keyboard or
        mouse of its own. */
    struct Keys
    {
        bool rightButton = false;
        bool shiftCtrlOrAlt = false;
        /** Up, down, w or s: the selection moved by keyboard rather than by a click. */
        bool navigationKey = false;
        bool command = false;
    };

    /** Draws the table's rows; the view that shows the list installs one, so the model
        carries no look of its own. */
    class CellPainter
    {
    public:
        virtual ~CellPainter() = default;
        virtual void paintRowBackground (juce::Graphics&, int width, int height, bool selected) = 0;
        virtual void paintCell (juce::Graphics&, const MapListCell&, int width, int height, bool selected) = 0;
    };

    MapListModel (Map& map, MapFilterModel& filterModel);
    ~MapListModel();

    /** Without a painter the rows stay blank. */
    void setCellPainter (std::unique_ptr<CellPainter> painter);

    /** The cell's content, or nothing for a row past the filtered records or an unknown column. */
    std::optional<MapListCell> getCell (int row, int columnId) const;

    int getNumRows();
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected);
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected);
    void cellClicked (int row, int columnId, Keys keys);
    void sortOrderChanged (int columnId, bool forwards);
    void selectedRowsChanged (int lastRowSelected, Keys keys);
    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows);

    void setDrumKit (DrumKit* kit);

    /** Auditions the row's sample on the Map Select pad, as the one step "Set Map Sample". */
    void setMapSample (int row);

    /** Puts the row's sample on the last selected pad, as the one step "Hot-swap Sample". */
    void hotSwapSample (int row);

    std::vector<juce::uint64> getSampleIndicesForRows (const juce::SparseSet<int>& selectedRows) const;
    void retriggerMapSample();
    void syncSelectedRow();
    int rowForRecord (juce::int64 recordIndex) const;

    /** Whether record a goes before record b under the current sort. */
    bool compareRows (juce::uint64 a, juce::uint64 b) const;

    const std::vector<juce::uint64>& getRows() const noexcept { return rows; }
    int getSortColumn() const noexcept { return sortColumn; }
    bool isSortedForwards() const noexcept { return sortForwards; }
    const void* getOwnerToken() const noexcept { return &ownerToken; }

    data::DataValue selectedListIndex;

private:
    int getNumUsableRows() const;
    bool isUsableRow (int row) const;
    const analysis::LibrarySample* findLibraryRecord (int row, juce::uint64& sampleIndex) const;
    void resortRows();
    void watchMapSelectSample (Sample* sample);

    Map& map;
    MapFilterModel& filterModel;
    DrumKit* drumKit = nullptr;
    Sample* mapSelectSample = nullptr;

    std::unique_ptr<CellPainter> cellPainter;

    std::vector<juce::uint64> rows;
    int sortColumn = fileColumn;
    bool sortForwards = true;

    data::CallbackHandles filterHandles, kitHandles, mapSelectHandles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE (MapListModel)
};
} // namespace model
