/*
 * Letters the map display's background watermark and its category labels from runs of pixels, so
 * that a pan need not fill the glyph shapes again. An edge table's runs are recorded per line in
 * LetterRuns. MapBackground::prepare keeps such runs for a region about the frame, and paint
 * copies the background lines and lays the runs over them. Labels go one step further: takeSpans
 * turns their runs into premultiplied bytes, which stamp blends onto the frame. For a frame,
 * prepare has to come before paint, and takeSpans before stamp.
 */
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

    // The table reports its own line numbers, so the top is taken off to index the counts from 0:
    // with a top of -5, line -3 becomes 2.
    void setEdgeTableYPos (int y) noexcept { line = y - top; }
    void handleEdgeTablePixel (int x, int alpha) { handleEdgeTableLine (x, 1, alpha); }
    void handleEdgeTablePixelFull (int x) { handleEdgeTableLine (x, 1, 255); }
    void handleEdgeTableLineFull (int x, int width) { handleEdgeTableLine (x, width, 255); }

    void handleEdgeTableLine (int x, int width, int alpha)
    {
        runs.push_back ({ x, width, alpha });
        // The count goes one entry further on, so that adding the entries up yields starts. Runs
        // of 2, 0 and 3 on three lines are counted as 0, 2, 0, 3 and become 0, 2, 2, 5; the empty
        // line starts and ends at 2.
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

// Has to run before each record(), which adds to the counts it finds. The number of lines must
// cover the table's height, as the recorder indexes without a check; the extra entry holds the end
// of the last line.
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
    // With no measurable width there is nothing to divide by. The watermark then stays empty, and
    // prepare leaves the raster invalid, so only the plain background is painted.
    if (width <= 0.0f)
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, "QUARN", -width / 2.0f, -watermarkFontHeight / 2.0f, width, watermarkFontHeight,
                          juce::Justification::centred, 1, 1.0f);
    glyphs.createPath (watermark);
    // Laid out around the origin and scaled down to one unit of text width by one of font height,
    // the path can be given its pixel size by watermarkScale alone, and it grows about its centre.
    watermark.applyTransform (juce::AffineTransform::scale (1.0f / width, 1.0f / watermarkFontHeight));
}

