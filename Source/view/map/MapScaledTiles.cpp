#include "MapScaledTiles.h"

#include "view/map/PixelSpans.h"

#include <cmath>
#include <cstring>

namespace view
{
void MapScaledTiles::reserve (int columns, int rows)
{
    // Cleared when made, so that the system hands over its pages here, with the frame's, and
    // not on a zoom's first frame.
    const auto needed = (size_t) (columns * static_cast<int> (MapFraming::cellSize) + 3)
                        * (size_t) (rows * static_cast<int> (MapFraming::cellSize) + 2);
    if (kept.capacity >= needed)
        return;
    kept.pixels.reset (new juce::PixelARGB[needed]());
    kept.capacity = needed;
}

void MapScaledTiles::prepare (const MapCells& cells, const MapFraming& laidOut)
{
    if (kept.valid)
        return;
    kept.valid = true;

    // Laid out in the kept tiles' frame, the margin cells included, which a zoom out brings in;
    // a pixel's slack each way for a corner that rounds the other way, and a clear pixel past
    // each line that the frame's pixels outside the picture read.
    const auto columns = cells.getColumns(), rows = cells.getRows();
    const auto size = static_cast<int> (MapFraming::cellSize);
    const auto first = laidOut.gridToScreen ({});
    kept.origin = { static_cast<int> (std::floor (first.x)) - 1, static_cast<int> (std::floor (first.y)) - 1 };
    kept.width = columns * size + 2;
    kept.height = rows * size + 2;
    kept.stride = kept.width + 1;
    reserve (columns, rows);

    const auto cornerOf = [&] (int i, int j) { return laidOut.cornerOf (i, j) - kept.origin; };
    const auto hasDots = [] (const GridCell& cell)
    {
        return cell.hasContent && ! cell.tileStale && cell.tilePixels != nullptr && cell.contentLeft < cell.contentRight
               && cell.contentTop < cell.contentBottom;
    };
    const juce::Rectangle<int> picture (kept.width, kept.height);
    juce::Rectangle<int> reached;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
            if (const auto& cell = cells.at (i, j); hasDots (cell))
            {
                const auto at = cornerOf (i, j);
                const auto dots = juce::Rectangle<int>::leftTopRightBottom (at.x + cell.contentLeft, at.y + cell.contentTop,
                                                                            at.x + cell.contentRight, at.y + cell.contentBottom)
                                      .getIntersection (picture);
                reached = reached.isEmpty() ? dots : reached.getUnion (dots);
            }
    kept.reached = reached;

    // A tile is clear but where its dots were drawn, and the cells do not overlap: the part of
    // each tile its dots reached is copied line by line onto the cleared part of the picture.
    for (auto y = reached.getY(); y < reached.getBottom(); ++y)
    {
        auto* line = kept.pixels.get() + (size_t) y * (size_t) kept.stride;
        std::memset (line + reached.getX(), 0, (size_t) reached.getWidth() * sizeof (juce::PixelARGB));
        line[kept.width].setARGB (0, 0, 0, 0);
    }
    for (int j = 0; j < rows; ++j)
    {
        for (int i = 0; i < columns; ++i)
        {
            const auto& cell = cells.at (i, j);
            if (! hasDots (cell))
                continue;
            const auto at = cornerOf (i, j);
            const auto left = juce::jmax (cell.contentLeft, -at.x), right = juce::jmin (cell.contentRight, kept.width - at.x);
            if (left >= right)
                continue;
            for (auto y = juce::jmax (cell.contentTop, -at.y); y < juce::jmin (cell.contentBottom, kept.height - at.y); ++y)
                std::memcpy (kept.pixels.get() + (size_t) (at.y + y) * (size_t) kept.stride + (size_t) (at.x + left),
                             cell.tilePixels + (size_t) y * (size_t) cell.tileLineStride + (size_t) left * sizeof (juce::PixelARGB),
                             (size_t) (right - left) * sizeof (juce::PixelARGB));
        }
    }
}

void MapScaledTiles::stamp (const juce::Image::BitmapData& target, const MapCells& cells, const MapFraming& laidOut,
                            const MapFraming& now)
{
    // Each pixel of the frame shows the pixel of the kept tiles' frame that its centre came from.
    prepare (cells, laidOut);
    const auto r = now.zoom / laidOut.zoom;
    const juce::Point<float> centre (static_cast<float> (now.width) / 2.0f, static_cast<float> (now.height) / 2.0f);
    const auto shift = centre - centre * r + (now.translation - laidOut.translation) * now.zoom;
    // The place in the part of the kept picture its dots reach; outside it, the clear pixel
    // past the line.
    const auto source = [r] (int v, float by, int origin, int from, int until)
    {
        const auto s = static_cast<int> (std::floor ((static_cast<float> (v) + 0.5f - by) / r)) - origin;
        return s >= from && s < until ? s : -1;
    };
    scaledColumns.resize ((size_t) target.width);
    scaledRows.resize ((size_t) target.height);
    auto firstColumn = target.width, lastColumn = 0;
    for (int x = 0; x < target.width; ++x)
    {
        const auto u = source (x, shift.x, kept.origin.x, kept.reached.getX(), kept.reached.getRight());
        scaledColumns[(size_t) x] = u >= 0 ? u : kept.width;
        if (u >= 0)
        {
            firstColumn = juce::jmin (firstColumn, x);
            lastColumn = x + 1;
        }
    }
    for (int y = 0; y < target.height; ++y)
        scaledRows[(size_t) y] = source (y, shift.y, kept.origin.y, kept.reached.getY(), kept.reached.getBottom());

    if (firstColumn >= lastColumn)
        return;

    // A zoom in shows each kept line on several frame lines, and every frame line shows its
    // kept line through the same columns: a kept line is read out once, into the frame's
    // byte order with each pixel's alpha beside, and blended onto each frame line that shows it
    // a register's width at a time, as a tile's packed runs are.
    jassert (target.pixelStride == (int) sizeof (juce::PixelRGB));
    const auto* columnsShown = scaledColumns.data();
    const auto bytes = 3 * (lastColumn - firstColumn);
    // A block read from any byte of the span stays within the lists; four bytes are written
    // for each pixel's three.
    shownColours.resize ((size_t) bytes + 16);
    shownAlphas.resize ((size_t) bytes + 16);
    auto shownLine = -1;
    for (int y = 0; y < target.height; ++y)
    {
        const auto v = scaledRows[(size_t) y];
        if (v < 0)
            continue;
        if (v != shownLine)
        {
            shownLine = v;
            const auto* from = kept.pixels.get() + (size_t) v * (size_t) kept.stride;
            auto* colours = shownColours.data();
            auto* alphas = shownAlphas.data();
            for (auto x = firstColumn; x < lastColumn; ++x)
            {
                // In memory a pixel's colour channels lie in the frame's order, its alpha after.
                static_assert (sizeof (juce::PixelARGB) == 4 && sizeof (juce::PixelRGB) == 3, "the pixels lie packed");
                const auto& pixel = from[columnsShown[x]];
                juce::PixelRGB shade;
                shade.set (pixel);
                std::memcpy (colours, &shade, 3);
                const auto alpha = static_cast<juce::uint32> (pixel.getAlpha()) * 0x010101u;
                std::memcpy (alphas, &alpha, 4);
                colours += 3;
                alphas += 3;
            }
        }
        // Every pixel blended, the clear ones too, which leave the frame as it was: a test for
        // them would be guessed wrong on every other pixel of a dense map.
        pixel_spans::blendPremultiplied (target.getLinePointer (y) + 3 * firstColumn, shownColours.data(), shownAlphas.data(),
                                         bytes, 3 * (target.width - firstColumn));
    }
}
} // namespace view
