#include "DataView.h"

#include "view/map/GalaxyTilePainter.h"
#include "view/map/PixelSpans.h"

#include "model/analysis/LibraryData.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "view/StyleSheet.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>


namespace view
{
namespace
{
constexpr float dotSizeRangeShare = 1.4285715f;
constexpr float smallestDot = 2.0f;
static_assert (static_cast<int> (DataView::cellSize) == 22 && DataView::cellSize == 22.0f, "a tile row's drawn pixels fit one word");
constexpr float densityShare = 0.8f;
constexpr float densityDarkening = 0.9f;
constexpr float filteredInset = 3.0f;
constexpr int maxDotInset = 3;
const juce::Colour filteredColour { 0xff3c3c3c };
constexpr juce::uint8 hoverMarkAlpha = 0x4c;
constexpr float hoverMarkDiameter = 20.0f;
constexpr float selectionMarkDiameter = 10.0f;
constexpr float hoverRingInset = 3.0f;
constexpr float hoverRingInnerInset = 6.0f;
constexpr float triggerRingThickness = 2.0f;
constexpr float watermarkTint = 0.013f;
constexpr float triggerSeconds = 0.3f;
constexpr float trailSeconds = 8.0f;
constexpr float triggerPeakAlpha = 0.6f;
constexpr int categoryMixEntries = 14;
constexpr float neutralWeight = 1000.0f;

juce::uint8 alphaByte (float a) noexcept
{
    return static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (255.0f * a)));
}

/** Whether the flags from i on, i a multiple of eight with eight flags left, are all clear:
    a pan marks few of a big map's points, and the walk over them skips the rest a word at a time. */
bool noCandidateAmongEight (const std::vector<juce::uint8>& flags, size_t i) noexcept
{
    if (i % 8 != 0 || i + 8 > flags.size())
        return false;
    juce::uint64 word;
    std::memcpy (&word, flags.data() + i, sizeof (word));
    return word == 0;
}

/** Darkens the colour channels by the factor, truncating, keeping alpha. */
juce::Colour scaleChannels (juce::Colour c, float factor) noexcept
{
    return juce::Colour (static_cast<juce::uint8> (static_cast<float> (c.getRed()) * factor),
                         static_cast<juce::uint8> (static_cast<float> (c.getGreen()) * factor),
                         static_cast<juce::uint8> (static_cast<float> (c.getBlue()) * factor), c.getAlpha());
}
} // namespace

//==============================================================================
const juce::Image& DataView::getDotMask (int inset)
{
    auto& mask = dotMasks[(size_t) inset];
    if (! mask.isValid())
    {
        const auto size = static_cast<int> (cellSize) - 2 * inset;
        mask = juce::Image (juce::Image::SingleChannel, size, size, true, juce::SoftwareImageType());
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillEllipse (mask.getBounds().toFloat());

        const juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::readOnly);
        auto& rows = dotMaskRows[(size_t) inset];
        rows.assign ((size_t) size, {});
        for (int y = 0; y < size; ++y)
        {
            auto& row = rows[(size_t) y];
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
            row.fullEnd = row.fullStart;
            while (row.fullEnd < row.end && at (row.fullEnd) == 0xff)
                ++row.fullEnd;
        }
    }
    return mask;
}

void DataView::refreshPlaces()
{
    const auto& points = mapModel.getPoints();
    if (indexedPoints != points.data() || indexedCount != points.size() || places.size() != points.size())
    {
        indexPoints();
        return;
    }

    auto moved = false;
    for (size_t i = 0; i < points.size(); ++i)
    {
        auto& place = places[i];
        moved = moved || place.x != points[i].x || place.y != points[i].y;
        place = { points[i].x, points[i].y, points[i].colour, points[i].visible };
    }
    if (moved)
        indexPoints();
}

void DataView::indexPoints()
{
    const auto& points = mapModel.getPoints();
    indexedPoints = points.data();
    indexedCount = points.size();
    places.resize (points.size());
    for (size_t i = 0; i < points.size(); ++i)
        places[i] = { points[i].x, points[i].y, points[i].colour, points[i].visible };
    candidates.assign (points.size(), 0);
    bucketPoints.resize (points.size());
    if (points.empty())
    {
        bucketsPerSide = 0;
        bucketStarts.assign (1, 0);
        return;
    }

    juce::Point<float> low { points.front().x, points.front().y }, high = low;
    for (const auto& p : points)
    {
        low = { juce::jmin (low.x, p.x), juce::jmin (low.y, p.y) };
        high = { juce::jmax (high.x, p.x), juce::jmax (high.y, p.y) };
    }
    // About eight points a bucket: a band of cells then visits few more points than it holds.
    bucketsPerSide = juce::jlimit (1, 256, static_cast<int> (std::sqrt (static_cast<double> (points.size()) / 8.0)));
    bucketOrigin = low;
    bucketSize = juce::jmax (std::numeric_limits<float>::min(), juce::jmax (high.x - low.x, high.y - low.y) / static_cast<float> (bucketsPerSide));

    const auto bucketOf = [this] (float v, float origin)
    { return juce::jlimit (0, bucketsPerSide - 1, static_cast<int> (std::floor ((v - origin) / bucketSize))); };
    std::vector<int> bucketOfPoint (points.size());
    bucketStarts.assign ((size_t) bucketsPerSide * (size_t) bucketsPerSide + 1, 0);
    for (size_t i = 0; i < points.size(); ++i)
    {
        bucketOfPoint[i] = bucketOf (points[i].y, low.y) * bucketsPerSide + bucketOf (points[i].x, low.x);
        ++bucketStarts[(size_t) bucketOfPoint[i] + 1];
    }
    for (size_t b = 1; b < bucketStarts.size(); ++b)
        bucketStarts[b] += bucketStarts[b - 1];
    auto next = bucketStarts;
    for (size_t i = 0; i < points.size(); ++i)
        bucketPoints[(size_t) next[(size_t) bucketOfPoint[i]]++] = static_cast<int> (i);
}

