/*
 * Builds the picture of the map and draws the marks over it. Points are copied into compact places
 * and sorted into square buckets, so that a pan reads little more than the buckets near the cells
 * that came into view. rebuildGrid follows the view and then either queues galaxy dots or fills
 * and shades earth cells, one shown point a cell. paint composes a new frame image when the
 * framing or the labels have changed, and otherwise reuses the last one under the hover, selection
 * and pulse marks. The pulses are a fixed set of slots that are taken over when all are busy.
 */
#include "DataView.h"

#include "view/map/GalaxyTilePainter.h"

#include "model/analysis/LibraryData.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "view/StyleSheet.h"

#include <cmath>
#include <cstring>
#include <limits>


namespace view
{
namespace
{
// The share is 10/7, which makes dots reach their smallest size before the zoom reaches its lower
// end: from 30 percent of the logarithmic range downwards.
constexpr float dotSizeRangeShare = 1.4285715f;
constexpr float smallestDot = 2.0f;
constexpr float densityShare = 0.8f;
constexpr float densityDarkening = 0.9f;
constexpr float filteredInset = 3.0f;
const juce::Colour filteredColour { 0xff3c3c3c };
constexpr juce::uint8 hoverMarkAlpha = 0x4c;
constexpr float hoverMarkDiameter = 20.0f;
constexpr float selectionMarkDiameter = 10.0f;
constexpr float hoverRingInset = 3.0f;
constexpr float hoverRingInnerInset = 6.0f;
constexpr float triggerRingThickness = 2.0f;
constexpr float triggerSeconds = 0.3f;
constexpr float trailSeconds = 8.0f;
constexpr float triggerPeakAlpha = 0.6f;
constexpr int categoryMixEntries = 14;
// The weight at which weightColour shows the plain base colour; it is also the span over which the
// tint grows to full on either side.
constexpr float neutralWeight = 1000.0f;

juce::uint8 alphaByte (float a) noexcept
{
    // Clamped before the cast, since a value outside 0..1 would otherwise wrap round: 0.6 gives
    // 153, and 1.2 gives 255.
    return static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (255.0f * a)));
}

/** Whether the flags from i on, i a multiple of eight with eight flags left, are all clear:
    a pan marks few of a big map's points, and the walk over them skips the rest a word at a time. */
