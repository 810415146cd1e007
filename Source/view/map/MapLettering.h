#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace view
{
/** Letters at one size as runs of pixels line by line, taken once from their edge table: a
    pan moves letters by whole pixels, so a frame walks the runs again rather than filling
    the letters anew. A plain value; the thread that owns its holder. */
struct LetterRuns
{
    struct Run
    {
        int x = 0, width = 0, alpha = 0;
    };
    /** The runs of line y are runs[lineStarts[y]] until runs[lineStarts[y + 1]]. */
    std::vector<int> lineStarts;
    std::vector<Run> runs;

    /** No runs, on this many lines. */
    void clear (int lines);
    /** Takes the table's runs, its line `top` the first. */
    void record (const juce::EdgeTable& table, int top);
};

/** The map display's background: its colour with the "QUARN" watermark lettered faintly over
    it, drifting slower than the samples for a sense of depth. Keeps the watermark's runs for a
    region about the frame, made again only when a pan leaves it or the size changes. Owned by
    the display's frame; message thread only. */
class MapBackground
{
public:
    MapBackground();

    /** The watermark's size and whole-pixel place in the frame. */
    void place (juce::Point<float> scale, juce::Point<int> shift) noexcept
    {
        watermarkScale = scale;
        watermarkShift = shift;
    }
    /** Makes the next frame letter the watermark anew. */
    void forgetRuns() noexcept { raster.valid = false; }

    /** Takes what a frame of this size needs: its lines of colour and the watermark's runs. */
    void prepare (int width, int height);
    /** Fills the frame's lines from one until another with the background. */
    void paint (const juce::Image::BitmapData& target, int fromLine, int untilLine) const;

private:
    juce::Path watermark;
    juce::Point<float> watermarkScale;
    juce::Point<int> watermarkShift;
    struct Raster
    {
        juce::Point<float> scale;
        juce::Rectangle<int> region;
        LetterRuns letters;
        bool valid = false;
    };
    Raster raster;
    /** One line of the frame's background colour, copied onto each line, and one of the
        watermark's colour, copied where its letters cover the pixels whole. */
    std::vector<juce::uint8> backgroundLine, tintLine;
};

/** A category label's letters at its present size, from its top-left corner, and where and
    in which colour the frame last had them stamped. Only the present size is kept; a zoom
    makes the runs again. A plain value, held by the display's frame; message thread only. */
struct LabelLettering
{
    float size = -1.0f;
    juce::Rectangle<int> bounds;
    LetterRuns letters;
    juce::Colour colour;
    bool shown = false;

    /** The letters in the label's colour, made ready as a Galaxy tile's dots are: per line,
        spans from a run to the last one before a wide gap, each span's pixels premultiplied in
        the frame's channel order, then their alphas once for each channel. A label's edges
        are runs of a pixel or two, each its own shade: blended a register's width at a time
        from bytes made once, rather than pixel by pixel every frame. */
    struct Span
    {
        int x = 0, width = 0;
        juce::uint32 offset = 0;
    };
    /** The spans of line y are spans[spanStarts[y]] until spans[spanStarts[y + 1]]. */
    std::vector<int> spanStarts;
    std::vector<Span> spans;
    std::vector<juce::uint8> spanBytes;
    /** The colour the spans were made in, and whether they were made from the present runs. */
    juce::Colour spannedColour;
    bool spansValid = false;

    /** Makes the spans from the runs, in the label's colour, unless they are already. */
    void takeSpans();

    /** Stamps the labels' letters on the frame's lines from one until another, in the order
        of the labels, each over the ones before it, as the labels' components lie. */
    static void stamp (const std::vector<LabelLettering>& labels, const juce::Image::BitmapData& target, int fromLine,
                       int untilLine);
};
} // namespace view
