#include "analysis/SPTree.h"

#include "analysis/WorkerPool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace analysis
{
namespace
{
    /** The sorted build reads the points in runs whose length depends on the number of points
        alone, never on the number of threads: enough runs that four or eight threads share
        them evenly (a fifth run left over held three threads idle for a whole run), few enough
        that the counts per run and bucket stay small. */
    constexpr std::uint32_t chunkSizeFor (std::uint32_t N) noexcept
    {
        constexpr std::uint32_t runs = 32, shortest = 512;
        return std::max (shortest, (N + runs - 1) / runs);
    }

    /** The position of the first node of a depth in the full top levels. */
    constexpr int levelStart (int depth) noexcept
    {
        return ((1 << (2 * depth)) - 1) / 3;
    }

    template <typename Body>
    void runLoop (WorkerPool* pool, std::size_t count, Body&& body, std::size_t largestChunk = ~std::size_t (0))
    {
        if (pool != nullptr)
            pool->forEach (count, body, largestChunk);
        else if (count > 0)
            body (std::size_t (0), count);
    }

    /** Moves bit j of v to bit 2j. */
    constexpr std::uint64_t spreadBits (std::uint32_t v) noexcept
    {
        std::uint64_t x = v;
        x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
        x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
        x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
        x = (x | (x << 2)) & 0x3333333333333333ull;
        x = (x | (x << 1)) & 0x5555555555555555ull;
        return x;
    }

    SPTreeCell childCell (const SPTreeCell& parent, int slot) noexcept
    {
        SPTreeCell child;
        for (size_t d = 0; d < SPTreeCell::dimension; ++d)
        {
            const auto half = 0.5 * parent.halfWidth[d];
            child.halfWidth[d] = half;
            child.centre[d] = (slot >> d) & 1 ? parent.centre[d] - half : parent.centre[d] + half;
        }
        return child;
    }
}

bool SPTreeCell::containsPoint (const double* point) const noexcept
{
    for (int d = 0; d < dimension; ++d)
        if (! (centre[(size_t) d] - halfWidth[(size_t) d] <= point[d] && point[d] <= centre[(size_t) d] + halfWidth[(size_t) d]))
            return false;
    return true;
}

SPTree::SPTree (const double* points, std::uint32_t N)
{
    build (points, N);
}

void SPTree::build (const double* points, std::uint32_t N, WorkerPool* pool)
{
    data = points;
    setRootBox (N);
    buildWithRootBox (N, pool);
}

void SPTree::build (const double* points, std::uint32_t N, WorkerPool* pool, const Extent& extent)
{
    data = points;
    setRootBox (extent, N);
    buildWithRootBox (N, pool);
}

void SPTree::buildWithRootBox (std::uint32_t N, WorkerPool* pool)
{
    builtSorted = buildSorted (N, pool != nullptr && N >= parallelBuildThreshold ? pool : nullptr);
    nodesLaidOut = ! builtSorted;
    if (! builtSorted)
        insertAll (N);
    setDepthWidths();
}

void SPTree::buildByInsertion (const double* points, std::uint32_t N)
{
    data = points;
    setRootBox (N);
    builtSorted = false;
    nodesLaidOut = true;
    insertAll (N);
    setDepthWidths();
}

const std::vector<SPTree::Node>& SPTree::getNodes() const
{
    if (! nodesLaidOut)
    {
        nodes.resize (1 + (std::size_t) numChildren * numInner);
        std::uint32_t count = 0;
        layOutNode (0, rootCell, 0, count);
        nodesLaidOut = true;
    }
    return nodes;
}

std::array<double, SPTree::dimension> SPTree::layOutNode (std::size_t position, const SPTreeCell& cell, int depth,
                                                          std::uint32_t& count) const
{
    // The sums as the sorted build formed them, from the leaves up in slot order.
    const auto& group = walk[(position + numChildren - 1) / numChildren];
    const auto link = group.link[position == 0 ? 0 : (position - 1) % numChildren];
    auto& node = nodes[position];
    node = {};
    node.boundary = cell;
    node.depth = depth;
    std::array<double, dimension> sum {};
    count = 0;
    if (link >= 0)
    {
        node.firstChild = numChildren * (link - 1) + 1;
        for (int i = 0; i < numChildren; ++i)
        {
            std::uint32_t childCount = 0;
            const auto childSum = layOutNode ((std::size_t) (node.firstChild + i), childCell (cell, i), depth + 1, childCount);
            for (size_t d = 0; d < dimension; ++d)
                sum[d] += childSum[d];
            count += childCount;
        }
    }
    else if (link != std::numeric_limits<std::int32_t>::min())
    {
        node.index = (std::uint32_t) ~link;
        sum = { point (node.index)[0], point (node.index)[1] };
        count = 1;
    }
    node.cumulativeSize = count;
    for (size_t d = 0; d < dimension && count > 0; ++d)
        node.centreOfMass[d] = sum[d] / (double) count;
    return sum;
}

void SPTree::Extent::add (const double* point) noexcept
{
    for (size_t d = 0; d < dimension; ++d)
    {
        sum[d] += point[d];
        minimum[d] = std::min (minimum[d], point[d]);
        maximum[d] = std::max (maximum[d], point[d]);
    }
}

void SPTree::Extent::add (const Extent& other) noexcept
{
    for (size_t d = 0; d < dimension; ++d)
    {
        sum[d] += other.sum[d];
        minimum[d] = std::min (minimum[d], other.minimum[d]);
        maximum[d] = std::max (maximum[d], other.maximum[d]);
    }
}

void SPTree::setRootBox (std::uint32_t N)
{
    Extent extent;
    for (std::uint32_t i = 0; i < N; ++i)
        extent.add (point (i));
    setRootBox (extent, N);
}

void SPTree::setRootBox (const Extent& extent, std::uint32_t N)
{
    for (size_t d = 0; d < dimension; ++d)
    {
        const auto mean = extent.sum[d] / (N > 0 ? N : 1);
        // The margin keeps a box of non-zero size when all points coincide.
        rootCell.centre[d] = mean;
        rootCell.halfWidth[d] = std::max (extent.maximum[d] - mean, mean - extent.minimum[d]) + 1e-5;
    }
}

void SPTree::setDepthWidths()
{
    // A child's half widths are exactly half its parent's, so one width serves each depth.
    auto width = std::max (rootCell.halfWidth[0], rootCell.halfWidth[1]);
    for (auto& widthSquared : widthSquaredAtDepth)
    {
        widthSquared = (float) (width * width);
        width *= 0.5;
    }
}

void SPTree::clearRootGroup()
{
    walk.front() = {};
    walk.front().link.fill (std::numeric_limits<std::int32_t>::min());
}

void SPTree::insertAll (std::uint32_t N)
{
    nodes.clear();
    Node root;
    root.boundary = rootCell;
    nodes.push_back (root);
    for (std::uint32_t i = 0; i < N; ++i)
        insert (i);

    // Growing only, as the nodes do.
    walk.resize (std::max (walk.size(), 1 + (nodes.size() - 1) / numChildren));
    clearRootGroup();
    fillWalkNodes (0, nodes.size());
}

/* The tree with node capacity one is fixed by the positions and the root box, but for where
   duplicates stop: so, when no two points share a key, it is built from the points sorted by
   their place in its depth-first order. A node with two or more points is an inner node, and
   its children split its run of keys by the two bits of their depth. Inner nodes are ranked in
   depth-first order, inner node r's children being nodes 4r + 1 to 4r + 4 (group r + 1), so the
   nodes come out in the order the walk, nearest first, goes down. The top levels are sorted into
   buckets, each of which is sorted, counted and written on its own; a bucket's inner nodes are
   counted from its sorted keys before any is written, so that each knows where its nodes go.
   Only the walk groups are written: the full nodes wait until someone asks for them. */
bool SPTree::buildSorted (std::uint32_t N, WorkerPool* pool)
{
    if (N < 2)
        return false;

    for (size_t d = 0; d < dimension; ++d)
    {
        keyTop[d] = rootCell.centre[d] + rootCell.halfWidth[d];
        keyScale[d] = 0x1p32 / (2.0 * rootCell.halfWidth[d]);
        // The boxes' centres are formed by halving and adding level by level, each rounding by
        // half a unit of the largest magnitude; the key's own arithmetic rounds by about as
        // much. Well over the sum of both, in steps of the key.
        const auto magnitude = std::abs (rootCell.centre[d]) + rootCell.halfWidth[d];
        keyMargin[d] = 64.0 * magnitude * 0x1p-52 * keyScale[d];
    }

    if (inputOrder.size() != N)
    {
        inputOrder.resize (N);
        std::iota (inputOrder.begin(), inputOrder.end(), 0u);
    }
    inputEntries.resize (N);
    sorted.resize (N);
    const auto chunkSize = chunkSizeFor (N);
    const auto numChunks = (N + chunkSize - 1) / chunkSize;
    chunkCounts.resize ((size_t) numChunks * numBuckets);
    chunkRefused.resize (numChunks);

    constexpr auto bucketShift = 64 - 2 * bucketLevels;
    runLoop (
        pool, numChunks,
        [&] (std::size_t begin, std::size_t end) {
            for (auto chunk = begin; chunk < end; ++chunk)
            {
                auto* counts = chunkCounts.data() + chunk * numBuckets;
                std::fill_n (counts, numBuckets, 0u);
                chunkRefused[chunk] = 0;
                const auto last = std::min<std::size_t> (N, (chunk + 1) * chunkSize);
                for (auto p = chunk * chunkSize; p < last; ++p)
                {
                    // Read in the last build's order, the positions are scattered over the data:
                    // asked for well ahead, they arrive by the time they are needed.
                    constexpr std::size_t ahead = 16;
                    if (p + ahead < last)
                        __builtin_prefetch (point (inputOrder[p + ahead]));
                    const auto index = inputOrder[p];
                    const auto* position = point (index);
                    if (! rootCell.containsPoint (position))
                    {
                        chunkRefused[chunk] = 1;
                        break;
                    }
                    const auto key = sortKey (position);
                    inputEntries[p] = { key, index, { position[0], position[1] } };
                    ++counts[key >> bucketShift];
                }
            }
        });
    if (std::find (chunkRefused.begin(), chunkRefused.end(), 1) != chunkRefused.end())
        return false;

    // Each chunk's points go to its own place in each bucket, in the order they were read.
    std::uint32_t total = 0;
    for (int bucket = 0; bucket < numBuckets; ++bucket)
    {
        bucketStarts[(size_t) bucket] = total;
        for (std::uint32_t chunk = 0; chunk < numChunks; ++chunk)
            total += std::exchange (chunkCounts[(size_t) chunk * numBuckets + (size_t) bucket], total);
    }
    bucketStarts.back() = total;

    runLoop (
        pool, numChunks,
        [&] (std::size_t begin, std::size_t end) {
            for (auto chunk = begin; chunk < end; ++chunk)
            {
                auto* places = chunkCounts.data() + chunk * numBuckets;
                const auto last = std::min<std::size_t> (N, (chunk + 1) * chunkSize);
                for (auto p = chunk * chunkSize; p < last; ++p)
                    sorted[places[inputEntries[p].key >> bucketShift]++] = inputEntries[p];
            }
        });

    // The buckets are handed out by the points they start at, so that each thread sorts and
    // writes the buckets of the part of the key order it read, and then walks from the nodes it
    // wrote: the points move little between steps, and the same thread takes the same part of
    // each loop, so what it reads it mostly wrote itself, and it is still in its cache.
    buildJobs.clear();
    for (std::uint32_t bucket = 0; bucket < numBuckets; ++bucket)
        if (bucketStarts[bucket + 1] - bucketStarts[bucket] >= 2)
            buildJobs.push_back (bucket);
    const auto forEachBucket = [&] (auto&& body) {
        runLoop (pool, N, [&] (std::size_t begin, std::size_t end) {
            auto job = std::lower_bound (buildJobs.begin(), buildJobs.end(), begin,
                                         [&] (std::uint32_t bucket, std::size_t p) { return bucketStarts[bucket] < p; });
            for (; job != buildJobs.end() && bucketStarts[*job] < end; ++job)
                body (*job);
        });
    };

    forEachBucket ([&] (std::uint32_t bucket) { sortBucket ((int) bucket); });
    for (const auto bucket : buildJobs)
        if (bucketRefused[bucket])
            return false;

    numInner = 0;
    rankTopNode (0, 0, numInner);
    walk.resize (std::max<std::size_t> (walk.size(), 1 + numInner));
    clearRootGroup();

    forEachBucket ([&] (std::uint32_t bucket) {
        const auto k = (size_t) (levelStart (bucketLevels) + (int) bucket);
        auto nextRank = topRanks[k] + 1;
        bucketSums[bucket] = writeInner (topRanks[k], bucketLevels, bucketStarts[bucket], bucketStarts[bucket + 1], nextRank);
        for (auto p = bucketStarts[bucket]; p < bucketStarts[bucket + 1]; ++p)
            inputOrder[p] = sorted[p].index;
    });

    setWalkLane (0, N, writeTopNode (0, 0), noIndex, 1);
    return true;
}

std::uint64_t SPTree::sortKey (const double* position) const noexcept
{
    // Bit l (from the top) of a dimension's key is set when the point lies below the dividing
    // line of its box at depth l, as childSlot decides. Read off the point's offset from the
    // top edge in steps of the deepest boxes, except near a grid line, where the boxes' own
    // rounded centres decide.
    std::uint32_t q[dimension];
    for (size_t d = 0; d < dimension; ++d)
    {
        const auto steps = (keyTop[d] - position[d]) * keyScale[d];
        const auto whole = std::floor (steps);
        const auto fraction = steps - whole;
        if (fraction > keyMargin[d] && fraction < 1.0 - keyMargin[d] && whole >= 0.0 && whole < 0x1p32)
        {
            q[d] = (std::uint32_t) whole;
            continue;
        }

        auto centre = rootCell.centre[d], halfWidth = rootCell.halfWidth[d];
        std::uint32_t bits = 0;
        for (int level = 0; level < keyLevels; ++level)
        {
            const auto below = position[d] < centre;
            bits = (bits << 1) | (below ? 1u : 0u);
            const auto half = 0.5 * halfWidth;
            centre = below ? centre - half : centre + half;
            halfWidth = half;
        }
        q[d] = bits;
    }
    return (spreadBits (q[1]) << 1) | spreadBits (q[0]);
}

void SPTree::sortBucket (int bucket)
{
    auto* const first = sorted.data() + bucketStarts[(size_t) bucket];
    auto* const last = sorted.data() + bucketStarts[(size_t) bucket + 1];
    const auto less = [] (const SortEntry& a, const SortEntry& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; };

    // Read in the last build's order, a bucket is nearly sorted, but a point that crossed a line
    // high in the tree moves far in key order: such points are set aside, sorted on their own
    // and merged back in, the rest staying in one ascending run. Of two neighbours out of order,
    // the one set aside is the one the run does without: the later unless the earlier stood out
    // above the entry before it. The bucket's own range of inputEntries, read already, holds
    // those set aside.
    auto* const aside = inputEntries.data() + bucketStarts[(size_t) bucket];
    auto* kept = first;
    auto* setAside = aside;
    for (auto* p = first; p < last; ++p)
    {
        if (kept == first || ! less (*p, *(kept - 1)))
        {
            *kept++ = *p;
        }
        else if (kept - first >= 2 && ! less (*p, *(kept - 2)))
        {
            *setAside++ = *(kept - 1);
            *(kept - 1) = *p;
        }
        else
        {
            *setAside++ = *p;
        }
    }
    if (setAside != aside)
    {
        std::sort (aside, setAside, less);
        // Merged from the top down, into the room the ones set aside left.
        auto* out = last;
        while (setAside != aside)
        {
            if (kept != first && less (*(setAside - 1), *(kept - 1)))
                *--out = *--kept;
            else
                *--out = *--setAside;
        }
    }

    // A pair of neighbours in key order share an inner node at each depth down to the first
    // where their keys part; the depths below those shared with the pair before are new ones.
    std::uint32_t inner = 0;
    int previous = bucketLevels - 1;
    bucketRefused[(size_t) bucket] = 0;
    for (auto* p = first; p + 1 < last; ++p)
    {
        const auto difference = p->key ^ (p + 1)->key;
        if (difference == 0)
        {
            bucketRefused[(size_t) bucket] = 1;
            break;
        }
        const auto shared = std::countl_zero (difference) / dimension;
        if (shared > previous)
            inner += (std::uint32_t) (shared - previous);
        previous = shared;
    }
    bucketInternal[(size_t) bucket] = inner;
}

void SPTree::rankTopNode (int k, int depth, std::uint32_t& rank)
{
    const auto span = 1 << (2 * (bucketLevels - depth));
    const auto first = (k - levelStart (depth)) * span;
    if (bucketStarts[(size_t) (first + span)] - bucketStarts[(size_t) first] < 2)
        return;

    topRanks[(size_t) k] = rank;
    if (depth == bucketLevels)
    {
        rank += bucketInternal[(size_t) first];
        return;
    }
    ++rank;
    for (int i = 0; i < numChildren; ++i)
        rankTopNode (4 * k + 1 + i, depth + 1, rank);
}

std::array<double, SPTree::dimension> SPTree::writeTopNode (int k, int depth)
{
    const auto span = 1 << (2 * (bucketLevels - depth));
    const auto first = (k - levelStart (depth)) * span;
    const auto begin = bucketStarts[(size_t) first], end = bucketStarts[(size_t) (first + span)];
    if (end - begin == 0)
        return {};
    if (end - begin == 1)
    {
        inputOrder[begin] = sorted[begin].index;
        return sorted[begin].position;
    }
    if (depth == bucketLevels)
        return bucketSums[(size_t) first];

    std::array<std::array<double, dimension>, numChildren> sums;
    for (int i = 0; i < numChildren; ++i)
        sums[(size_t) i] = writeTopNode (4 * k + 1 + i, depth + 1);

    std::array<double, dimension> total {};
    const auto childSpan = span / numChildren;
    for (int i = 0; i < numChildren; ++i)
    {
        const auto child = 4 * k + 1 + i;
        const auto childFirst = first + i * childSpan;
        const auto childBegin = bucketStarts[(size_t) childFirst];
        const auto count = bucketStarts[(size_t) (childFirst + childSpan)] - childBegin;
        setWalkLane (numChildren * (std::size_t) topRanks[(size_t) k] + 1 + (size_t) i, count, sums[(size_t) i],
                     count == 1 ? sorted[childBegin].index : noIndex,
                     count >= 2 ? numChildren * (std::int32_t) topRanks[(size_t) child] + 1 : -1);
        for (size_t d = 0; d < dimension; ++d)
            total[d] += sums[(size_t) i][d];
    }
    return total;
}

std::array<double, SPTree::dimension> SPTree::writeInner (std::uint32_t rank, int depth, std::uint32_t begin, std::uint32_t end,
                                                          std::uint32_t& nextRank) noexcept
{
    // The keys of the run agree above this depth, so its children's runs follow in slot order.
    const auto shift = 2 * (keyLevels - 1 - depth);
    const auto slotOf = [&] (std::uint32_t p) { return (int) ((sorted[p].key >> shift) & 3); };
    std::array<std::uint32_t, numChildren + 1> bounds;
    bounds[0] = begin;
    bounds[numChildren] = end;
    if (end - begin <= 16)
    {
        // Most inner nodes hold a few points: counting beats searching.
        std::uint32_t below[numChildren] {};
        for (auto p = begin; p < end; ++p)
        {
            const auto slot = slotOf (p);
            for (int i = 1; i < numChildren; ++i)
                below[i] += slot < i ? 1u : 0u;
        }
        for (int i = 1; i < numChildren; ++i)
            bounds[(size_t) i] = begin + below[i];
    }
    for (int i = 1; i < numChildren && end - begin > 16; ++i)
    {
        auto low = bounds[(size_t) i - 1], high = end;
        while (low < high)
        {
            const auto middle = low + (high - low) / 2;
            if (slotOf (middle) < i)
                low = middle + 1;
            else
                high = middle;
        }
        bounds[(size_t) i] = low;
    }

    std::array<double, dimension> total {};
    for (int i = 0; i < numChildren; ++i)
    {
        const auto childBegin = bounds[(size_t) i], count = bounds[(size_t) i + 1] - childBegin;
        std::array<double, dimension> sum {};
        auto index = noIndex;
        std::int32_t firstChild = -1;
        if (count == 1)
        {
            index = sorted[childBegin].index;
            sum = sorted[childBegin].position;
        }
        else if (count >= 2)
        {
            const auto childRank = nextRank++;
            sum = writeInner (childRank, depth + 1, childBegin, childBegin + count, nextRank);
            firstChild = numChildren * (std::int32_t) childRank + 1;
        }
        setWalkLane (numChildren * (std::size_t) rank + 1 + (size_t) i, count, sum, index, firstChild);
        for (size_t d = 0; d < dimension; ++d)
            total[d] += sum[d];
    }
    return total;
}

void SPTree::setWalkLane (std::size_t position, std::uint32_t count, const std::array<double, dimension>& sum,
                          std::uint32_t index, std::int32_t firstChild) noexcept
{
    auto& group = walk[(position + numChildren - 1) / numChildren];
    const auto lane = position == 0 ? 0 : (position - 1) % numChildren;
    group.x[lane] = count > 0 ? (float) (sum[0] / (double) count) : 0.0f;
    group.y[lane] = count > 0 ? (float) (sum[1] / (double) count) : 0.0f;
    group.size[lane] = (float) count;
    group.link[lane] = firstChild >= 0 ? (firstChild + numChildren - 1) / numChildren
                     : index == noIndex ? std::numeric_limits<std::int32_t>::min()
                                        : ~(std::int32_t) index;
}

void SPTree::fillWalkNodes (std::size_t begin, std::size_t end) noexcept
{
    for (auto i = begin; i < end; ++i)
    {
        auto& node = nodes[i];
        if (node.cumulativeSize > 0)
            for (auto& c : node.centreOfMass)
                c /= (double) node.cumulativeSize;

        auto& group = walk[(i + numChildren - 1) / numChildren];
        const auto lane = i == 0 ? 0 : (i - 1) % numChildren;
        group.x[lane] = (float) node.centreOfMass[0];
        group.y[lane] = (float) node.centreOfMass[1];
        group.size[lane] = (float) node.cumulativeSize;
        // Point indices stay below 2^31 (a layout's edges are counted in 32 bits), so ~index is
        // negative; a leaf without a point adds nothing (its size is 0).
        group.link[lane] = ! node.isLeaf() ? (node.firstChild + numChildren - 1) / numChildren
                         : node.index == noIndex ? std::numeric_limits<std::int32_t>::min()
                                                 : ~(std::int32_t) node.index;
    }
}

void SPTree::addToCentreOfMass (Node& node, const double* position) noexcept
{
    // The sum until the build ends, divided once then: a division on every level of every
    // insertion was a tenth of the build.
    ++node.cumulativeSize;
    for (size_t d = 0; d < dimension; ++d)
        node.centreOfMass[d] += position[d];
}

int SPTree::childSlot (const Node& node, const double* position) noexcept
{
    // A point on a dividing line goes to the lower-numbered child, the one on the + side.
    int child = 0;
    for (int d = 0; d < dimension; ++d)
        if (position[d] < node.boundary.centre[(size_t) d])
            child |= 1 << d;
    return child;
}

bool SPTree::insert (std::uint32_t pointIndex)
{
    if (nodes.empty() || ! nodes.front().boundary.containsPoint (point (pointIndex)))
        return false;

    insertBelow (nodes, 0, pointIndex);
    return true;
}

void SPTree::insertBelow (std::vector<Node>& storage, std::size_t start, std::uint32_t pointIndex) const
{
    const auto* position = point (pointIndex);

    for (auto current = start;;)
    {
        addToCentreOfMass (storage[current], position);

        if (storage[current].isLeaf())
        {
            const auto stored = storage[current].index;
            if (stored == noIndex)
            {
                storage[current].index = pointIndex;
                return;
            }

            // Duplicates are counted on their way down but never stored.
            if (std::equal (position, position + dimension, point (stored)) || storage[current].depth >= maxDepth)
                return;

            subdivide (storage, current);
        }

        current = (size_t) (storage[current].firstChild + childSlot (storage[current], position));
    }
}

SPTree::Node SPTree::makeChild (const Node& parent, int slot) noexcept
{
    Node child;
    child.depth = parent.depth + 1;
    child.boundary = childCell (parent.boundary, slot);
    return child;
}

void SPTree::subdivide (std::vector<Node>& storage, std::size_t nodeIndex) const
{
    const auto firstChild = static_cast<std::int32_t> (storage.size());
    const auto parent = storage[nodeIndex];

    for (int i = 0; i < numChildren; ++i)
        storage.push_back (makeChild (parent, i));

    auto& node = storage[nodeIndex];
    node.firstChild = firstChild;
    node.index = noIndex;

    auto& child = storage[(size_t) (firstChild + childSlot (node, point (parent.index)))];
    addToCentreOfMass (child, point (parent.index));
    child.index = parent.index;
}
} // namespace analysis
