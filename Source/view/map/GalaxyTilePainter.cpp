#include "GalaxyTilePainter.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace view
{
namespace
{
constexpr float cellSize = MapFraming::cellSize;
constexpr float largestSquareDot = 3.0f;
constexpr int maxSquareSpan = 4;
/** How many samples a worker draws between looks at its cancel flag. */
constexpr size_t samplesBetweenChecks = 4096;
} // namespace

GalaxyTilePainter::Placement GalaxyTilePainter::place (float zoom, juce::Point<float> translation, juce::Point<float> o, int columns,
                                                       int rows, float diameter) noexcept
{
    // Dots are placed from the map position and the sub-pixel part of the grid offset only,
    // with the whole cells of the pan added apart: a tile drawn after a pan is then the very
    // tile a full rebuild would draw, whatever the pan's history.
    Placement p;
    const juce::Point<float> fraction (o.x - std::floor (o.x), o.y - std::floor (o.y));
    p.wholeCells = { juce::roundToInt ((zoom * translation.x - o.x) / cellSize), juce::roundToInt ((zoom * translation.y - o.y) / cellSize) };
    p.base = { fraction.x / cellSize + static_cast<float> (MapFraming::gridMargin) + static_cast<float> (columns) / 2.0f,
               fraction.y / cellSize + static_cast<float> (MapFraming::gridMargin) + static_cast<float> (rows) / 2.0f };
    p.zoom = zoom;
    p.diameter = diameter;
    p.columns = columns;
    p.rows = rows;
    return p;
}

void GalaxyTilePainter::clearCell (GridCell& cell) noexcept
{
    cell.pointIndex = -1;
    cell.hitCount = 0;
    cell.dotInset = 0.0f;
    cell.filteredOut = false;
    cell.dotColour = {};
    // A tile without content is never shown; its old dots are zeroed when the next dot comes,
    // while the tile is at hand anyway.
    cell.tileStale = cell.tileStale || cell.hasContent;
    cell.hasContent = false;
}

void GalaxyTilePainter::zeroTile (GridCell& cell) noexcept
{
    // Zeroed in place, only where dots were drawn: the framework's clear makes a graphics
    // context per call, too slow for thousands of tiles a frame.
    for (int y = cell.contentTop; y < cell.contentBottom; ++y)
        std::memset (cell.tilePixels + (size_t) y * (size_t) cell.tileLineStride + (size_t) cell.contentLeft * sizeof (juce::PixelARGB), 0,
                     (size_t) (cell.contentRight - cell.contentLeft) * sizeof (juce::PixelARGB));
    cell.tileStale = false;
    cell.contentTop = cell.contentLeft = std::numeric_limits<int>::max();
    cell.contentBottom = cell.contentRight = 0;
    cell.drawnPixels.fill (0);
    cell.stampRuns.clear();
    cell.stampBytes.clear();
}

void GalaxyTilePainter::packDrawnPixels (GridCell& cell)
{
    // A gap of this many clear pixels costs about a block's blend, what a run's start costs.
    constexpr int widestGapWithin = 5;
    struct Span
    {
        int x, y, width;
    };
    // A run and its gap take at least widestGapWithin + 1 pixels of its row.
    constexpr auto tileSize = static_cast<int> (cellSize);
    std::array<Span, (size_t) (tileSize * (tileSize / (widestGapWithin + 1) + 1))> spans {};
    size_t spanCount = 0, bytes = 0;
    for (auto y = cell.contentTop; y < cell.contentBottom; ++y)
    {
        auto bits = cell.drawnPixels[(size_t) y];
        while (bits != 0)
        {
            const auto start = std::countr_zero (bits);
            auto end = start + 1;
            // The run takes in each drawn pixel after a narrower gap.
            for (auto rest = bits >> end; rest != 0 && std::countr_zero (rest) < widestGapWithin; rest = bits >> end)
                end += std::countr_zero (rest) + 1;
            spans[spanCount++] = { start, y, end - start };
            bytes += (size_t) (end - start) * 6;
            bits &= ~((1u << end) - 1u);
        }
    }

    cell.stampRuns.resize (spanCount);
    // A block read from any byte of a run stays within the list.
    cell.stampBytes.resize (bytes + 16);
    auto* to = cell.stampBytes.data();
    for (size_t r = 0; r < spanCount; ++r)
    {
        const auto& span = spans[r];
        cell.stampRuns[r] = { static_cast<juce::uint8> (span.x), static_cast<juce::uint8> (span.y), static_cast<juce::uint8> (span.width),
                              static_cast<juce::uint32> (to - cell.stampBytes.data()) };
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (cell.tilePixels + (size_t) span.y * (size_t) cell.tileLineStride);
        auto* alphas = to + 3 * span.width;
        for (auto x = span.x; x < span.x + span.width; ++x)
        {
            // The frame blends a pixel's channels as they stand, premultiplied.
            juce::PixelRGB shade;
            shade.set (line[x]);
            std::memcpy (to, &shade, 3);
            std::memset (alphas, line[x].getAlpha(), 3);
            to += 3;
            alphas += 3;
        }
        to = alphas;
    }
    std::memset (to, 0, 16);
}

void GalaxyTilePainter::ensureTile (GridCell& cell)
{
    if (cell.tileImage.isValid())
        return;
    const auto size = static_cast<int> (std::ceil (cellSize));
    cell.tileImage = juce::Image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    // A software image keeps its pixels where they are for its whole life: the dots of a
    // rebuild are drawn straight through this pointer.
    const juce::Image::BitmapData pixels (cell.tileImage, juce::Image::BitmapData::readWrite);
    cell.tilePixels = pixels.data;
    cell.tileLineStride = pixels.lineStride;
    cell.hasContent = false;
    cell.tileStale = false;
    cell.contentTop = cell.contentLeft = std::numeric_limits<int>::max();
    cell.contentBottom = cell.contentRight = 0;
    cell.drawnPixels.fill (0);
    cell.stampRuns.clear();
    cell.stampBytes.clear();
}

void GalaxyTilePainter::queue (const Placement& placement, juce::Point<float> local, juce::PixelARGB source, juce::uint32 point,
                               const std::vector<bool>& dirty)
{
    const auto q = placement.diameter / cellSize;
    const juce::Point<int> home (static_cast<int> (std::floor (local.x)), static_cast<int> (std::floor (local.y)));
    const juce::Point<float> within (local.x - static_cast<float> (home.x), local.y - static_cast<float> (home.y));
    const auto k0 = static_cast<int> (std::floor (within.x - q / 2.0f));
    const auto k1 = static_cast<int> (std::floor (within.x - q / 2.0f + q));
    const auto j0 = static_cast<int> (std::floor (within.y - q / 2.0f));
    const auto j1 = static_cast<int> (std::floor (within.y - q / 2.0f + q));

    for (auto dk = k0; dk <= k1; ++dk)
    {
        const auto k = home.x + placement.wholeCells.x + dk;
        if (k < 0 || k >= placement.columns)
            continue;
        for (auto dj = j0; dj <= j1; ++dj)
        {
            const auto j = home.y + placement.wholeCells.y + dj;
            if (j < 0 || j >= placement.rows)
                continue;
            const auto index = (size_t) k * (size_t) placement.rows + (size_t) j;
            if (dirty[index])
                dots.push_back ({ static_cast<juce::uint32> (index), point, local, source });
        }
    }
}

void GalaxyTilePainter::drawAll (std::vector<GridCell>& grid, const Placement& placement, const std::vector<Sample>& samples,
                                 const std::atomic<bool>& cancelled)
{
    grid.resize ((size_t) placement.columns * (size_t) placement.rows);
    for (auto& cell : grid)
    {
        ensureTile (cell);
        clearCell (cell);
    }
    allDirty.assign (grid.size(), true);
    dots.clear();
    for (size_t i = 0; i < samples.size(); ++i)
    {
        if (i % samplesBetweenChecks == 0 && cancelled.load (std::memory_order_relaxed))
            return;
        const auto& sample = samples[i];
        if (! sample.visible)
            continue;
        const auto local = placement.localOf (sample.x, sample.y);
        if (placement.reaches (local))
            queue (placement, local, sample.colour, static_cast<juce::uint32> (i), allDirty);
    }
    if (! cancelled.load (std::memory_order_relaxed))
        draw (grid, placement);
}

void GalaxyTilePainter::draw (std::vector<GridCell>& grid, const Placement& placement)
{
    const auto wholeCells = placement.wholeCells;
    const auto diameter = placement.diameter;
    const auto rows = placement.rows;
    // Sorted by cell: each tile is then drawn while it is at hand. Within a tile the dots
    // blend in the order of the points, as one walk over the points would blend them; they
    // mostly come in that order already, so each tile's few are put in order by insertion.
    dotCounts.assign (grid.size() + 1, 0);
    for (const auto& dot : dots)
        ++dotCounts[dot.cell + 1];
    for (size_t c = 1; c < dotCounts.size(); ++c)
        dotCounts[c] += dotCounts[c - 1];
    sortedDots.resize (dots.size());
    for (const auto& dot : dots)
        sortedDots[(size_t) dotCounts[dot.cell]++] = dot;
    dots.clear();
    for (size_t d = 1; d < sortedDots.size(); ++d)
    {
        if (sortedDots[d].cell != sortedDots[d - 1].cell || sortedDots[d].point >= sortedDots[d - 1].point)
            continue;
        const auto moving = sortedDots[d];
        auto to = d;
        for (; to > 0 && sortedDots[to - 1].cell == moving.cell && sortedDots[to - 1].point > moving.point; --to)
            sortedDots[to] = sortedDots[to - 1];
        sortedDots[to] = moving;
    }

    const auto q = diameter / cellSize;
    const auto square = diameter <= largestSquareDot;
    const auto radius = diameter / 2.0f;
    constexpr auto tileSize = static_cast<int> (cellSize);

    // The dots come cell by cell: a cell's pixels are packed once its last dot is drawn.
    auto* drawing = static_cast<GridCell*> (nullptr);
    for (const auto& dot : sortedDots)
    {
        if (drawing != &grid[dot.cell])
        {
            if (drawing != nullptr)
                packDrawnPixels (*drawing);
            drawing = &grid[dot.cell];
        }
        const auto local = dot.local;
        const juce::Point<int> home (static_cast<int> (std::floor (local.x)), static_cast<int> (std::floor (local.y)));
        const juce::Point<float> within (local.x - static_cast<float> (home.x), local.y - static_cast<float> (home.y));
        const auto k = static_cast<int> (dot.cell) / rows;
        const auto j = static_cast<int> (dot.cell) % rows;
        const auto dk = k - home.x - wholeCells.x;
        const auto dj = j - home.y - wholeCells.y;

        auto& cell = grid[dot.cell];
        if (cell.tileStale)
            zeroTile (cell);
        cell.hasContent = true;
        const auto left = (within.x - static_cast<float> (dk) - q / 2.0f) * cellSize;
        const auto top = (within.y - static_cast<float> (dj) - q / 2.0f) * cellSize;

        const auto x0 = juce::jmax (0, static_cast<int> (std::floor (left)));
        const auto x1 = juce::jmin (tileSize, static_cast<int> (std::ceil (left + diameter)));
        const auto y0 = juce::jmax (0, static_cast<int> (std::floor (top)));
        const auto y1 = juce::jmin (tileSize, static_cast<int> (std::ceil (top + diameter)));

        if (x0 >= x1 || y0 >= y1)
            continue;
        cell.contentTop = juce::jmin (cell.contentTop, y0);
        cell.contentBottom = juce::jmax (cell.contentBottom, y1);
        cell.contentLeft = juce::jmin (cell.contentLeft, x0);
        cell.contentRight = juce::jmax (cell.contentRight, x1);

        if (square && x1 - x0 <= maxSquareSpan)
        {
            // A square's coverage is the product of its column's and its row's share.
            std::array<float, maxSquareSpan> across {};
            for (auto x = x0; x < x1; ++x)
            {
                const auto fx = static_cast<float> (x);
                across[(size_t) (x - x0)] = juce::jmax (0.0f, juce::jmin (fx + 1.0f, left + diameter) - juce::jmax (fx, left));
            }
            for (auto y = y0; y < y1; ++y)
            {
                auto* line = reinterpret_cast<juce::PixelARGB*> (cell.tilePixels + (size_t) y * (size_t) cell.tileLineStride);
                const auto fy = static_cast<float> (y);
                const auto down = juce::jmax (0.0f, juce::jmin (fy + 1.0f, top + diameter) - juce::jmax (fy, top));
                for (auto x = x0; x < x1; ++x)
                {
                    const auto coverage = across[(size_t) (x - x0)] * down;
                    if (coverage > 0.0f)
                    {
                        line[x].blend (dot.source, static_cast<juce::uint32> (coverage * 256.0f));
                        cell.drawnPixels[(size_t) y] |= 1u << x;
                    }
                }
            }
            continue;
        }

        for (auto y = y0; y < y1; ++y)
        {
            auto* line = reinterpret_cast<juce::PixelARGB*> (cell.tilePixels + (size_t) y * (size_t) cell.tileLineStride);
            const auto fy = static_cast<float> (y);
            for (auto x = x0; x < x1; ++x)
            {
                const auto fx = static_cast<float> (x);
                float coverage;
                if (square)
                {
                    const auto cx = juce::jmin (fx + 1.0f, left + diameter) - juce::jmax (fx, left);
                    const auto cy = juce::jmin (fy + 1.0f, top + diameter) - juce::jmax (fy, top);
                    coverage = juce::jmax (0.0f, cx) * juce::jmax (0.0f, cy);
                }
                else
                {
                    const auto d = std::hypot (fx + 0.5f - (left + radius), fy + 0.5f - (top + radius));
                    coverage = juce::jlimit (0.0f, 1.0f, radius - d + 0.5f);
                }
                if (coverage > 0.0f)
                {
                    line[x].blend (dot.source, static_cast<juce::uint32> (coverage * 256.0f));
                    cell.drawnPixels[(size_t) y] |= 1u << x;
                }
            }
        }
    }
    if (drawing != nullptr)
        packDrawnPixels (*drawing);
}

} // namespace view