void DataView::markCandidates (juce::Rectangle<int> cells, float marginCells)
{
    if (bucketsPerSide <= 0 || cells.isEmpty())
        return;

    const auto a = screenToMap (gridToScreen ({ static_cast<float> (cells.getX()) - marginCells, static_cast<float> (cells.getY()) - marginCells }));
    const auto b = screenToMap (gridToScreen ({ static_cast<float> (cells.getRight()) + marginCells, static_cast<float> (cells.getBottom()) + marginCells }));
    const auto bucketOf = [this] (float v, float origin)
    { return juce::jlimit (0, bucketsPerSide - 1, static_cast<int> (std::floor ((v - origin) / bucketSize))); };
    const auto x0 = bucketOf (juce::jmin (a.x, b.x), bucketOrigin.x), x1 = bucketOf (juce::jmax (a.x, b.x), bucketOrigin.x);
    const auto y0 = bucketOf (juce::jmin (a.y, b.y), bucketOrigin.y), y1 = bucketOf (juce::jmax (a.y, b.y), bucketOrigin.y);
    for (auto y = y0; y <= y1; ++y)
    {
        const auto row = (size_t) y * (size_t) bucketsPerSide;
        for (auto i = bucketStarts[row + (size_t) x0]; i < bucketStarts[row + (size_t) x1 + 1]; ++i)
            candidates[(size_t) bucketPoints[(size_t) i]] = 1;
    }
}

void DataView::resizeGrid()
{
    const auto newColumns = static_cast<int> (std::ceil (static_cast<float> (getWidth()) / cellSize)) + 2 * gridMargin;
    const auto newRows = static_cast<int> (std::ceil (static_cast<float> (getHeight()) / cellSize)) + 2 * gridMargin;
    if (newColumns == columns && newRows == rows)
        return;

    std::vector<GridCell> resizedGrid ((size_t) newColumns * (size_t) newRows);
    for (int i = 0; i < juce::jmin (columns, newColumns); ++i)
        for (int j = 0; j < juce::jmin (rows, newRows); ++j)
            resizedGrid[(size_t) i * (size_t) newRows + (size_t) j] = std::move (cellGrid[cellIndex (i, j)]);

    cellGrid = std::move (resizedGrid);
    keptPicture.valid = false;
    columns = newColumns;
    rows = newRows;
    dirtyCells.assign (cellGrid.size(), false);
    displacedCell = { -1, -1 };
    // The mapping to cells depends on the grid's size: everything is placed afresh.
    lastGridOrigin = { std::numeric_limits<int>::max(), std::numeric_limits<int>::max() };
}

float DataView::getGalaxyDotSize() const noexcept
{
    if (pointCount >= manySamples)
        return smallestDot;

    auto zoomedOut = 0.0f;
    if (const auto* limits = mapModel.dataViewZoom.getLimits(); limits != nullptr && zoom > 0.0f)
    {
        const auto& range = limits->getRange();
        const auto f = (std::log (zoom) - std::log (range.start)) / (std::log (range.end) - std::log (range.start));
        zoomedOut = juce::jlimit (0.0f, 1.0f, (1.0f - f) * dotSizeRangeShare);
    }
    return (smallestDot - cellSize) * zoomedOut + cellSize;
}

bool DataView::isFilteredOut (int point) const
{
    const auto* filterModel = mapModel.getFilterModel();
    if (filterModel == nullptr || ! isExistingPoint (point))
        return false;
    const auto record = mapModel.getPoints()[(size_t) point].filterRecordIndex;
    const auto& records = filterModel->getRecords();
    return record < records.size() && records[record].filteredOut;
}