bool noCandidateAmongEight (const std::vector<juce::uint8>& flags, size_t i) noexcept
{
    // False means "look at each flag", not "a flag is set": off a multiple of eight, or near the
    // end, the caller goes point by point.
    if (i % 8 != 0 || i + 8 > flags.size())
        return false;
    // Copied with memcpy, because reading the bytes through a wider pointer would break the
    // aliasing rules.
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

void DataView::refreshPlaces()
{
    // Brings places in line with the model at the lowest cost that will do: a new array or size,
    // or a moved point, means sorting into buckets again, while changed colours or visibility just
    // mean copying.
    const auto& points = mapModel.getPoints();
    if (indexedPoints != points.data() || indexedCount != points.size() || places.size() != points.size())
    {
        indexPoints();
        return;
    }

    auto moved = false, changed = false;
    for (size_t i = 0; i < points.size(); ++i)
    {
        // A reference to the old copy: both comparisons have to read it before the last line of
        // the loop overwrites it.
        auto& place = places[i];
        moved = moved || place.x != points[i].x || place.y != points[i].y;
        changed = changed || place.colour != points[i].colour || place.visible != points[i].visible;
        place = { points[i].x, points[i].y, points[i].colour, points[i].visible };
    }
    if (moved)
        indexPoints();
    else if (changed)
        takeBucketPlaces();
}

void DataView::takeBucketPlaces()
{
    // Holds the places once more in the order of bucketPoints, so that a run of buckets is read as
    // one run of memory. It must be taken again whenever places or bucketPoints change.
    bucketPlaces.resize (bucketPoints.size());
    for (size_t k = 0; k < bucketPoints.size(); ++k)
        bucketPlaces[k] = places[(size_t) bucketPoints[k]];
}

void DataView::indexPoints()
{
    // Sorts the points into buckets by counting: count each bucket, sum the counts into start
    // positions, then put every point into its slot.
    const auto& points = mapModel.getPoints();
    // Address and size are how refreshPlaces and takePlacesFor notice that the model has a
    // different array.
    indexedPoints = points.data();
    indexedCount = points.size();
    places.resize (points.size());
    for (size_t i = 0; i < points.size(); ++i)
        places[i] = { points[i].x, points[i].y, points[i].colour, points[i].visible };
    candidates.assign (points.size(), 0);
    bucketPoints.resize (points.size());
    if (points.empty())
    {
        // Zero buckets a side makes bucketsAbout return an empty area, so nothing reads the arrays
        // of an empty map.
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
    // Buckets are square and sized by the longer side of the map. The lower bound prevents a
    // division by zero when all points lie in one place.
    bucketSize = juce::jmax (std::numeric_limits<float>::min(), juce::jmax (high.x - low.x, high.y - low.y) / static_cast<float> (bucketsPerSide));

    // The point on the far edge works out at exactly bucketsPerSide, one too many, and the limit
    // brings it into the last bucket.
    const auto bucketOf = [this] (float v, float origin)
    { return juce::jlimit (0, bucketsPerSide - 1, static_cast<int> (std::floor ((v - origin) / bucketSize))); };
    std::vector<int> bucketOfPoint (points.size());
    // One entry more than there are buckets, so that bucket b always runs from entry b to entry b
    // + 1, the last one included.
    bucketStarts.assign ((size_t) bucketsPerSide * (size_t) bucketsPerSide + 1, 0);
    for (size_t i = 0; i < points.size(); ++i)
    {
        bucketOfPoint[i] = bucketOf (points[i].y, low.y) * bucketsPerSide + bucketOf (points[i].x, low.x);
        // Counted one place further on, so that the sums below turn counts into starts: counts 2,
        // 0, 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5, and the third bucket holds slots 2
        // to 4.
        ++bucketStarts[(size_t) bucketOfPoint[i] + 1];
    }
    for (size_t b = 1; b < bucketStarts.size(); ++b)
        bucketStarts[b] += bucketStarts[b - 1];
    // A copy serves as the write position of each bucket, since bucketStarts itself must stay
    // intact. Points keep their index order within a bucket.
    auto next = bucketStarts;
    for (size_t i = 0; i < points.size(); ++i)
        bucketPoints[(size_t) next[(size_t) bucketOfPoint[i]]++] = static_cast<int> (i);
    takeBucketPlaces();
}

juce::Rectangle<int> DataView::bucketsAbout (juce::Rectangle<int> cells, float marginCells) const
{
    // Gives the buckets that can hold points of these cells, with right and bottom exclusive.
    // Positions beyond the map are limited to the outermost buckets, so the result may take in
    // more than needed but misses nothing.
    if (bucketsPerSide <= 0 || cells.isEmpty())
        return {};

    // The cells are widened by the margin on all sides before their corners are taken to map
    // coordinates.
    const auto a = screenToMap (gridToScreen ({ static_cast<float> (cells.getX()) - marginCells, static_cast<float> (cells.getY()) - marginCells }));
    const auto b = screenToMap (gridToScreen ({ static_cast<float> (cells.getRight()) + marginCells, static_cast<float> (cells.getBottom()) + marginCells }));
    const auto bucketOf = [this] (float v, float origin)
    { return juce::jlimit (0, bucketsPerSide - 1, static_cast<int> (std::floor ((v - origin) / bucketSize))); };
    const auto x0 = bucketOf (juce::jmin (a.x, b.x), bucketOrigin.x), x1 = bucketOf (juce::jmax (a.x, b.x), bucketOrigin.x);
    const auto y0 = bucketOf (juce::jmin (a.y, b.y), bucketOrigin.y), y1 = bucketOf (juce::jmax (a.y, b.y), bucketOrigin.y);
    return juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1 + 1, y1 + 1);
}

void DataView::markCandidates (juce::Rectangle<int> cells, float marginCells)
{
    const auto buckets = bucketsAbout (cells, marginCells);
    for (auto y = buckets.getY(); y < buckets.getBottom(); ++y)
    {
        const auto row = (size_t) y * (size_t) bucketsPerSide;
        // Buckets next to each other in a row are also adjacent in bucketPoints, so the whole row
        // is one run. At the right edge the end index is the start of the next row or the extra
        // last entry. Marking a point twice, from overlapping areas, does no harm.
        for (auto i = bucketStarts[row + (size_t) buckets.getX()]; i < bucketStarts[row + (size_t) buckets.getRight()]; ++i)
            candidates[(size_t) bucketPoints[(size_t) i]] = 1;
    }
}

float DataView::getGalaxyDotSize() const noexcept
{
    // With this many points the dots stay at the smallest size whatever the zoom.
    if (pointCount >= manySamples)
        return smallestDot;

    // Stays 0 when the zoom has no limits, and dots then have the full cell size.
    auto zoomedOut = 0.0f;
    if (const auto* limits = mapModel.dataViewZoom.getLimits(); limits != nullptr && zoom > 0.0f)
    {
        const auto& range = limits->getRange();
        // The place of the zoom in its range on a logarithmic scale. For a range of 10 to 1000,
        // zoom 100 gives 0.5 and then a zoomedOut of about 0.71; with cells of 12 the dot is about
        // 4.9 wide.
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
    // A point whose record index lies beyond the filter's records counts as not filtered out.
    return record < records.size() && records[record].filteredOut;
}

void DataView::rebuildGrid (bool fullReset, bool force)
{
    auto& cells = frame.getCells();
    // Brings cells and dots in line with the current view. fullReset forgets where the grid was,
    // and force goes through the filling even when the move left no cell dirty.
    if (cells.isEmpty() || zoom <= 0.0f)
        return;

    // Laid out here and now, the cells make any redraw still running for them stale.
    tileRedraw.cancel();
    frame.startLayout (framing());
    if (fullReset)
        cells.forgetOrigin();

    const auto galaxy = mapMode == model::Map::galaxyMode;
    // The grid is followed by the cell in which the map's origin lands, which gives the areas that
    // must be drawn anew.
    const auto move = cells.follow (cellOf ({}), galaxy);
    const auto filterActive = isFilterActive();
    // With the map wholly outside the grid there are no points to place, so the search is spared.
    if ((move.anyDirty || force) && mapMode <= 1 && gridOverlapsMap())
    {
        // Has to precede both branches, as they read the buckets and places it refreshes.
        takePlacesFor (move);
        if (galaxy)
        {
            drawGalaxyDots (move, filterActive);
        }
        else
        {
            // The margin of one cell catches points that rounding would put just across an area's
            // edge. Too many marks do no harm, since fillEarthCells checks each point's real cell.
            for (const auto& area : move.areas)
                markCandidates (area, 1.0f);
            fillEarthCells (filterActive);
        }
    }
    if (galaxy)
        return;

    // The order matters: the selected sample is put into its cell first, so that the shading
    // colours the sample the cell really shows. The pulses then take their places from the new
    // layout.
    showSelectionInItsCell();
    shadeEarthCells (filterActive);
    followPulses();
}

bool DataView::isFilterActive() const
{
    const auto* filterModel = mapModel.getFilterModel();
    return filterModel != nullptr && static_cast<bool> (filterModel->filterActive.getValue());
}

bool DataView::gridOverlapsMap() const noexcept
{
    // The two opposite corners of the grid are compared with the map's extents; merely touching
    // counts as overlapping.
    const auto topLeft = screenToMap (gridToScreen ({ 0.0f, 0.0f }));
    const auto bottomRight = screenToMap (gridToScreen ({ static_cast<float> (getColumns()), static_cast<float> (getRows()) }));
    return topLeft.x <= extentX && bottomRight.x >= -extentX && topLeft.y <= extentY && bottomRight.y >= -extentY;
}

void DataView::takePlacesFor (const MapCells::Move& move)
{
    const auto& points = mapModel.getPoints();
    // Comparing every point costs a walk over the whole map, so an ordinary pan checks address and
    // size alone. A point changed in place is therefore picked up here when the origin is unknown.
    if (move.unknownOrigin || indexedPoints != points.data() || indexedCount != points.size())
        refreshPlaces();
}

void DataView::drawGalaxyDots (const MapCells::Move& move, bool filterActive)
{
    // Queues the dots near the redrawn bands and then has the painter draw them in one go.
    auto& cells = frame.getCells();
    const auto placement =
        GalaxyTilePainter::place (zoom, translation, gridOffset(), cells.getColumns(), cells.getRows(), getGalaxyDotSize());
    const auto showWeights = static_cast<bool> (mapModel.showWeightsOnMap.getValue());
    // The samples near the bands, bucket by bucket from the places kept in bucket order: a
    // pan's few thousand are then read in runs, not one cache line each across the whole map.
    // A dot is at most a cell wide, so it reaches no further than the next cell from its own.
    // The painter blends each tile's dots in point order, whatever order they come in.
    const auto queueBuckets = [&] (int y, int fromX, int untilX)
    {
        const auto row = (size_t) y * (size_t) bucketsPerSide;
        for (auto k = bucketStarts[row + (size_t) fromX]; k < bucketStarts[row + (size_t) untilX]; ++k)
        {
            const auto& place = bucketPlaces[(size_t) k];
            if (! place.visible)
                continue;
            // Tested before the index and the colour are looked up, so points in the bucket that
            // reach no part of the grid cost little.
            const auto local = placement.localOf (place.x, place.y);
            if (! placement.reaches (local))
                continue;
            const auto point = bucketPoints[(size_t) k];
            const auto out = filterActive && isFilteredOut (point);
            // Without an overlay or a filter hit the colour kept in the place is enough, which
            // avoids reading the model for each dot.
            const auto colour = showCategoryColours || showWeights || out ? galaxyDotColour (point, out, showWeights)
                                                                          : juce::Colour (place.colour);
            galaxyPainter->queue (placement, local, colour.getPixelARGB(), static_cast<juce::uint32> (point), cells.getDirty());
        }
    };
    // Each sample once, though the bands' buckets overlap where they cross.
    const auto first = bucketsAbout (move.areas[0], 1.0f), second = bucketsAbout (move.areas[1], 1.0f);
    for (auto y = first.getY(); y < first.getBottom(); ++y)
        queueBuckets (y, first.getX(), first.getRight());
    for (auto y = second.getY(); y < second.getBottom(); ++y)
    {
        // Rows in which the two bucket areas do not meet are queued whole. That covers an empty
        // first area too, because no row lies between its equal top and bottom.
        if (y < first.getY() || y >= first.getBottom() || first.getX() >= second.getRight() || first.getRight() <= second.getX())
        {
            queueBuckets (y, second.getX(), second.getRight());
            continue;
        }
        // Where they meet, just the parts left and right of the first area remain: with first
        // covering columns 0 to 9 and second 5 to 19, columns 10 to 19 are queued.
        if (second.getX() < first.getX())
            queueBuckets (y, second.getX(), first.getX());
        if (first.getRight() < second.getRight())
            queueBuckets (y, first.getRight(), second.getRight());
    }
    galaxyPainter->draw (cells.getGrid(), placement);
}

void DataView::fillEarthCells (bool filterActive)
{
    auto& cells = frame.getCells();
    // The cell of each point as cellOf gives it, step by step the same sums, with the
    // framing's parts that every point shares taken once.
    const auto f = framing();
    const auto offset = f.gridOffset();
    const juce::Point<float> half (static_cast<float> (f.width) / 2.0f, static_cast<float> (f.height) / 2.0f);
    const juce::Point<float> whole (std::floor (offset.x), std::floor (offset.y));
    const juce::Point<float> middle (static_cast<float> (f.columns) / 2.0f, static_cast<float> (f.rows) / 2.0f);
    const auto margin = static_cast<float> (gridMargin);
    const auto count = mapModel.getPoints().size();
    const auto cellOfPlace = [&] (const Place& place)
    {
        const juce::Point<float> screen (f.zoom * (place.x + f.translation.x) + half.x,
                                         f.zoom * (place.y + f.translation.y) + half.y);
        // half is added above and taken off again here on purpose: leaving both out would change
        // the rounding, and a point on a border could land in a different cell from the one cellOf
        // names.
        return juce::Point<int> (static_cast<int> (std::floor ((screen.x - half.x - whole.x) / cellSize + margin + middle.x)),
                                 static_cast<int> (std::floor ((screen.y - half.y - whole.y) / cellSize + margin + middle.y)));
    };
    for (size_t i = 0; i < count; ++i)
    {
        if (noCandidateAmongEight (candidates, i))
        {
            // Seven here and one from the loop itself skip the eight clear flags.
            i += 7;
            continue;
        }
        if (candidates[i] == 0)
            continue;
        // Each flag is used up as it is read, so the next rebuild starts from clear flags.
        candidates[i] = 0;
        if (! places[i].visible)
            continue;
        const auto point = static_cast<int> (i);
        const auto cell = cellOfPlace (places[i]);
        // Cells that are not dirty still hold their count from an earlier fill; counting a point
        // there again would make them look more crowded.
        if (! cells.contains (cell) || ! cells.isDirty (cell))
            continue;

        auto& c = cells.at (cell);
        // Every visible point counts towards the density, including those the filter hides.
        ++c.hitCount;
        if (! filterActive)
        {
            // Without a filter the last point in index order stays in the cell.
            c.pointIndex = point;
            c.filteredOut = false;
            continue;
        }

        const auto out = isFilteredOut (point);
        // With a filter the first point takes the cell and gives way once, to the first that
        // passes. For points 3 (filtered out), 5 and 8 in one cell, 5 is shown; without the filter
        // it would be 8.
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

void DataView::showSelectionInItsCell()
{
    // In Earth the selection shows in its cell in place of the cell's own sample.
    if (mapMode != model::Map::earthMode || ! isExistingPoint (selectedPoint)
        || ! mapModel.getPoints()[(size_t) selectedPoint].visible)
        return;
    if (const auto cell = cellOf (pointPosition (selectedPoint)); isInGrid (cell))
        frame.getCells().displace (cell, selectedPoint);
}

void DataView::followPulses()
{
    // The layout may have moved the cells under running pulses. Idle ones are left alone, as they
    // get their position when they start.
    for (auto& pulse : triggerPulses)
        if (pulse->isBusy() && isExistingPoint (pulse->point))
            pulse->cachedPosition = cellOrigin (pointPosition (pulse->point));
    for (auto& pulse : trailPulses)
        if (pulse->isBusy() && isExistingPoint (pulse->point))
            pulse->cachedPosition = cellOrigin (pointPosition (pulse->point));
}

void DataView::shadeEarthCells (bool filterActive)
{
    // Cells with few points are drawn smaller and darker than the average one. Empty cells do not
    // enter the average, which would otherwise sink with every gap on the map.
    auto sum = 0.0;
    auto filled = 0;
    auto& grid = frame.getCells().getGrid();
    for (const auto& cell : grid)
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
    // With an average of 5 the limit is 4. A cell with 1 point then has sparseness 0.75, an inset
    // of 2 and colours scaled by about 0.6, while cells with 4 or more keep full size and colour.
    const auto p = average * densityShare;
    for (auto& cell : grid)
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
        // Comes last because it replaces both the inset and the colour that the density gave.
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
    // Adds up one base colour for each of the first 14 dna entries, weighted by the entry.
    const auto* sample = mapModel.getLibrarySample (point);
    if (sample == nullptr)
        return pointColour (point);
    // Plain magenta stands for a sample with too few entries to mix.
    if (sample->dna.size() < (size_t) categoryMixEntries)
        return juce::Colour (0xffff00ff);

    float r = 0.0f, g = 0.0f, b = 0.0f;
    for (int i = 0; i < categoryMixEntries; ++i)
    {
        // i % 4 sets the step towards magenta and the whole-number i / 4 the step towards teal:
        // entry 6 goes half way to magenta and then a quarter of the way to teal.
        const auto base = juce::Colour (style::colours::accent::attention)
                              .interpolatedWith (juce::Colour (0xffff00ff), static_cast<float> (i % 4) * 0.25f)
                              .interpolatedWith (juce::Colour (0xff008080), static_cast<float> (i / 4) * 0.25f);
        const auto w = static_cast<float> (sample->dna[(size_t) i]);
        // Each channel is capped at 1 after every addition, so strong entries saturate instead of
        // overflowing.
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
    // The distance from the neutral weight, from 0 to 1: 1500 gives 0.5 towards the attention
    // colour, 250 gives 0.75 towards the alert colour, and 2000 or more is full attention.
    const auto proportion = v > neutralWeight ? juce::jmin ((v - neutralWeight) / neutralWeight, 1.0f)
                                              : juce::jmin ((neutralWeight - v) / neutralWeight, 1.0f);
    if (proportion <= 0.0f)
        return base;
    return base.interpolatedWith (juce::Colour (v > neutralWeight ? style::colours::accent::attention : style::colours::accent::alert), proportion);
}

juce::Colour DataView::galaxyDotColour (int point, bool filteredOut, bool showWeights) const
{
    // Category colours come before weights here, and either of them hides the grey of filtered
    // points. earthDotColour asks for weights first.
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
    // This colour already carries the density shading and the filter's grey; the two overlays
    // above replace both.
    return cell.dotColour;
}

//==============================================================================
void DataView::paint (juce::Graphics& g)
{
    // The layout must be current before the framing is compared. When neither framing nor labels
    // have changed, the last image is drawn again, so an animated mark costs no new frame.
    layoutForFrame();
    if (frame.needsComposing (framing()) || labelsChangedSinceFrame())
        composeFrame();
    g.drawImageAt (frame.getImage(), 0, 0);

    // Filled by paintEarthHover and read by paintMarks, so the two have to run in this order. In
    // galaxy mode it stays empty.
    juce::Rectangle<float> selectedCellArea;
    paintEarthHover (g, selectedCellArea);
    paintMarks (g, selectedCellArea);
}

void DataView::composeFrame()
{
    if (getWidth() <= 0 || getHeight() <= 0)
    {
        // A view without area has nothing to compose, and marking it done settles the request.
        frame.markComposed();
        return;
    }
    prepareLabels();
    // Disc colours belong to earth cells; galaxy dots already got theirs when they were queued.
    if (mapMode != model::Map::galaxyMode)
        takeDiscColours();
    frame.compose (framing(), mapMode == model::Map::galaxyMode, isShowingScaledTiles(), discColours);
}

void DataView::takeDiscColours()
{
    const auto& grid = frame.getCells().getGrid();
    // Runs parallel to the grid, one entry a cell. Entries of empty cells are not written and may
    // hold an old colour.
    discColours.resize (grid.size());
    for (size_t c = 0; c < grid.size(); ++c)
        if (grid[c].pointIndex != -1)
            discColours[c] = earthDotColour (grid[c]);
}

void DataView::prepareLabels()
{
    auto& labelRasters = frame.getLabels();
    // A different number of labels discards all rasters, since they are matched to labels by
    // position alone.
    if (labelRasters.size() != categoryLabels.size())
        labelRasters.assign (categoryLabels.size(), {});

    for (size_t i = 0; i < categoryLabels.size(); ++i)
    {
        const auto& label = *categoryLabels[i];
        auto& raster = labelRasters[i];
        raster.colour = label.getColour();
        raster.shown = label.isVisible() && raster.colour.getAlpha() > 0 && ! label.getBounds().isEmpty();
        // The letters are made anew when the text size or the label's width or height changes. A
        // label that merely moves or changes colour keeps them. The test needs the old bounds, so
        // they are stored after it.
        if (raster.size != label.getTextSize() || raster.bounds.getWidth() != label.getWidth() || raster.bounds.getHeight() != label.getHeight())
        {
            // Clipped to the label's bounds, as a component's own painting is.
            raster.size = label.getTextSize();
            raster.letters.clear (juce::jmax (0, label.getHeight()));
            if (label.getWidth() > 0 && label.getHeight() > 0)
                raster.letters.record (juce::EdgeTable (label.getLocalBounds(), label.getPath(), {}), 0);
            // The spans were taken from the old letters, so they are marked stale before takeSpans
            // runs.
            raster.spansValid = false;
        }
        raster.bounds = label.getBounds();
        if (raster.shown)
            raster.takeSpans();
    }
}

bool DataView::labelsChangedSinceFrame() const
{
    const auto& labelRasters = frame.getLabels();
    // Rasters are matched by index, so this test also keeps the loop below from reading past their
    // end.
    if (labelRasters.size() != categoryLabels.size())
        return true;
    for (size_t i = 0; i < categoryLabels.size(); ++i)
    {
        const auto& label = *categoryLabels[i];
        const auto& raster = labelRasters[i];
        const auto colour = label.getColour();
        // Has to be the same condition as in prepareLabels: if they differed, the comparison could
        // report a change at every paint. For a label hidden then and now, other differences are
        // ignored.
        const auto shown = label.isVisible() && colour.getAlpha() > 0 && ! label.getBounds().isEmpty();
        if (shown != raster.shown || (shown && (colour != raster.colour || label.getBounds() != raster.bounds || label.getTextSize() != raster.size)))
            return true;
    }
    return false;
}

void DataView::paintEarthHover (juce::Graphics& g, juce::Rectangle<float>& selectedCellArea)
{
    if (mapMode == model::Map::galaxyMode)
        return;

    // The cell that shows the selected sample in place of its own gets the selection mark.
    if (const auto displacedCell = frame.getCells().getDisplacedCell(); isInGrid (displacedCell))
        selectedCellArea = juce::Rectangle<float> (cellSize, cellSize).withPosition (gridToScreen (displacedCell.toFloat()));

    if (! isInGrid (hoveredCell) || hoveredPoint == -1)
        return;
    const auto& cell = frame.getCells().at (hoveredCell);
    // The cell may have come to show another sample since the pointer entered it; the ring is then
    // left out.
    if (cell.pointIndex != hoveredPoint)
        return;

    // Cut to whole pixels before the inset is applied.
    const auto dot = juce::Rectangle<float> (cellSize, cellSize).withPosition (gridToScreen (hoveredCell.toFloat()).toInt().toFloat()).reduced (cell.dotInset);
    const auto colour = earthDotColour (cell);
    // In a cell of 20 without inset the outer disc is 14 wide and the inner 8; an inset of 2 makes
    // them 10 and 4. In small cells the sizes stop at 0 instead of turning negative.
    const auto ringSize = juce::jmax (0.0f, cellSize - 2.0f * hoverRingInset - 2.0f * cell.dotInset);
    const auto innerSize = juce::jmax (0.0f, cellSize - 2.0f * hoverRingInnerInset - 2.0f * cell.dotInset);
    g.setColour (juce::Colour (style::colours::map::mark));
    // The mark colour goes down first and the dot's own colour over its middle, which leaves a
    // ring.
    g.fillEllipse (dot.withSizeKeepingCentre (ringSize, ringSize));
    g.setColour (colour);
    g.fillEllipse (dot.withSizeKeepingCentre (innerSize, innerSize));
}

void DataView::paintMarks (juce::Graphics& g, juce::Rectangle<float> selectedCellArea)
{
    const auto galaxy = mapMode == model::Map::galaxyMode;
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
            // The tween runs from 0 to 1 after a selection, so the mark fades in.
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
        // Squared, so that a trail pales quickly at first and lingers faintly: at 0.5 its opacity
        // is 0.25.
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
        // The ring grows to a radius of one full cell, from 1 pixel in galaxy mode or half a cell
        // in earth mode, while its opacity falls from 0.6 to 0.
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
    // Galaxy marks are placed from the point itself, so the cached position matters in earth mode
    // alone.
    if (mapMode == model::Map::galaxyMode)
        return juce::Rectangle<float> (size, size).withCentre (mapToScreen (pointPosition (point))).getSmallestIntegerContainer();
    const auto centre = cached + juce::Point<float> (cellSize / 2.0f, cellSize / 2.0f);
    return juce::Rectangle<float> (size, size).withCentre (centre).getSmallestIntegerContainer();
}

void DataView::repaintPulse (const Pulse& pulse, bool trigger)
{
    if (! isExistingPoint (pulse.point))
        return;
    // At its largest the trigger ring is two cells across, and its line of 2 pixels adds one on
    // each side; the extra 3 covers that.
    repaint (markArea (pulse.point, pulse.cachedPosition, trigger ? 2.0f * cellSize + 3.0f : cellSize + 1.0f));
}

void DataView::startTriggerPulse (int point)
{
    if (! isExistingPoint (point))
        return;

    // Takes an idle slot if there is one, otherwise the busy one furthest along, whose ring is the
    // faintest. There must be at least one slot.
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

    // Asked for while the slot still has its old point, so that a ring cut short is erased from
    // the screen.
    repaintPulse (*chosen, true);
    chosen->cachedPosition = cellOrigin (pointPosition (point));
    chosen->point = point;
    // The callback keeps a plain pointer to the slot, so slots must stay where they are while
    // their tween runs.
    chosen->tween.start (0.0f, 1.0f, triggerSeconds, [this, chosen] (float&) { repaintPulse (*chosen, true); });
}

void DataView::startTrailPulse (int point)
{
    if (! isExistingPoint (point))
        return;

    // A point whose trail is still fading gets the same slot again, so that it never has two
    // trails on top of each other.
    Pulse* chosen = nullptr;
    for (auto& pulse : trailPulses)
        if (pulse->point == point && pulse->isBusy())
            chosen = pulse.get();

    if (chosen == nullptr)
    {
        // Above any value a trail can have, so the first busy slot is always accepted and chosen
        // is set.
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
        // Needed just when a slot changes its point; a reused slot stays in place and is repainted
        // by its tween.
        repaintPulse (*chosen, false);
    }

    chosen->cachedPosition = cellOrigin (pointPosition (point));
    chosen->point = point;
    // Runs downwards, unlike the trigger pulse: the value is the remaining strength of the trail.
    chosen->tween.start (1.0f, 0.0f, trailSeconds, [this, chosen] (float&) { repaintPulse (*chosen, false); });
}
} // namespace view
