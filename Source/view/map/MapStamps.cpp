/*
 * Draws the disc masks for the Earth dots, one per inset, on the first get, and measures along
 * each row where coverage starts, turns full, stops being full and ends. The row spans are filled
 * only here, so rowsOf gives an empty list for an inset until get has been called with it.
 */
#include "MapStamps.h"

namespace view::map_stamps
{
const juce::Image& DiscMasks::get (int inset)
{
    auto& mask = masks[(size_t) inset];
    if (! mask.isValid())
    {
        // The inset comes off every side: at inset 3 the disc is six pixels narrower than the
        // cell.
        const auto size = static_cast<int> (MapFraming::cellSize) - 2 * inset;
        mask = juce::Image (juce::Image::SingleChannel, size, size, true, juce::SoftwareImageType());
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillEllipse (mask.getBounds().toFloat());

        const juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::readOnly);
        auto& maskRows = rows[(size_t) inset];
        maskRows.assign ((size_t) size, {});
        for (int y = 0; y < size; ++y)
        {
            auto& row = maskRows[(size_t) y];
            const auto at = [&] (int x) { return pixels.getLinePointer (y)[x * pixels.pixelStride]; };
            row.start = 0;
            while (row.start < size && at (row.start) == 0)
                ++row.start;
            row.end = size;
            while (row.end > row.start && at (row.end - 1) == 0)
                --row.end;
            row.fullStart = row.start;
            while (row.fullStart < row.end && at (row.fullStart) != 0xff)
                ++row.fullStart;
            // On a row with no full pixel, fullStart has already reached end, so the full span is
            // empty.
            row.fullEnd = row.fullStart;
            while (row.fullEnd < row.end && at (row.fullEnd) == 0xff)
                ++row.fullEnd;
        }
    }
    return mask;
}
} // namespace view::map_stamps
