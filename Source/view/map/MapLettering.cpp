#include "MapLettering.h"

#include "view/map/PixelSpans.h"
#include "view/StyleSheet.h"

#include <cstring>

namespace view
{
namespace
{
constexpr float watermarkFontHeight = 20.0f;
constexpr float watermarkTint = 0.013f;

/** Takes down the runs of an edge table, counting them per line. */
struct RunRecorder
{
    std::vector<LetterRuns::Run>& runs;
    std::vector<int>& lineCounts;
    int top = 0, line = 0;

    void setEdgeTableYPos (int y) noexcept { line = y - top; }
    void handleEdgeTablePixel (int x, int alpha) { handleEdgeTableLine (x, 1, alpha); }
    void handleEdgeTablePixelFull (int x) { handleEdgeTableLine (x, 1, 255); }
    void handleEdgeTableLineFull (int x, int width) { handleEdgeTableLine (x, width, 255); }

    void handleEdgeTableLine (int x, int width, int alpha)
    {
        runs.push_back ({ x, width, alpha });
        ++lineCounts[(size_t) line + 1];
    }
};

juce::PixelARGB watermarkColour()
{
    return juce::Colour (style::colours::map::background)
        .interpolatedWith (juce::Colour (style::colours::text::highlight), watermarkTint)
        .getPixelARGB();
}
} // namespace

void LetterRuns::clear (int lines)
{
    runs.clear();
    lineStarts.assign ((size_t) lines + 1, 0);
}

void LetterRuns::record (const juce::EdgeTable& table, int top)
{
    // The walk goes down the lines in order: counted per line, the runs' starts are the sums.
    RunRecorder recorder { runs, lineStarts, top };
    table.iterate (recorder);
    for (size_t l = 1; l < lineStarts.size(); ++l)
        lineStarts[l] += lineStarts[l - 1];
}

//==============================================================================
MapBackground::MapBackground()
{
    const auto font = style::fonts::display (watermarkFontHeight);
    const auto width = font.getStringWidthFloat ("QUARN");
    if (width <= 0.0f)
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, "QUARN", -width / 2.0f, -watermarkFontHeight / 2.0f, width, watermarkFontHeight,
                          juce::Justification::centred, 1, 1.0f);
    glyphs.createPath (watermark);
    watermark.applyTransform (juce::AffineTransform::scale (1.0f / width, 1.0f / watermarkFontHeight));
}

void MapBackground::prepare (int width, int height)
{
    const juce::PixelARGB background = juce::Colour (style::colours::map::background).getPixelARGB();
    if (backgroundLine.size() != (size_t) width * sizeof (juce::PixelRGB))
    {
        const auto tint = watermarkColour();
        backgroundLine.resize ((size_t) width * sizeof (juce::PixelRGB));
        tintLine.resize (backgroundLine.size());
        for (int x = 0; x < width; ++x)
        {
            reinterpret_cast<juce::PixelRGB*> (backgroundLine.data() + (size_t) x * sizeof (juce::PixelRGB))->set (background);
            reinterpret_cast<juce::PixelRGB*> (tintLine.data() + (size_t) x * sizeof (juce::PixelRGB))->set (tint);
        }
    }

    if (watermark.isEmpty() || watermarkScale.x <= 0.0f || watermarkScale.y <= 0.0f)
    {
        raster.valid = false;
        return;
    }

    // In the raster's own pixels, where the letters have no shift.
    const auto sizing = juce::AffineTransform::scale (watermarkScale.x, watermarkScale.y);
    const juce::Rectangle<int> needed (-watermarkShift.x, -watermarkShift.y, width, height);
    const auto letters = watermark.getBoundsTransformed (sizing).getSmallestIntegerContainer().expanded (2);
    // A raster clamps the letters at its edges; two pixels more keep that out of the frame, so
    // any raster that holds them gives the frame the same pixels.
    const auto wanted = needed.expanded (2).getIntersection (letters);
    const auto sameSize = raster.valid && raster.scale == watermarkScale;
    // Runs of another size would draw the wrong letters, even where none are wanted now.
    raster.valid = sameSize;
    if (wanted.isEmpty() || (sameSize && raster.region.contains (wanted)))
        return;

    // A zoom makes it for this frame alone; a pan that leaves it, for half a frame more each way.
    const auto margin = sameSize ? juce::Point<int> (width / 2, height / 2) : juce::Point<int>();
    raster.region = needed.expanded (margin.x + 2, margin.y + 2).getIntersection (letters);
    raster.scale = watermarkScale;
    raster.letters.clear (raster.region.getHeight());
    raster.valid = true;
    const juce::EdgeTable table (raster.region, watermark, sizing);
    raster.letters.record (table, raster.region.getY());
}

