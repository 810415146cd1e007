#pragma once

#include "view/map/MapCells.h"
#include "view/map/MapFraming.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace view
{
/** Draws the Galaxy dots of a map into the tiles of a grid of cells: the bands a pan uncovers
    on the message thread, or every tile at a new zoom on a worker. Keeps its scratch buffers
    between uses; one thread at a time. */
class GalaxyTilePainter
{
public:
    using GridCell = view::GridCell;

    /** Where the dots of one layout fall, in cells of the grid. */
    struct Placement
    {
        /** A map position's place in the grid, before the pan's whole cells. */
        juce::Point<float> base;
        juce::Point<int> wholeCells;
        float zoom = 0.0f, diameter = 0.0f;
        int columns = 0, rows = 0;

        juce::Point<float> localOf (float x, float y) const noexcept
        {
            return { zoom * x / MapFraming::cellSize + base.x, zoom * y / MapFraming::cellSize + base.y };
        }

        /** Whether a dot at this place can reach a cell of the grid. Asked of every point a
            pan's bands may take, so kept where the walk over them can inline it. */
        bool reaches (juce::Point<float> local) const noexcept
        {
            const auto gx = std::floor (local.x) + static_cast<float> (wholeCells.x);
            const auto gy = std::floor (local.y) + static_cast<float> (wholeCells.y);
            return ! (gx < -1.0f || gy < -1.0f || gx > static_cast<float> (columns) || gy > static_cast<float> (rows));
        }
    };

    using Sample = GalaxySample;

    static Placement place (float zoom, juce::Point<float> translation, juce::Point<float> gridOffset, int columns, int rows,
                            float diameter) noexcept;

    /** Queues a dot's share of every dirty cell it covers; a tile's dots blend in the order of
        their points, whatever order they were queued in. */
    void queue (const Placement& placement, juce::Point<float> local, juce::PixelARGB colour, juce::uint32 point,
                const std::vector<bool>& dirty);
    /** Draws the queued dots into their tiles. */
    void draw (std::vector<GridCell>& grid, const Placement& placement);

    /** Gives every cell of the grid a tile, cleared, and draws every sample into it, as a full
        rebuild does. Gives up, leaving the grid half drawn, once the flag is raised. */
    void drawAll (std::vector<GridCell>& grid, const Placement& placement, const std::vector<Sample>& samples,
                  const std::atomic<bool>& cancelled);

    static void clearCell (GridCell& cell) noexcept;
    static void zeroTile (GridCell& cell) noexcept;
    static void ensureTile (GridCell& cell);
    /** Takes the tile's drawn pixels into its packed list, after its dots are drawn. */
    static void packDrawnPixels (GridCell& cell);

private:
    /** A dot's share of one dirty cell, queued in the order of the points. */
    struct Dot
    {
        juce::uint32 cell = 0, point = 0;
        juce::Point<float> local;
        juce::PixelARGB source;
    };
    std::vector<Dot> dots, sortedDots;
    std::vector<int> dotCounts;
    std::vector<bool> allDirty;
};
} // namespace view
