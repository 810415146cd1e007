#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace view
{
/** One screen-fixed cell of the map display's grid: in Earth the sample whose round dot it
    shows, in Galaxy a tile of the small dots that reach it. A plain value: the grid that
    holds it belongs to one thread at a time, the message thread's or a tile worker's. */
struct GridCell
{
    int pointIndex = -1;
    int hitCount = 0;
    juce::Colour dotColour;
    float dotInset = 0.0f;
    bool filteredOut = false;
    juce::Image tileImage;
    juce::uint8* tilePixels = nullptr;
    int tileLineStride = 0;
    bool hasContent = false;
    /** Cleared, with its old dots still in its pixels. */
    bool tileStale = false;
    /** The part of the tile that dots were drawn into since it was last zeroed. */
    int contentLeft = std::numeric_limits<int>::max(), contentTop = std::numeric_limits<int>::max();
    int contentRight = 0, contentBottom = 0;
    /** Per row of the tile, a bit for each pixel a dot was drawn on. */
    std::array<juce::uint32, 22> drawnPixels {};
    /** A run of a tile row's pixels, from a pixel a dot was drawn on to the last one before
        a wide enough gap, as a frame blends it: at `offset` in the stamp's bytes, each
        pixel's colour channels in the frame's order, then the colour's alpha once for each
        channel. The clear pixels within a run blend to nothing. */
    struct StampRun
    {
        juce::uint8 x = 0, y = 0, width = 0;
        juce::uint32 offset = 0;
    };
    /** The drawn pixels, packed, taken once the tile's dots are drawn: a frame reads these
        bytes rather than the tile's whole lines, which lie apart in memory, and blends them
        a register's width at a time, the bytes ready in the frame's order. */
    std::vector<StampRun> stampRuns;
    std::vector<juce::uint8> stampBytes;
};

/** A sample as Galaxy tiles are drawn from it, its colour already chosen. A plain value,
    shared read-only with a tile worker. */
struct GalaxySample
{
    float x = 0.0f, y = 0.0f;
    juce::PixelARGB colour;
    bool visible = false;
};

/** The grid of cells under the map display, column by column, with what a layout keeps
    between its runs: the grid's origin in whole cells when last laid out, the cells it
    refilled, and the Earth cell the selection is shown in. Owned by the display's frame;
    message thread only. */
class MapCells
{
public:
    /** The cells a layout refilled, as rectangles of whole cells: the bands a pan uncovers,
        or all. */
    using DirtyAreas = std::array<juce::Rectangle<int>, 2>;

    /** What following a new origin did to the grid. */
    struct Move
    {
        bool unknownOrigin = false;
        bool anyDirty = false;
        DirtyAreas areas {};
    };

    int getColumns() const noexcept { return columns; }
    int getRows() const noexcept { return rows; }
    bool isEmpty() const noexcept { return columns <= 0 || rows <= 0; }
    size_t index (int column, int row) const noexcept { return (size_t) column * (size_t) rows + (size_t) row; }
    bool contains (juce::Point<int> cell) const noexcept
    {
        return cell.x >= 0 && cell.y >= 0 && cell.x < columns && cell.y < rows;
    }
    GridCell& at (int column, int row) noexcept { return grid[index (column, row)]; }
    const GridCell& at (int column, int row) const noexcept { return grid[index (column, row)]; }
    GridCell& at (juce::Point<int> cell) noexcept { return at (cell.x, cell.y); }
    bool isDirty (juce::Point<int> cell) const noexcept { return dirty[index (cell.x, cell.y)]; }

    std::vector<GridCell>& getGrid() noexcept { return grid; }
    const std::vector<GridCell>& getGrid() const noexcept { return grid; }
    const std::vector<bool>& getDirty() const noexcept { return dirty; }

    /** Gives the grid the columns and rows that cover a display of this size and a margin
        cell past each edge, keeping the cells it keeps; false when it already had them. */
    bool resizeFor (int width, int height);
    /** The next layout places every cell afresh. */
    void forgetOrigin() noexcept { lastOrigin = unknown(); }
    /** Takes a grid laid out away from the message thread, with the origin it was laid out at. */
    void install (std::vector<GridCell> newGrid, juce::Point<int> origin);

    /** Moves the content by the whole cells the origin moved since the last layout, tiles
        travelling with their cells, and clears the cells it brings in; all of them when the
        origin is unknown or moved a whole grid. Gives Galaxy cells a tile first. */
    Move follow (juce::Point<int> origin, bool galaxy);

    /** The selection is shown in its Earth cell in place of the cell's own sample. */
    void displace (juce::Point<int> cell, int selectedPoint);
    /** Gives the cell the selection was shown in back its own sample. */
    void restoreDisplaced();
    juce::Point<int> getDisplacedCell() const noexcept { return displacedCell; }

private:
    static juce::Point<int> unknown() noexcept { return { std::numeric_limits<int>::max(), std::numeric_limits<int>::max() }; }
    void shiftBy (int dx, int dy, Move& move);

    std::vector<GridCell> grid;
    int columns = 0, rows = 0;
    juce::Point<int> lastOrigin = unknown();
    /** Cells of the last dirty region, reused between layouts. */
    std::vector<bool> dirty;
    /** The cell whose own sample the selection displaced in Earth, and that sample. */
    juce::Point<int> displacedCell { -1, -1 };
    int displacedPoint = -1;
};
} // namespace view