void DataView::rebuildGrid (bool fullReset, bool force)
{
    if (columns <= 0 || rows <= 0 || zoom <= 0.0f)
        return;

    frameDirty = true;
    keptPicture.valid = false;
    // Laid out here and now, the cells make any redraw still running for them stale.
    tileRedraw.cancel();
    gridFraming = framing();
    if (fullReset)
        lastGridOrigin = { std::numeric_limits<int>::max(), std::numeric_limits<int>::max() };

    const auto origin = cellOf ({});
    const auto unknownOrigin = lastGridOrigin.x == std::numeric_limits<int>::max();
    const auto dx = unknownOrigin ? columns : origin.x - lastGridOrigin.x;
    const auto dy = unknownOrigin ? rows : origin.y - lastGridOrigin.y;
    lastGridOrigin = origin;

    const auto galaxy = mapMode == 1;
    if (galaxy)
        for (auto& cell : cellGrid)
            GalaxyTilePainter::ensureTile (cell);

    // The selection shows in its Earth cell in place of the cell's own sample; give the cell
    // back its own before anything moves.
    if (isInGrid (displacedCell))
        cellGrid[cellIndex (displacedCell.x, displacedCell.y)].pointIndex = displacedPoint;
    displacedCell = { -1, -1 };

    std::fill (dirtyCells.begin(), dirtyCells.end(), false);
    auto anyDirty = false;
    // The cells refilled, as rectangles of whole cells: the bands a pan uncovers, or all.
    std::array<juce::Rectangle<int>, 2> dirtyAreas {};

    if (dx != 0 || dy != 0)
    {
        if (std::abs (dx) < columns && std::abs (dy) < rows)
        {
            // Move the content by whole cells; tiles travel with their cells.
            for (int n = 0; n < columns; ++n)
            {
                const auto i = dx > 0 ? columns - 1 - n : n;
                for (int m = 0; m < rows; ++m)
                {
                    const auto j = dy > 0 ? rows - 1 - m : m;
                    const juce::Point<int> source (i - dx, j - dy);
                    auto& target = cellGrid[cellIndex (i, j)];
                    if (isInGrid (source))
                        std::swap (target, cellGrid[cellIndex (source.x, source.y)]);
                    else
                        GalaxyTilePainter::clearCell (target);
                }
            }

            const auto markColumn = [this] (int i)
            {
                for (int j = 0; j < rows; ++j)
                    dirtyCells[cellIndex (i, j)] = true;
            };
            const auto markRow = [this] (int j)
            {
                for (int i = 0; i < columns; ++i)
                    dirtyCells[cellIndex (i, j)] = true;
            };
            // Only the cells the pan brings in: the edge cells before it already hold every dot
            // reaching them, the dots of samples just past the grid included.
            for (int k = 0; k < std::abs (dx); ++k)
                markColumn (dx > 0 ? k : columns - 1 - k);
            for (int k = 0; k < std::abs (dy); ++k)
                markRow (dy > 0 ? k : rows - 1 - k);
            if (dx != 0)
            {
                const auto width = juce::jmin (columns, std::abs (dx));
                dirtyAreas[0] = { dx > 0 ? 0 : columns - width, 0, width, rows };
            }
            if (dy != 0)
            {
                const auto height = juce::jmin (rows, std::abs (dy));
                dirtyAreas[1] = { 0, dy > 0 ? 0 : rows - height, columns, height };
            }

            // Every dirty cell is refilled from nothing, so that a pan gives exactly the
            // picture a full rebuild gives, whatever the pan's history.
            for (size_t c = 0; c < cellGrid.size(); ++c)
                if (dirtyCells[c])
                    GalaxyTilePainter::clearCell (cellGrid[c]);
        }
        else
        {
            for (auto& cell : cellGrid)
                GalaxyTilePainter::clearCell (cell);
            std::fill (dirtyCells.begin(), dirtyCells.end(), true);
            dirtyAreas[0] = { 0, 0, columns, rows };
        }
        anyDirty = true;
    }

    const auto topLeft = screenToMap (gridToScreen ({ 0.0f, 0.0f }));
    const auto bottomRight = screenToMap (gridToScreen ({ static_cast<float> (columns), static_cast<float> (rows) }));
    const auto overlapsMap = topLeft.x <= extentX && bottomRight.x >= -extentX && topLeft.y <= extentY && bottomRight.y >= -extentY;
    const auto fill = (anyDirty || force) && overlapsMap && mapMode <= 1;

    const auto* filterModel = mapModel.getFilterModel();
    const auto filterActive = filterModel != nullptr && static_cast<bool> (filterModel->filterActive.getValue());
    const auto& points = mapModel.getPoints();
    juce::Point<int> selectedCell { -1, -1 };
    if (! galaxy && isExistingPoint (selectedPoint) && points[(size_t) selectedPoint].visible)
        selectedCell = cellOf (pointPosition (selectedPoint));

    if (fill)
    {
        if (unknownOrigin || indexedPoints != points.data() || indexedCount != points.size())
            refreshPlaces();
        // A Galaxy dot reaches into the next cell from its own; an Earth sample stays in its cell.
        for (const auto& area : dirtyAreas)
            markCandidates (area, galaxy ? 2.0f : 1.0f);
    }

    if (fill && galaxy)
    {
        const auto placement = GalaxyTilePainter::place (zoom, translation, gridOffset(), columns, rows, getGalaxyDotSize());
        const auto showWeights = static_cast<bool> (mapModel.showWeightsOnMap.getValue());
        for (size_t i = 0; i < points.size(); ++i)
        {
            if (noCandidateAmongEight (candidates, i))
            {
                i += 7;
                continue;
            }
            if (candidates[i] == 0)
                continue;
            candidates[i] = 0;
            const auto& place = places[i];
            if (! place.visible)
                continue;
            const auto point = static_cast<int> (i);
            const auto local = placement.localOf (place.x, place.y);
            if (! placement.reaches (local))
                continue;
            const auto out = filterActive && isFilteredOut (point);
            const auto colour = showCategoryColours || showWeights || out ? galaxyDotColour (point, out, showWeights) : juce::Colour (place.colour);
            galaxyPainter->queue (placement, local, colour.getPixelARGB(), dirtyCells);
        }
        galaxyPainter->draw (cellGrid, placement);
    }
    else if (fill)
    {
        // The cell of each point as cellOf gives it, step by step the same sums, with the
        // framing's parts that every point shares taken once.
        const auto f = framing();
        const auto offset = gridOffsetOf (f.zoom, f.translation);
        const juce::Point<float> half (static_cast<float> (f.width) / 2.0f, static_cast<float> (f.height) / 2.0f);
        const juce::Point<float> whole (std::floor (offset.x), std::floor (offset.y));
        const juce::Point<float> middle (static_cast<float> (f.columns) / 2.0f, static_cast<float> (f.rows) / 2.0f);
        const auto margin = static_cast<float> (gridMargin);
        const auto cellOfPlace = [&] (const Place& place)
        {
            const juce::Point<float> screen (f.zoom * (place.x + f.translation.x) + half.x, f.zoom * (place.y + f.translation.y) + half.y);
            return juce::Point<int> (static_cast<int> (std::floor ((screen.x - half.x - whole.x) / cellSize + margin + middle.x)),
                                     static_cast<int> (std::floor ((screen.y - half.y - whole.y) / cellSize + margin + middle.y)));
        };
        for (size_t i = 0; i < points.size(); ++i)
        {
            if (noCandidateAmongEight (candidates, i))
            {
                i += 7;
                continue;
            }
            if (candidates[i] == 0)
                continue;
            candidates[i] = 0;
            if (! places[i].visible)
                continue;
            const auto point = static_cast<int> (i);
            const auto cell = cellOfPlace (places[i]);
            if (! isInGrid (cell) || ! dirtyCells[cellIndex (cell.x, cell.y)])
                continue;

            auto& c = cellGrid[cellIndex (cell.x, cell.y)];
            ++c.hitCount;
            if (! filterActive)
            {
                c.pointIndex = point;
                c.filteredOut = false;
                continue;
            }

            const auto out = isFilteredOut (point);
            if (c.pointIndex == -1)
            {
                c.pointIndex = point;
                c.filteredOut = out;
            }
            else if (c.filteredOut && ! out)
            {
                c.pointIndex = point;
                c.filteredOut = false;
            }
        }
    }

    if (galaxy)
        return;

    if (isInGrid (selectedCell) && mapMode == 0)
    {
        auto& c = cellGrid[cellIndex (selectedCell.x, selectedCell.y)];
        displacedCell = selectedCell;
        displacedPoint = c.pointIndex;
        c.pointIndex = selectedPoint;
    }

    shadeEarthCells (filterActive);

    for (auto& pulse : triggerPulses)
        if (pulse->isBusy() && isExistingPoint (pulse->point))
            pulse->cachedPosition = cellOrigin (pointPosition (pulse->point));
    for (auto& pulse : trailPulses)
        if (pulse->isBusy() && isExistingPoint (pulse->point))
            pulse->cachedPosition = cellOrigin (pointPosition (pulse->point));
}