void MapBackground::prepare (int width, int height)
{
    const juce::PixelARGB background = juce::Colour (style::colours::map::background).getPixelARGB();
    // The two colour lines depend on the width alone, so a change of height keeps them.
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
    // A frame pixel is a raster pixel plus the shift, so the frame's area in raster pixels starts
    // at minus the shift: a shift of 100 in a frame 800 wide needs -100 to 700.
    const juce::Rectangle<int> needed (-watermarkShift.x, -watermarkShift.y, width, height);
    const auto letters = watermark.getBoundsTransformed (sizing).getSmallestIntegerContainer().expanded (2);
    // A raster clamps the letters at its edges; two pixels more keep that out of the frame, so
    // any raster that holds them gives the frame the same pixels.
    const auto wanted = needed.expanded (2).getIntersection (letters);
    const auto sameSize = raster.valid && raster.scale == watermarkScale;
    // Runs of another size would draw the wrong letters, even where none are wanted now.
    raster.valid = sameSize;
    // Returning here keeps the present raster if its size still fits, and otherwise leaves it
    // marked invalid, so that paint draws no letters.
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

// Draws only the given lines and changes no member. It expects prepare to have run for this
// frame's width and scale, and pixels that lie in the target as packed PixelRGB, as whole
// stretches are copied.
void MapBackground::paint (const juce::Image::BitmapData& target, int fromLine, int untilLine) const
{
    const auto tint = watermarkColour();
    // The shorter of the two lines bounds the copy, so a target of another width than the prepared
    // one is neither overrun nor read past.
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
            // A fully covered run is copied from the ready line of tint; only the partly covered
            // pixels at the letters' edges need blending.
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
void LabelLettering::takeSpans()
{
    // Only the colour is compared here. Whoever replaces the letters has to clear spansValid, or
    // the spans of the old runs stay in use.
    if (spansValid && spannedColour == colour)
        return;
    // A gap of this many clear pixels costs about a block's blend, what a span's start costs.
    constexpr int widestGapWithin = 5;
    const juce::PixelARGB full = colour.getPixelARGB();
    const auto lines = juce::jmax (0, (int) letters.lineStarts.size() - 1);
    spanStarts.assign ((size_t) lines + 1, 0);
    spans.clear();
    spanBytes.clear();
    for (auto l = 0; l < lines; ++l)
    {
        // The loop has no step of its own: the fill below moves r past the last run of the span,
        // which is where the next span begins.
        for (auto r = letters.lineStarts[(size_t) l]; r < letters.lineStarts[(size_t) l + 1];)
        {
            // The runs of a line come in order along it, apart.
            auto last = r;
            // Runs join while the gap is at most five pixels. A run at 10 of width 2 ends at 12,
            // so one at 17 joins it, while one at 18 starts a new span.
            while (last + 1 < letters.lineStarts[(size_t) l + 1]
                   && letters.runs[(size_t) last + 1].x - (letters.runs[(size_t) last].x + letters.runs[(size_t) last].width)
                          <= widestGapWithin)
                ++last;
            const auto x = letters.runs[(size_t) r].x;
            const auto width = letters.runs[(size_t) last].x + letters.runs[(size_t) last].width - x;
            const auto offset = spanBytes.size();
            spans.push_back ({ x, width, static_cast<juce::uint32> (offset) });
            // Clear pixels blend to nothing: a gap is colour 0 with alpha 0.
            spanBytes.resize (offset + (size_t) width * 6, 0);
            auto* colours = spanBytes.data() + offset;
            auto* alphas = colours + 3 * width;
            for (; r <= last; ++r)
            {
                const auto& run = letters.runs[(size_t) r];
                // getPixelARGB is already premultiplied, and multiplyAlpha scales the colour
                // channels along with the alpha, so every shade stays premultiplied by the
                // coverage of its run.
                auto shade = full;
                if (run.alpha < 255)
                    shade.multiplyAlpha (run.alpha);
                juce::PixelRGB rgb;
                rgb.set (shade);
                for (auto p = run.x - x; p < run.x - x + run.width; ++p)
                {
                    std::memcpy (colours + 3 * p, &rgb, 3);
                    std::memset (alphas + 3 * p, shade.getAlpha(), 3);
                }
            }
        }
        // Written for empty lines too, whose start and end are then equal, so that stamp passes
        // over them.
        spanStarts[(size_t) l + 1] = (int) spans.size();
    }
    // A block read from any byte of a span stays within the list.
    spanBytes.resize (spanBytes.size() + 16, 0);
    spannedColour = colour;
    spansValid = true;
}

// Reads the labels without changing them, so takeSpans must have run for each shown label in its
// present colour; the assertions check this in debug builds. Lines and pixels outside the target
// or the requested range are cut off.
void LabelLettering::stamp (const std::vector<LabelLettering>& labels, const juce::Image::BitmapData& target, int fromLine,
                            int untilLine)
{
    jassert (target.pixelStride == (int) sizeof (juce::PixelRGB));
    for (const auto& label : labels)
    {
        if (! label.shown)
            continue;
        jassert (label.spansValid && label.spannedColour == label.colour);
        const auto at = label.bounds.getPosition();
        const auto lines = (int) label.spanStarts.size() - 1;
        const auto first = juce::jmax (0, fromLine, at.y), last = juce::jmin (target.height, untilLine, at.y + lines);
        for (auto y = first; y < last; ++y)
        {
            auto* line = target.getLinePointer (y);
            const auto l = (size_t) (y - at.y);
            for (auto s = label.spanStarts[l]; s < label.spanStarts[l + 1]; ++s)
            {
                const auto& span = label.spans[(size_t) s];
                const auto x = span.x + at.x;
                const auto from = juce::jmax (0, x), until = juce::jmin (target.width, x + span.width);
                if (from >= until)
                    continue;
                // A span cut at the frame's left edge skips the same number of bytes in its
                // colours and its alphas: at x = -4 blending starts at pixel 0, 12 bytes into
                // both.
                const auto skipped = 3 * (from - x);
                const auto* colours = label.spanBytes.data() + span.offset;
                // The last two arguments are the bytes to blend and the bytes left up to the end
                // of the frame's line: from 90 until 94 in a width of 100 they are 12 and 30.
                pixel_spans::blendPremultiplied (line + 3 * from, colours + skipped, colours + 3 * span.width + skipped,
                                                 3 * (until - from), 3 * (target.width - from));
            }
        }
    }
}
} // namespace view
