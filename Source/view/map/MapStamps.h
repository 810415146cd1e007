#pragma once

#include "view/map/MapCells.h"
#include "view/map/MapFraming.h"
#include "view/map/PixelSpans.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstring>
#include <vector>

/** The stamps a frame of the map display is made of, straight into the frame's packed pixels:
    thousands of small images through a graphics context would cost far more than a frame
    allows. Kept inline, as they are called once a cell in the frame's loop. Any thread, on
    pixels it owns. */
namespace view::map_stamps
{
/** Where a disc mask's coverage begins, turns full, stops being full and ends, on one row. */
struct DiscRow
{
    int start = 0, fullStart = 0, fullEnd = 0, end = 0;
};

/** The Earth dots' discs, one per inset, made on first use, with their rows' spans. Owned by
    the display's frame; message thread only. */
class DiscMasks
{
public:
    static constexpr int maxInset = 3;

    const juce::Image& get (int inset);
    const std::vector<DiscRow>& rowsOf (int inset) const noexcept { return rows[(size_t) inset]; }

private:
    std::array<juce::Image, maxInset + 1> masks;
    std::array<std::vector<DiscRow>, maxInset + 1> rows;
};

/** Blends a Galaxy tile's packed runs into the frame with its top-left corner at `at`. */
inline void stampTile (const juce::Image::BitmapData& target, const GridCell& cell, juce::Point<int> at)
{
    // Only the runs of pixels dots were drawn on: the rest of a tile is clear and blends to nothing.
    jassert (target.pixelStride == (int) sizeof (juce::PixelRGB));
    const auto size = static_cast<int> (MapFraming::cellSize);
    if (at.x + size <= 0 || at.y + size <= 0 || at.x >= target.width || at.y >= target.height)
        return;
    const auto* bytes = cell.stampBytes.data();
#if defined(__SSE2__)
    // Most tiles lie inside the frame with room for a block past any of their runs; there a
    // run of a dot or two, as nearly all are, is one block blended in place.
    if (at.x >= 0 && at.y >= 0 && at.x + size + 6 <= target.width && at.y + size <= target.height)
    {
        auto* corner = target.getPixelPointer (at.x, at.y);
        for (const auto& run : cell.stampRuns)
        {
            auto* to = corner + (size_t) run.y * (size_t) target.lineStride + 3 * (size_t) run.x;
            const auto* colours = bytes + run.offset;
            const auto count = 3 * static_cast<int> (run.width);
            if (count <= 16)
                pixel_spans::blendPremultipliedPart (to, colours, colours + count, count);
            else
                pixel_spans::blendPremultiplied (to, colours, colours + count, count, count + 16);
        }
        return;
    }
#endif
    for (const auto& run : cell.stampRuns)
    {
        const auto y = at.y + run.y;
        const auto x = at.x + run.x;
        const auto from = juce::jmax (0, x), until = juce::jmin (target.width, x + run.width);
        if (y < 0 || y >= target.height || from >= until)
            continue;
        const auto skipped = 3 * (from - x);
        const auto* colours = bytes + run.offset;
        pixel_spans::blendPremultiplied (target.getLinePointer (y) + 3 * from, colours + skipped,
                                         colours + 3 * run.width + skipped, 3 * (until - from), 3 * (target.width - from));
    }
}

inline void prefetchTile (const GridCell& cell) noexcept
{
    // The tiles' packed pixels lie apart in memory, each list where it was made: asked for one
    // tile ahead, the next tile's pixels arrive while this one is stamped.
    if (! cell.hasContent || cell.stampRuns.empty())
        return;
    const auto fetch = [] (const void* from, size_t bytes)
    {
        const auto* first = static_cast<const char*> (from);
        for (const auto* p = first; p < first + bytes; p += 64)
            __builtin_prefetch (p);
    };
    fetch (cell.stampRuns.data(), cell.stampRuns.size() * sizeof (GridCell::StampRun));
    fetch (cell.stampBytes.data(), cell.stampBytes.size());
}

/** Blends a colour through a disc mask into the frame with the mask's top-left corner at `at`. */
inline void stampDisc (const juce::Image::BitmapData& target, const juce::Image::BitmapData& source,
                       const std::vector<DiscRow>& rows, juce::Colour colour, juce::Point<int> at)
{
    const juce::PixelARGB fill = colour.getPixelARGB();
    // Where the mask is full, blending an opaque colour gives the colour itself: a row of it,
    // copied.
    const auto opaque = colour.getAlpha() == 0xff;
    std::array<juce::PixelRGB, static_cast<size_t> (MapFraming::cellSize)> solid;
    if (opaque)
        for (auto& pixel : solid)
            pixel.set (fill);
    const auto x0 = juce::jmax (0, -at.x), x1 = juce::jmin (source.width, target.width - at.x);
    const auto y0 = juce::jmax (0, -at.y), y1 = juce::jmin (source.height, target.height - at.y);
    for (auto y = y0; y < y1; ++y)
    {
        const auto* coverage = source.getLinePointer (y);
        auto* to = target.getLinePointer (at.y + y) + at.x * target.pixelStride;
        const auto blendSpan = [&] (int from, int until)
        {
            for (auto x = juce::jmax (x0, from); x < juce::jmin (x1, until); ++x)
            {
                const juce::uint32 a = coverage[x * source.pixelStride];
                if (a != 0)
                    reinterpret_cast<juce::PixelRGB*> (to + x * target.pixelStride)->blend (fill, a + (a >> 7));
            }
        };
        const auto& row = rows[(size_t) y];
        if (! opaque)
        {
            blendSpan (row.start, row.end);
            continue;
        }
        blendSpan (row.start, row.fullStart);
        if (const auto from = juce::jmax (x0, row.fullStart), until = juce::jmin (x1, row.fullEnd); from < until)
            std::memcpy (to + from * target.pixelStride, solid.data(), (size_t) (until - from) * sizeof (juce::PixelRGB));
        blendSpan (row.fullEnd, row.end);
    }
}
} // namespace view::map_stamps