void DataView::shadeEarthCells (bool filterActive)
{
    auto sum = 0.0;
    auto filled = 0;
    for (const auto& cell : cellGrid)
    {
        if (cell.pointIndex != -1)
        {
            sum += cell.hitCount;
            ++filled;
        }
    }
    if (filled == 0)
        return;

    const auto average = static_cast<float> (sum / filled);
    const auto p = average * densityShare;
    for (auto& cell : cellGrid)
    {
        if (cell.pointIndex == -1)
            continue;

        cell.dotColour = pointColour (cell.pointIndex);
        // Computed afresh every time: an inset left from an earlier shading would make the
        // picture depend on how the view got here.
        cell.dotInset = 0.0f;
        if (p > static_cast<float> (cell.hitCount))
        {
            const auto sparseness = 1.0f - static_cast<float> (cell.hitCount) / p;
            cell.dotInset = static_cast<float> (juce::roundToInt (sparseness * 2.0f));
            cell.dotColour = scaleChannels (cell.dotColour, 1.0f / (sparseness * densityDarkening + 1.0f));
        }
        if (filterActive && isFilteredOut (cell.pointIndex))
        {
            cell.dotInset = filteredInset;
            cell.dotColour = filteredColour;
        }
    }
}

//==============================================================================
juce::Colour DataView::pointColour (int point) const
{
    return juce::Colour (mapModel.getPointColour (point));
}

juce::Colour DataView::categoryMixColour (int point) const
{
    const auto* sample = mapModel.getLibrarySample (point);
    if (sample == nullptr)
        return pointColour (point);
    if (sample->dna.size() < (size_t) categoryMixEntries)
        return juce::Colour (0xffff00ff);

    float r = 0.0f, g = 0.0f, b = 0.0f;
    for (int i = 0; i < categoryMixEntries; ++i)
    {
        const auto base = juce::Colour (style::colours::accent::attention)
                              .interpolatedWith (juce::Colour (0xffff00ff), static_cast<float> (i % 4) * 0.25f)
                              .interpolatedWith (juce::Colour (0xff008080), static_cast<float> (i / 4) * 0.25f);
        const auto w = static_cast<float> (sample->dna[(size_t) i]);
        r = juce::jmin (1.0f, base.getFloatRed() * w + r);
        g = juce::jmin (1.0f, base.getFloatGreen() * w + g);
        b = juce::jmin (1.0f, base.getFloatBlue() * w + b);
    }
    return juce::Colour::fromFloatRGBA (r, g, b, 1.0f);
}

juce::Colour DataView::weightColour (int point) const
{
    const auto* sample = mapModel.getLibrarySample (point);
    if (sample == nullptr)
        return pointColour (point);

    // The analysed data carries one weight value and no class: every sample is of class 0.
    const auto base = juce::Colour (style::colours::panel::body);
    const auto v = sample->preference;
    const auto proportion = v > neutralWeight ? juce::jmin ((v - neutralWeight) / neutralWeight, 1.0f)
                                              : juce::jmin ((neutralWeight - v) / neutralWeight, 1.0f);
    if (proportion <= 0.0f)
        return base;
    return base.interpolatedWith (juce::Colour (v > neutralWeight ? style::colours::accent::attention : style::colours::accent::alert), proportion);
}

