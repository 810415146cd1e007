#include "MapFrame.h"

#include <cmath>
#include <memory>

namespace view
{
void MapFrame::compose (const MapFraming& now, bool galaxy, bool scaled, const std::vector<juce::Colour>& discColours)
{
    dirty = false;
    if (now.width <= 0 || now.height <= 0)
        return;
    if (image.getWidth() != now.width || image.getHeight() != now.height)
        image = juce::Image (juce::Image::RGB, now.width, now.height, false, juce::SoftwareImageType());
    if (galaxy)
        scaledTiles.reserve (cells.getColumns(), cells.getRows());

    const juce::Image::BitmapData target (image, juce::Image::BitmapData::readWrite);
    background.prepare (target.width, target.height);
    if (scaled)
    {
        background.paint (target, 0, target.height);
        scaledTiles.stamp (target, cells, laidOut, now);
        LabelLettering::stamp (labels, target, 0, target.height);
        return;
    }

    // A band of lines at a time, each row of cells stamped just after its lines' background:
    // the frame's pixels are then at hand, where a whole frame of background would have left
    // the cache before the dots came. The labels lie over the cells: a band's lines take theirs
    // once the band's row of cells, the last to reach those lines, is stamped.
    const auto columns = cells.getColumns(), rows = cells.getRows();
    auto painted = 0, labelled = 0;
    // The Earth discs' masks, opened once a frame rather than once a cell.
    std::array<std::unique_ptr<juce::Image::BitmapData>, map_stamps::DiscMasks::maxInset + 1> masks;
    for (int j = 0; j < rows; ++j)
    {
        const auto top = static_cast<int> (std::floor (now.gridToScreen ({ 0.0f, static_cast<float> (j) }).y));
        const auto bottom = juce::jlimit (0, target.height, top + static_cast<int> (MapFraming::cellSize));
        LabelLettering::stamp (labels, target, labelled, juce::jmin (painted, top));
        labelled = juce::jmax (labelled, juce::jmin (painted, top));
        if (bottom > painted)
        {
            background.paint (target, painted, bottom);
            painted = bottom;
        }
        for (int i = 0; i < columns; ++i)
        {
            const auto& cell = cells.at (i, j);
            if (cell.pointIndex == -1 && ! (galaxy && cell.hasContent))
                continue;

            const auto at = now.cornerOf (i, j);
            if (galaxy)
            {
                if (i + 1 < columns)
                    map_stamps::prefetchTile (cells.at (i + 1, j));
                map_stamps::stampTile (target, cell, at);
                continue;
            }

            const auto inset = juce::jlimit (0, map_stamps::DiscMasks::maxInset, static_cast<int> (cell.dotInset));
            auto& mask = masks[(size_t) inset];
            if (mask == nullptr)
                mask = std::make_unique<juce::Image::BitmapData> (discMasks.get (inset), juce::Image::BitmapData::readOnly);
            map_stamps::stampDisc (target, *mask, discMasks.rowsOf (inset), discColours[cells.index (i, j)],
                                   at + juce::Point<int> (inset, inset));
        }
    }
    background.paint (target, painted, target.height);
    LabelLettering::stamp (labels, target, labelled, target.height);
}
} // namespace view
