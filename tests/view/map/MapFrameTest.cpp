#include "view/map/GalaxyTilePainter.h"
#include "view/map/MapFrame.h"
#include "view/StyleSheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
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

TEST (MapFrame, ALabelsLettersStampedAreItsRunsBlendedPixelByPixelWhereTheFrameworkFillsItsPath)
{
    // Opaque, see-through and faint letters, whole and cut by each edge of the frame, over
    // pixels of every shade, so that any step of the blend that differs shows.
    struct Case
    {
        const char* name;
        juce::Colour colour;
        juce::Point<int> at;
        float height;
    };
    const Case cases[] = {
        { "opaque inside", juce::Colour (0xffe0c040), { 20, 30 }, 40.0f },
        { "see-through inside", juce::Colour (0x90ffffff), { 35, 60 }, 23.5f },
        { "faint", juce::Colour (0x0c80ff20), { 10, 100 }, 31.0f },
        { "cut on the left and at the top", juce::Colour (0xc0304070), { -37, -11 }, 44.0f },
        { "cut on the right and at the bottom", juce::Colour (0x70ff8040), { frameWidth - 90, frameHeight - 20 }, 36.0f },
    };

    juce::Image background (juce::Image::RGB, frameWidth, frameHeight, false, juce::SoftwareImageType());
    juce::Random random (3);
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
            background.setPixelAt (x, y, juce::Colour (static_cast<juce::uint32> (random.nextInt()) | 0xff000000u));

    for (const auto& c : cases)
    {
        juce::Path letters;
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (view::style::fonts::display (c.height), "hihat_closed", 0.0f, c.height * 0.8f);
        glyphs.createPath (letters);
        const auto size = letters.getBounds().getSmallestIntegerContainer().withPosition (0, 0).expanded (2).withPosition (0, 0);

        std::vector<view::LabelLettering> labels (1);
        auto& label = labels[0];
        label.size = c.height;
        label.bounds = size.withPosition (c.at);
        label.colour = c.colour;
        label.shown = true;
        label.letters.clear (size.getHeight());
        label.letters.record (juce::EdgeTable (size, letters, {}), 0);
        label.takeSpans();

        auto stamped = background.createCopy();
        {
            const juce::Image::BitmapData target (stamped, juce::Image::BitmapData::readWrite);
            // In two bands, as a frame stamps them.
            view::LabelLettering::stamp (labels, target, 0, frameHeight / 2);
            view::LabelLettering::stamp (labels, target, frameHeight / 2, frameHeight);
        }
        // Each run's pixels blended one by one in the colour its coverage leaves.
        auto blended = background.createCopy();
        {
            const juce::Image::BitmapData target (blended, juce::Image::BitmapData::readWrite);
            for (int l = 0; l + 1 < (int) label.letters.lineStarts.size(); ++l)
                for (auto r = label.letters.lineStarts[(size_t) l]; r < label.letters.lineStarts[(size_t) l + 1]; ++r)
                {
                    const auto& run = label.letters.runs[(size_t) r];
                    auto shade = c.colour.getPixelARGB();
                    if (run.alpha < 255)
                        shade.multiplyAlpha (run.alpha);
                    const auto y = c.at.y + l;
                    for (auto x = c.at.x + run.x; x < c.at.x + run.x + run.width; ++x)
                        if (x >= 0 && y >= 0 && x < frameWidth && y < frameHeight)
                            reinterpret_cast<juce::PixelRGB*> (target.getPixelPointer (x, y))->blend (shade);
                }
        }
        // The framework's own fill, which rounds an edge's shade another way.
        auto filled = background.createCopy();
        {
            juce::Graphics g (filled);
            g.reduceClipRegion (label.bounds);
            g.setColour (c.colour);
            g.fillPath (letters, juce::AffineTransform::translation (label.bounds.getPosition().toFloat()));
        }

        auto differing = 0, lettered = 0, furthestFromTheFill = 0;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < frameWidth; ++x)
            {
                const auto a = stamped.getPixelAt (x, y), b = filled.getPixelAt (x, y);
                differing += a != blended.getPixelAt (x, y) ? 1 : 0;
                lettered += b != background.getPixelAt (x, y) ? 1 : 0;
                furthestFromTheFill = std::max ({ furthestFromTheFill, std::abs (a.getRed() - b.getRed()),
                                                  std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
            }
        EXPECT_EQ (differing, 0) << c.name;
        EXPECT_LE (furthestFromTheFill, 2) << c.name;
        EXPECT_GT (lettered, 100) << c.name;
    }
}