void MapBackground::paint (const juce::Image::BitmapData& target, int fromLine, int untilLine) const
{
    const auto tint = watermarkColour();
    const auto lineBytes = juce::jmin (backgroundLine.size(), (size_t) target.width * (size_t) target.pixelStride);
    const auto& lineStarts = raster.letters.lineStarts;
    for (auto y = juce::jmax (0, fromLine); y < juce::jmin (target.height, untilLine); ++y)
    {
        auto* line = target.getLinePointer (y);
        std::memcpy (line, backgroundLine.data(), lineBytes);
        if (! raster.valid)
            continue;
        const auto l = y - watermarkShift.y - raster.region.getY();
        if (l < 0 || l >= raster.region.getHeight())
            continue;
        for (auto r = lineStarts[(size_t) l]; r < lineStarts[(size_t) l + 1]; ++r)
        {
            const auto& run = raster.letters.runs[(size_t) r];
            const auto from = juce::jmax (0, run.x + watermarkShift.x),
                       until = juce::jmin (target.width, run.x + watermarkShift.x + run.width);
            const auto pixel = [&] (int x) { return reinterpret_cast<juce::PixelRGB*> (line + x * target.pixelStride); };
            if (run.alpha >= 255)
            {
                if (from < until)
                    std::memcpy (line + from * target.pixelStride, tintLine.data() + (size_t) from * sizeof (juce::PixelRGB),
                                 (size_t) (until - from) * sizeof (juce::PixelRGB));
            }
            else
                for (auto x = from; x < until; ++x)
                    pixel (x)->blend (tint, static_cast<juce::uint32> (run.alpha));
        }
    }
}

//==============================================================================
void LabelLettering::stamp (const std::vector<LabelLettering>& labels, const juce::Image::BitmapData& target, int fromLine,
                            int untilLine)
{
    for (const auto& label : labels)
    {
        if (! label.shown)
            continue;
        const juce::PixelARGB colour = label.colour.getPixelARGB();
        pixel_spans::PreparedColour prepared (colour);
        const auto at = label.bounds.getPosition();
        const auto& lineStarts = label.letters.lineStarts;
        const auto lines = (int) lineStarts.size() - 1;
        const auto first = juce::jmax (0, fromLine, at.y), last = juce::jmin (target.height, untilLine, at.y + lines);
        for (auto y = first; y < last; ++y)
        {
            // The frame's pixels lie packed, line by line.
            auto* line = reinterpret_cast<juce::PixelRGB*> (target.getLinePointer (y));
            const auto l = (size_t) (y - at.y);
            for (auto r = lineStarts[l]; r < lineStarts[l + 1]; ++r)
            {
                const auto& run = label.letters.runs[(size_t) r];
                const auto from = juce::jmax (0, run.x + at.x), until = juce::jmin (target.width, run.x + at.x + run.width);
                if (from >= until)
                    continue;
                auto shade = colour;
                if (run.alpha < 255)
                    shade.multiplyAlpha (run.alpha);
                // A faint label's faintest edges scale to nothing, which blends to the pixels as they are.
                if (shade.getNativeARGB() == 0)
                    continue;
                if (! pixel_spans::isBlendedAsABlock (until - from, target.width - from))
                {
                    for (auto x = from; x < until; ++x)
                        line[x].blend (shade);
                    continue;
                }
                if (shade.getNativeARGB() != prepared.get().getNativeARGB())
                    prepared.set (shade);
                pixel_spans::blendColour (line + from, until - from, target.width - from, prepared);
            }
        }
    }
}
} // namespace view