juce::Colour DataView::galaxyDotColour (int point, bool filteredOut, bool showWeights) const
{
    if (showCategoryColours)
        return categoryMixColour (point);
    if (showWeights)
        return weightColour (point);
    if (filteredOut)
        return filteredColour;
    return pointColour (point);
}

juce::Colour DataView::earthDotColour (const GridCell& cell) const
{
    if (static_cast<bool> (mapModel.showWeightsOnMap.getValue()) && mapModel.getLibrarySample (cell.pointIndex) != nullptr)
        return weightColour (cell.pointIndex);
    if (showCategoryColours)
        return categoryMixColour (cell.pointIndex);
    return cell.dotColour;
}

//==============================================================================
void DataView::paint (juce::Graphics& g)
{
    layoutForFrame();
    if (frameDirty || frame.getWidth() != getWidth() || frame.getHeight() != getHeight() || labelsChangedSinceFrame())
        composeFrame();
    g.drawImageAt (frame, 0, 0);

    juce::Rectangle<float> selectedCellArea;
    paintEarthHover (g, selectedCellArea);
    paintMarks (g, selectedCellArea);
}

void DataView::composeFrame()
{
    frameDirty = false;
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    if (frame.getWidth() != getWidth() || frame.getHeight() != getHeight())
        frame = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false, juce::SoftwareImageType());
    if (mapMode == 1)
        reserveKeptPicture();

    // The cells are stamped straight into the frame's pixels: thousands of small images
    // through the graphics context would cost far more than a frame allows.
    const juce::Image::BitmapData target (frame, juce::Image::BitmapData::readWrite);
    prepareBackground (target.width, target.height);
    prepareLabels();
    if (isShowingScaledTiles())
    {
        paintBackground (target, 0, target.height);
        stampScaledTiles (target);
        stampLabels (target, 0, target.height);
        return;
    }

    // A band of lines at a time, each row of cells stamped just after its lines' background:
    // the frame's pixels are then at hand, where a whole frame of background would have left
    // the cache before the dots came. The labels lie over the cells: a band's lines take theirs
    // once the band's row of cells, the last to reach those lines, is stamped.
    const auto galaxy = mapMode == 1;
    auto painted = 0, labelled = 0;
    // The Earth discs' masks, opened once a frame rather than once a cell.
    std::array<std::unique_ptr<juce::Image::BitmapData>, maxDotInset + 1> masks;
    for (int j = 0; j < rows; ++j)
    {
        const auto top = static_cast<int> (std::floor (gridToScreen ({ 0.0f, static_cast<float> (j) }).y));
        const auto bottom = juce::jlimit (0, target.height, top + static_cast<int> (cellSize));
        stampLabels (target, labelled, juce::jmin (painted, top));
        labelled = juce::jmax (labelled, juce::jmin (painted, top));
        if (bottom > painted)
        {
            paintBackground (target, painted, bottom);
            painted = bottom;
        }
        for (int i = 0; i < columns; ++i)
        {
            const auto& cell = cellGrid[cellIndex (i, j)];
            if (cell.pointIndex == -1 && ! (galaxy && cell.hasContent))
                continue;

            const auto corner = gridToScreen ({ static_cast<float> (i), static_cast<float> (j) });
            const juce::Point<int> at (static_cast<int> (std::floor (corner.x)), static_cast<int> (std::floor (corner.y)));
            if (galaxy)
            {
                if (i + 1 < columns)
                    prefetchTile (cellGrid[cellIndex (i + 1, j)]);
                stampTile (target, cell, at);
                continue;
            }

            const auto inset = juce::jlimit (0, maxDotInset, static_cast<int> (cell.dotInset));
            auto& mask = masks[(size_t) inset];
            if (mask == nullptr)
                mask = std::make_unique<juce::Image::BitmapData> (getDotMask (inset), juce::Image::BitmapData::readOnly);
            stampDisc (target, *mask, dotMaskRows[(size_t) inset], earthDotColour (cell), at + juce::Point<int> (inset, inset));
        }
    }
    paintBackground (target, painted, target.height);
    stampLabels (target, labelled, target.height);
}

