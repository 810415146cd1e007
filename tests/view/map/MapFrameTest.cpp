#include "view/map/GalaxyTilePainter.h"
#include "view/map/MapFrame.h"
#include "view/StyleSheet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace
{
constexpr int frameWidth = 300, frameHeight = 200;

/** A frame of Galaxy tiles laid out at one framing, with no watermark and no labels: the
    background is one colour, so that any two of its pixels differ only by their dots. */
struct TiledFrame
{
    view::MapFrame frame;
    view::MapFraming laidOut;

    explicit TiledFrame (float diameter)
    {
        frame.resize (frameWidth, frameHeight);
        auto& cells = frame.getCells();
        laidOut = { 4.0f, { 3.3f, -1.7f }, frameWidth, frameHeight, cells.getColumns(), cells.getRows() };
        frame.startLayout (laidOut);

        // Dense, overlapping and partly see-through dots, past every edge of the frame too,
        // so that the frame's lines end inside runs of drawn pixels.
        juce::Random random (5);
        std::vector<view::GalaxySample> samples (3000);
        for (auto& sample : samples)
        {
            sample.x = (random.nextFloat() - 0.5f) * 90.0f - laidOut.translation.x;
            sample.y = (random.nextFloat() - 0.5f) * 60.0f - laidOut.translation.y;
            sample.colour = juce::Colour (static_cast<juce::uint32> (random.nextInt()))
                                .withAlpha (static_cast<juce::uint8> (random.nextInt ({ 40, 256 })))
                                .getPixelARGB();
            sample.visible = true;
        }
        const auto placement = view::GalaxyTilePainter::place (laidOut.zoom, laidOut.translation, laidOut.gridOffset(),
                                                               cells.getColumns(), cells.getRows(), diameter);
        const std::atomic<bool> cancelled { false };
        view::GalaxyTilePainter().drawAll (cells.getGrid(), placement, samples, cancelled);
    }

    juce::Image compose (float zoomBy, bool scaled)
    {
        auto now = laidOut;
        now.zoom *= zoomBy;
        frame.compose (now, true, scaled, {});
        return frame.getImage().createCopy();
    }
};
} // namespace

TEST (MapFrame, TheKeptTilesScaledShowEachFramePixelThePixelItsCentreCameFrom)
{
    struct Case
    {
        const char* name;
        float diameter;
        float zoomBy;
    };
    // A zoom by two shows each kept line on two frame lines, a zoom by a half every other
    // kept line; by one, the kept tiles scaled show just what their stamps show.
    for (const auto& c : { Case { "squares, as stamped", 2.0f, 1.0f }, Case { "discs, as stamped", 7.0f, 1.0f },
                           Case { "squares, zoomed in", 2.0f, 2.0f }, Case { "discs, zoomed in", 7.0f, 2.0f },
                           Case { "squares, zoomed out", 2.0f, 0.5f }, Case { "discs, zoomed out", 7.0f, 0.5f } })
    {
        TiledFrame tiled (c.diameter);
        const auto stamped = tiled.compose (1.0f, false);
        const auto scaled = tiled.compose (c.zoomBy, true);
        ASSERT_EQ (scaled.getBounds(), stamped.getBounds()) << c.name;

        // About the frame's centre: the frame pixel x shows the laid-out pixel whose span holds
        // x's centre taken back through the zoom.
        const auto from = [&] (int v, int size)
        {
            return static_cast<int> (std::floor ((static_cast<float> (v) + 0.5f - static_cast<float> (size) / 2.0f) / c.zoomBy
                                                 + static_cast<float> (size) / 2.0f));
        };
        auto compared = 0, differing = 0, dotted = 0;
        const auto background = juce::Colour (view::style::colours::map::background);
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < frameWidth; ++x)
            {
                const auto sx = from (x, frameWidth), sy = from (y, frameHeight);
                if (sx < 0 || sy < 0 || sx >= frameWidth || sy >= frameHeight)
                    continue;
                ++compared;
                differing += scaled.getPixelAt (x, y) != stamped.getPixelAt (sx, sy) ? 1 : 0;
                dotted += scaled.getPixelAt (x, y) != background ? 1 : 0;
            }
        EXPECT_EQ (differing, 0) << c.name;
        // The frame is thick with dots, not one colour.
        EXPECT_GT (dotted, compared / 4) << c.name;
    }
}
