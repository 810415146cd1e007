/*
 * Keeps a grid of display cells in step with a map origin measured in whole cells. follow compares
 * the new origin with the last one and shifts the cells by the difference, so that only uncovered
 * cells are marked dirty and need refilling. resizeFor and forgetOrigin discard the known origin,
 * which makes the next follow clear and mark the entire grid. The selection's temporary hold on a
 * cell is undone before cells move, since it is remembered by position.
 */
#include "MapCells.h"

#include "view/map/GalaxyTilePainter.h"
#include "view/map/MapFraming.h"

#include <cmath>

namespace view
{
// The float comparison matters beside the cast: a size of 22.5 would also truncate to 22.
static_assert (static_cast<int> (MapFraming::cellSize) == 22 && MapFraming::cellSize == 22.0f,
               "a tile row's drawn pixels fit one word");

bool MapCells::resizeFor (int width, int height)
{
    constexpr auto cellSize = MapFraming::cellSize;
    // Rounded up so that a partly visible cell counts: at 22 pixels a cell, a width of 100 needs 5
    // columns before the margins.
    const auto newColumns = static_cast<int> (std::ceil (static_cast<float> (width) / cellSize)) + 2 * MapFraming::gridMargin;
    const auto newRows = static_cast<int> (std::ceil (static_cast<float> (height) / cellSize)) + 2 * MapFraming::gridMargin;
    if (newColumns == columns && newRows == rows)
        return false;

    std::vector<GridCell> resizedGrid ((size_t) newColumns * (size_t) newRows);
    // Cells lie column by column, so a new row count changes nearly every index. Each kept cell is
    // read with the old row count and written with the new one, which is why columns and rows are
    // updated afterwards.
    for (int i = 0; i < juce::jmin (columns, newColumns); ++i)
        for (int j = 0; j < juce::jmin (rows, newRows); ++j)
            resizedGrid[(size_t) i * (size_t) newRows + (size_t) j] = std::move (grid[index (i, j)]);

    grid = std::move (resizedGrid);
    columns = newColumns;
    rows = newRows;
    dirty.assign (grid.size(), false);
    displacedCell = { -1, -1 };
    // The mapping to cells depends on the grid's size: everything is placed afresh.
    forgetOrigin();
    return true;
}

void MapCells::install (std::vector<GridCell> newGrid, juce::Point<int> origin)
{
    // The column and row counts stay as they are, so the new grid must have been laid out for the
    // current size.
    grid = std::move (newGrid);
    lastOrigin = origin;
    displacedCell = { -1, -1 };
}

MapCells::Move MapCells::follow (juce::Point<int> origin, bool galaxy)
{
    Move move;
    move.unknownOrigin = lastOrigin.x == std::numeric_limits<int>::max();
    // An unknown origin is stored as the largest int, and subtracting it could overflow. A shift
    // of the full grid size is used instead, which leads shiftBy to its clear-all branch.
    const auto dx = move.unknownOrigin ? columns : origin.x - lastOrigin.x;
    const auto dy = move.unknownOrigin ? rows : origin.y - lastOrigin.y;
    lastOrigin = origin;

    if (galaxy)
        for (auto& cell : grid)
            GalaxyTilePainter::ensureTile (cell);

    // Given back before anything moves.
    restoreDisplaced();

    std::fill (dirty.begin(), dirty.end(), false);
    if (dx != 0 || dy != 0)
        shiftBy (dx, dy, move);
    return move;
}

void MapCells::shiftBy (int dx, int dy, Move& move)
{
    move.anyDirty = true;
    if (std::abs (dx) >= columns || std::abs (dy) >= rows)
    {
        for (auto& cell : grid)
            GalaxyTilePainter::clearCell (cell);
        std::fill (dirty.begin(), dirty.end(), true);
        move.areas[0] = { 0, 0, columns, rows };
        return;
    }

    // Move the content by whole cells; tiles travel with their cells.
    for (int n = 0; n < columns; ++n)
    {
        // The walk starts at the side the content moves towards, so a source is read before it is
        // overwritten. With 5 columns and dx 1, column 4 takes from 3, then 3 from 2, and column 0
        // has no source and is cleared.
        const auto i = dx > 0 ? columns - 1 - n : n;
        for (int m = 0; m < rows; ++m)
        {
            const auto j = dy > 0 ? rows - 1 - m : m;
            const juce::Point<int> source (i - dx, j - dy);
            auto& target = grid[index (i, j)];
            // Swapping passes the replaced tile back towards the uncovered side, so no cell is
            // left without its tile.
            if (contains (source))
                std::swap (target, grid[index (source.x, source.y)]);
            else
                GalaxyTilePainter::clearCell (target);
        }
    }

    const auto markColumn = [this] (int i)
    {
        for (int j = 0; j < rows; ++j)
            dirty[index (i, j)] = true;
    };
    const auto markRow = [this] (int j)
    {
        for (int i = 0; i < columns; ++i)
            dirty[index (i, j)] = true;
    };
    // Only the cells the pan brings in: the edge cells before it already hold every dot
    // reaching them, the dots of samples just past the grid included.
    for (int k = 0; k < std::abs (dx); ++k)
        markColumn (dx > 0 ? k : columns - 1 - k);
    for (int k = 0; k < std::abs (dy); ++k)
        markRow (dy > 0 ? k : rows - 1 - k);
    if (dx != 0)
    {
        // With 10 columns, dx 3 gives the band from column 0 to 2, and dx -3 the band from 7 to 9.
        // A diagonal pan yields two bands that overlap in a corner.
        const auto width = juce::jmin (columns, std::abs (dx));
        move.areas[0] = { dx > 0 ? 0 : columns - width, 0, width, rows };
    }
    if (dy != 0)
    {
        const auto height = juce::jmin (rows, std::abs (dy));
        move.areas[1] = { 0, dy > 0 ? 0 : rows - height, columns, height };
    }

    // Every dirty cell is refilled from nothing, so that a pan gives exactly the picture a
    // full rebuild gives, whatever the pan's history.
    for (size_t c = 0; c < grid.size(); ++c)
        if (dirty[c])
            GalaxyTilePainter::clearCell (grid[c]);
}

void MapCells::displace (juce::Point<int> cell, int selectedPoint)
{
    // The cell must lie inside the grid, and an earlier displacement must be restored first, as
    // only one original sample is remembered.
    auto& c = at (cell);
    displacedCell = cell;
    displacedPoint = c.pointIndex;
    c.pointIndex = selectedPoint;
}

void MapCells::restoreDisplaced()
{
    // The position -1, -1 is outside the grid, so a second call does nothing.
    if (contains (displacedCell))
        at (displacedCell).pointIndex = displacedPoint;
    displacedCell = { -1, -1 };
}
} // namespace view