namespace
{
/** Takes down the runs of a watermark's edge table, with the line of each. */
template <typename Run>
struct WatermarkRecorder
{
    std::vector<Run>& runs;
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
} // namespace

void DataView::prepareBackground (int width, int height)
{
    const juce::PixelARGB background = juce::Colour (style::colours::map::background).getPixelARGB();
    if (backgroundLine.size() != (size_t) width * sizeof (juce::PixelRGB))
    {
        const juce::PixelARGB tint = juce::Colour (style::colours::map::background)
                                         .interpolatedWith (juce::Colour (style::colours::text::highlight), watermarkTint)
                                         .getPixelARGB();
        backgroundLine.resize ((size_t) width * sizeof (juce::PixelRGB));
        tintLine.resize (backgroundLine.size());
        for (int x = 0; x < width; ++x)
        {
            reinterpret_cast<juce::PixelRGB*> (backgroundLine.data() + (size_t) x * sizeof (juce::PixelRGB))->set (background);
            reinterpret_cast<juce::PixelRGB*> (tintLine.data() + (size_t) x * sizeof (juce::PixelRGB))->set (tint);
        }
    }

    auto& raster = watermarkRaster;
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
    raster.runs.clear();
    raster.lineStarts.assign ((size_t) raster.region.getHeight() + 1, 0);
    raster.valid = true;
    const juce::EdgeTable table (raster.region, watermark, sizing);
    // The walk goes down the lines in order: counted per line, the runs' starts are the sums.
    WatermarkRecorder<WatermarkRaster::Run> recorder { raster.runs, raster.lineStarts, raster.region.getY() };
    table.iterate (recorder);
    for (size_t l = 1; l < raster.lineStarts.size(); ++l)
        raster.lineStarts[l] += raster.lineStarts[l - 1];
}

void DataView::prepareLabels()
{
    if (labelRasters.size() != categoryLabels.size())
        labelRasters.assign (categoryLabels.size(), {});

    for (size_t i = 0; i < categoryLabels.size(); ++i)
    {
        const auto& label = *categoryLabels[i];
        auto& raster = labelRasters[i];
        raster.colour = label.getColour();
        raster.shown = label.isVisible() && raster.colour.getAlpha() > 0 && ! label.getBounds().isEmpty();
        if (raster.size != label.getTextSize() || raster.bounds.getWidth() != label.getWidth() || raster.bounds.getHeight() != label.getHeight())
        {
            // Clipped to the label's bounds, as a component's own painting is.
            raster.size = label.getTextSize();
            raster.runs.clear();
            raster.lineStarts.assign ((size_t) juce::jmax (0, label.getHeight()) + 1, 0);
            if (label.getWidth() > 0 && label.getHeight() > 0)
            {
                const juce::EdgeTable table (label.getLocalBounds(), label.getPath(), {});
                WatermarkRecorder<WatermarkRaster::Run> recorder { raster.runs, raster.lineStarts, 0 };
                table.iterate (recorder);
                for (size_t l = 1; l < raster.lineStarts.size(); ++l)
                    raster.lineStarts[l] += raster.lineStarts[l - 1];
            }
        }
        raster.bounds = label.getBounds();
    }
}

bool DataView::labelsChangedSinceFrame() const
{
    if (labelRasters.size() != categoryLabels.size())
        return true;
    for (size_t i = 0; i < categoryLabels.size(); ++i)
    {
        const auto& label = *categoryLabels[i];
        const auto& raster = labelRasters[i];
        const auto colour = label.getColour();
        const auto shown = label.isVisible() && colour.getAlpha() > 0 && ! label.getBounds().isEmpty();
        if (shown != raster.shown || (shown && (colour != raster.colour || label.getBounds() != raster.bounds || label.getTextSize() != raster.size)))
            return true;
    }
    return false;
}

void DataView::stampLabels (const juce::Image::BitmapData& target, int fromLine, int untilLine) const
{
    // In the order of the labels, each over the ones before it, as the labels' components lay.
    for (const auto& raster : labelRasters)
    {
        if (! raster.shown)
            continue;
        const juce::PixelARGB colour = raster.colour.getPixelARGB();
        pixel_spans::PreparedColour prepared (colour);
        const auto at = raster.bounds.getPosition();
        const auto lines = (int) raster.lineStarts.size() - 1;
        const auto first = juce::jmax (0, fromLine, at.y), last = juce::jmin (target.height, untilLine, at.y + lines);
        for (auto y = first; y < last; ++y)
        {
            // The frame's pixels lie packed, line by line.
            auto* line = reinterpret_cast<juce::PixelRGB*> (target.getLinePointer (y));
            const auto l = (size_t) (y - at.y);
            for (auto r = raster.lineStarts[l]; r < raster.lineStarts[l + 1]; ++r)
            {
                const auto& run = raster.runs[(size_t) r];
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

void DataView::paintBackground (const juce::Image::BitmapData& target, int fromLine, int untilLine) const
{
    const auto& raster = watermarkRaster;
    const juce::PixelARGB tint = juce::Colour (style::colours::map::background)
                                     .interpolatedWith (juce::Colour (style::colours::text::highlight), watermarkTint)
                                     .getPixelARGB();
    const auto lineBytes = juce::jmin (backgroundLine.size(), (size_t) target.width * (size_t) target.pixelStride);
    for (auto y = juce::jmax (0, fromLine); y < juce::jmin (target.height, untilLine); ++y)
    {
        auto* line = target.getLinePointer (y);
        std::memcpy (line, backgroundLine.data(), lineBytes);
        if (! raster.valid)
            continue;
        const auto l = y - watermarkShift.y - raster.region.getY();
        if (l < 0 || l >= raster.region.getHeight())
            continue;
        for (auto r = raster.lineStarts[(size_t) l]; r < raster.lineStarts[(size_t) l + 1]; ++r)
        {
            const auto& run = raster.runs[(size_t) r];
            const auto from = juce::jmax (0, run.x + watermarkShift.x), until = juce::jmin (target.width, run.x + watermarkShift.x + run.width);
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

void DataView::stampTile (const juce::Image::BitmapData& target, const GridCell& cell, juce::Point<int> at)
{
    // Only the runs of pixels dots were drawn on: the rest of a tile is clear and blends to nothing.
    jassert (target.pixelStride == (int) sizeof (juce::PixelRGB));
    const auto size = static_cast<int> (cellSize);
    if (at.x + size <= 0 || at.y + size <= 0 || at.x >= target.width || at.y >= target.height)
        return;
    const auto* bytes = cell.stampBytes.data();
    for (const auto& run : cell.stampRuns)
    {
        const auto y = at.y + run.y;
        const auto x = at.x + run.x;
        const auto from = juce::jmax (0, x), until = juce::jmin (target.width, x + run.width);
        if (y < 0 || y >= target.height || from >= until)
            continue;
        const auto skipped = 3 * (from - x);
        const auto* colours = bytes + run.offset;
        pixel_spans::blendPremultiplied (target.getLinePointer (y) + 3 * from, colours + skipped, colours + 3 * run.width + skipped,
                                         3 * (until - from), 3 * (target.width - from));
    }
}

void DataView::prefetchTile (const GridCell& cell) noexcept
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

void DataView::reserveKeptPicture()
{
    // Cleared when made, so that the system hands over its pages here, with the frame's, and
    // not on a zoom's first frame.
    auto& kept = keptPicture;
    const auto needed = (size_t) (columns * static_cast<int> (cellSize) + 3) * (size_t) (rows * static_cast<int> (cellSize) + 2);
    if (kept.capacity >= needed)
        return;
    kept.pixels.reset (new juce::PixelARGB[needed]());
    kept.capacity = needed;
}

void DataView::prepareKeptPicture()
{
    auto& kept = keptPicture;
    if (kept.valid)
        return;
    kept.valid = true;

    // Laid out in the kept tiles' frame, the margin cells included, which a zoom out brings in;
    // a pixel's slack each way for a corner that rounds the other way, and a clear pixel past
    // each line that the frame's pixels outside the picture read.
    const auto size = static_cast<int> (cellSize);
    const auto first = gridToScreenIn (gridFraming, {});
    kept.origin = { static_cast<int> (std::floor (first.x)) - 1, static_cast<int> (std::floor (first.y)) - 1 };
    kept.width = columns * size + 2;
    kept.height = rows * size + 2;
    kept.stride = kept.width + 1;
    reserveKeptPicture();

    const auto cornerOf = [&] (int i, int j)
    {
        const auto corner = gridToScreenIn (gridFraming, { static_cast<float> (i), static_cast<float> (j) });
        return juce::Point<int> (static_cast<int> (std::floor (corner.x)) - kept.origin.x, static_cast<int> (std::floor (corner.y)) - kept.origin.y);
    };
    const auto hasDots = [] (const GridCell& cell)
    { return cell.hasContent && ! cell.tileStale && cell.tilePixels != nullptr && cell.contentLeft < cell.contentRight && cell.contentTop < cell.contentBottom; };
    const juce::Rectangle<int> picture (kept.width, kept.height);
    juce::Rectangle<int> reached;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
            if (const auto& cell = cellGrid[cellIndex (i, j)]; hasDots (cell))
            {
                const auto at = cornerOf (i, j);
                const auto dots = juce::Rectangle<int>::leftTopRightBottom (at.x + cell.contentLeft, at.y + cell.contentTop, at.x + cell.contentRight,
                                                                           at.y + cell.contentBottom)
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
            const auto& cell = cellGrid[cellIndex (i, j)];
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

void DataView::stampScaledTiles (const juce::Image::BitmapData& target)
{
    // Each pixel of the frame shows the pixel of the kept tiles' frame that its centre came
    // from. The kept tiles are laid into one picture once, and each frame of the zoom reads it
    // line by line: a frame's cost is then its own pixels', however many kept pixels it shows.
    prepareKeptPicture();
    const auto& kept = keptPicture;
    const auto r = zoom / gridFraming.zoom;
    const juce::Point<float> centre (static_cast<float> (getWidth()) / 2.0f, static_cast<float> (getHeight()) / 2.0f);
    const auto shift = centre - centre * r + (translation - gridFraming.translation) * zoom;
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

    const auto* columnsShown = scaledColumns.data();
    for (int y = 0; y < target.height; ++y)
    {
        const auto v = scaledRows[(size_t) y];
        if (v < 0)
            continue;
        const auto* from = kept.pixels.get() + (size_t) v * (size_t) kept.stride;
        auto* to = reinterpret_cast<juce::PixelRGB*> (target.getLinePointer (y));
        // Every pixel blended, the clear ones too, which leave the frame as it was: a test for
        // them would be guessed wrong on every other pixel of a dense map.
        for (auto x = firstColumn; x < lastColumn; ++x)
            to[x].blend (from[columnsShown[x]]);
    }
}

void DataView::stampDisc (const juce::Image::BitmapData& target, const juce::Image::BitmapData& source, const std::vector<DiscRow>& rows,
                          juce::Colour colour, juce::Point<int> at)
{
    const juce::PixelARGB fill = colour.getPixelARGB();
    // Where the mask is full, blending an opaque colour gives the colour itself: a row of it,
    // copied.
    const auto opaque = colour.getAlpha() == 0xff;
    std::array<juce::PixelRGB, static_cast<size_t> (cellSize)> solid;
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

void DataView::paintEarthHover (juce::Graphics& g, juce::Rectangle<float>& selectedCellArea)
{
    if (mapMode == 1)
        return;

    if (isInGrid (displacedCell))
        selectedCellArea = juce::Rectangle<float> (cellSize, cellSize).withPosition (gridToScreen (displacedCell.toFloat()));

    if (! isInGrid (hoveredCell) || hoveredPoint == -1)
        return;
    const auto& cell = cellGrid[cellIndex (hoveredCell.x, hoveredCell.y)];
    if (cell.pointIndex != hoveredPoint)
        return;

    const auto dot = juce::Rectangle<float> (cellSize, cellSize).withPosition (gridToScreen (hoveredCell.toFloat()).toInt().toFloat()).reduced (cell.dotInset);
    const auto colour = earthDotColour (cell);
    const auto ringSize = juce::jmax (0.0f, cellSize - 2.0f * hoverRingInset - 2.0f * cell.dotInset);
    const auto innerSize = juce::jmax (0.0f, cellSize - 2.0f * hoverRingInnerInset - 2.0f * cell.dotInset);
    g.setColour (juce::Colour (style::colours::map::mark));
    g.fillEllipse (dot.withSizeKeepingCentre (ringSize, ringSize));
    g.setColour (colour);
    g.fillEllipse (dot.withSizeKeepingCentre (innerSize, innerSize));
}

void DataView::paintMarks (juce::Graphics& g, juce::Rectangle<float> selectedCellArea)
{
    const auto galaxy = mapMode == 1;
    const auto markColour = juce::Colour (style::colours::map::mark);
    const auto circleAt = [] (juce::Point<float> centre, float diameter)
    { return juce::Rectangle<float> (diameter, diameter).withCentre (centre); };

    if (galaxy)
    {
        if (isExistingPoint (hoveredPoint))
        {
            g.setColour (juce::Colour (style::colours::map::mark).withAlpha (hoverMarkAlpha));
            g.fillEllipse (circleAt (mapToScreen (pointPosition (hoveredPoint)), hoverMarkDiameter));
        }
        if (isExistingPoint (selectedPoint))
        {
            g.setColour (markColour.withAlpha (alphaByte (selectionTween.getValue())));
            g.fillEllipse (circleAt (mapToScreen (pointPosition (selectedPoint)), selectionMarkDiameter));
        }
    }
    else if (! selectedCellArea.isEmpty())
    {
        g.setColour (markColour.withAlpha (alphaByte (selectionTween.getValue())));
        g.fillEllipse (selectedCellArea);
    }

    for (const auto& pulse : trailPulses)
    {
        if (! pulse->isBusy() || ! isExistingPoint (pulse->point))
            continue;
        const auto v = pulse->tween.getValue();
        g.setColour (markColour.withAlpha (alphaByte (v * v)));
        if (galaxy)
            g.fillEllipse (circleAt (mapToScreen (pointPosition (pulse->point)), selectionMarkDiameter));
        else
            g.fillEllipse (juce::Rectangle<float> (pulse->cachedPosition.x, pulse->cachedPosition.y, cellSize, cellSize));
    }

    for (const auto& pulse : triggerPulses)
    {
        if (! pulse->isBusy() || ! isExistingPoint (pulse->point))
            continue;
        const auto v = pulse->tween.getValue();
        const auto r0 = galaxy ? 1.0f : cellSize / 2.0f;
        const auto r = (cellSize - r0) * v + r0;
        const auto centre = galaxy ? mapToScreen (pointPosition (pulse->point))
                                   : pulse->cachedPosition + juce::Point<float> (cellSize / 2.0f, cellSize / 2.0f);
        g.setColour (markColour.withAlpha (alphaByte ((1.0f - v) * triggerPeakAlpha)));
        g.drawEllipse (circleAt (centre, 2.0f * r), triggerRingThickness);
    }
}

//==============================================================================
juce::Rectangle<int> DataView::markArea (int point, juce::Point<float> cached, float size) const
{
    if (mapMode == 1)
        return juce::Rectangle<float> (size, size).withCentre (mapToScreen (pointPosition (point))).getSmallestIntegerContainer();
    const auto centre = cached + juce::Point<float> (cellSize / 2.0f, cellSize / 2.0f);
    return juce::Rectangle<float> (size, size).withCentre (centre).getSmallestIntegerContainer();
}

void DataView::repaintPulse (const Pulse& pulse, bool trigger)
{
    if (! isExistingPoint (pulse.point))
        return;
    repaint (markArea (pulse.point, pulse.cachedPosition, trigger ? 2.0f * cellSize + 3.0f : cellSize + 1.0f));
}

void DataView::startTriggerPulse (int point)
{
    if (! isExistingPoint (point))
        return;

    auto* chosen = triggerPulses.front().get();
    auto furthest = -1.0f;
    for (auto& pulse : triggerPulses)
    {
        if (! pulse->isBusy())
        {
            chosen = pulse.get();
            break;
        }
        if (pulse->tween.getValue() > furthest)
        {
            furthest = pulse->tween.getValue();
            chosen = pulse.get();
        }
    }

    repaintPulse (*chosen, true);
    chosen->cachedPosition = cellOrigin (pointPosition (point));
    chosen->point = point;
    chosen->tween.start (0.0f, 1.0f, triggerSeconds, [this, chosen] (float&) { repaintPulse (*chosen, true); });
}

void DataView::startTrailPulse (int point)
{
    if (! isExistingPoint (point))
        return;

    Pulse* chosen = nullptr;
    for (auto& pulse : trailPulses)
        if (pulse->point == point && pulse->isBusy())
            chosen = pulse.get();

    if (chosen == nullptr)
    {
        auto furthest = 2.0f;
        for (auto& pulse : trailPulses)
        {
            if (! pulse->isBusy())
            {
                chosen = pulse.get();
                break;
            }
            // A trail fades from 1 to 0: the furthest along is the faintest.
            if (pulse->tween.getValue() < furthest)
            {
                furthest = pulse->tween.getValue();
                chosen = pulse.get();
            }
        }
        repaintPulse (*chosen, false);
    }

    chosen->cachedPosition = cellOrigin (pointPosition (point));
    chosen->point = point;
    chosen->tween.start (1.0f, 0.0f, trailSeconds, [this, chosen] (float&) { repaintPulse (*chosen, false); });
}
} // namespace view
