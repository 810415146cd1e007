#include "analysis/SPTree.h"

#include "analysis/WorkerPool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
 #include <immintrin.h>
 #define QUARN_EDGE_FORCES_AVX 1
#else
 #define QUARN_EDGE_FORCES_AVX 0
#endif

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

namespace
{
    /** Each edge's force is formed in floats, like the positions and similarities it comes
        from, and summed in doubles: the division set the pace in doubles, and four float
        divisions take the time of two double ones. A row's edges are summed in four lanes, edge
        k into lane k % 4, and the lanes added pairwise at the end, so that no sum waits on the
        one before at every edge. The SSE2 path and this one perform the same operations in the
        same order and agree to the bit. */
    struct EdgeLanes
    {
        double x[4] {}, y[4] {};

        void add (int lane, const float* positions, const float* pn, std::uint32_t column, float value) noexcept
        {
            const auto dx = pn[0] - positions[std::size_t (column) * 2], dy = pn[1] - positions[std::size_t (column) * 2 + 1];
            const auto q = value / (1.0f + dx * dx + dy * dy);
            x[lane] += (double) (q * dx);
            y[lane] += (double) (q * dy);
        }
    };

   #if defined(__SSE2__)
    inline __m128 twoPointsAt (const float* positions, std::uint32_t i, std::uint32_t j) noexcept
    {
        const auto first = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (positions + std::size_t (i) * 2));
        const auto second = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (positions + std::size_t (j) * 2));
        return _mm_castsi128_ps (_mm_unpacklo_epi64 (first, second));
    }
   #endif

   #if defined(__SSE2__)
    /** One round of four edges from k into the four lanes; the sums in two pairs of lanes. */
    template <typename Column>
    inline void addFourEdges (const float* positions, const Column* columns, const float* values, std::uint32_t k,
                              __m128 px, __m128 py, __m128d& x01, __m128d& x23, __m128d& y01, __m128d& y23) noexcept
    {
        const auto one = _mm_set1_ps (1.0f);
        const auto first = twoPointsAt (positions, columns[k], columns[k + 1]);
        const auto second = twoPointsAt (positions, columns[k + 2], columns[k + 3]);
        const auto dx = _mm_sub_ps (px, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
        const auto dy = _mm_sub_ps (py, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
        const auto denominators = _mm_add_ps (_mm_add_ps (one, _mm_mul_ps (dx, dx)), _mm_mul_ps (dy, dy));
        const auto q = _mm_div_ps (_mm_loadu_ps (values + k), denominators);
        const auto fx = _mm_mul_ps (q, dx), fy = _mm_mul_ps (q, dy);
        x01 = _mm_add_pd (x01, _mm_cvtps_pd (fx));
        x23 = _mm_add_pd (x23, _mm_cvtps_pd (_mm_movehl_ps (fx, fx)));
        y01 = _mm_add_pd (y01, _mm_cvtps_pd (fy));
        y23 = _mm_add_pd (y23, _mm_cvtps_pd (_mm_movehl_ps (fy, fy)));
    }

    /** The rounds of four edges of one row from k on; k is left at the first edge after them. */
    template <typename Column>
    inline void addEdgeRounds (const float* positions, const Column* columns, const float* values, std::uint32_t& k,
                               std::uint32_t end, const float* pn, EdgeLanes& lanes) noexcept
    {
        if (k + 4 > end)
            return;
        const auto px = _mm_set1_ps (pn[0]), py = _mm_set1_ps (pn[1]);
        auto x01 = _mm_setzero_pd(), x23 = x01, y01 = x01, y23 = x01;
        for (; k + 4 <= end; k += 4)
            addFourEdges (positions, columns, values, k, px, py, x01, x23, y01, y23);
        _mm_storeu_pd (lanes.x, x01);
        _mm_storeu_pd (lanes.x + 2, x23);
        _mm_storeu_pd (lanes.y, y01);
        _mm_storeu_pd (lanes.y + 2, y23);
    }
   #endif

   #if QUARN_EDGE_FORCES_AVX
    /** Eight edges a round: the four lanes take edges k to k + 3, then k + 4 to k + 7, as
        two rounds of four would, so both paths agree to the bit. No fused multiply-adds: they
        would round differently. */
    template <typename Column>
    __attribute__ ((target ("avx"))) void addEdgeRoundsAvx (const float* positions, const Column* columns,
                                                              const float* values, std::uint32_t& k, std::uint32_t end,
                                                              const float* pn, EdgeLanes& lanes) noexcept
    {
        if (k + 4 > end)
            return;
        const auto px = _mm256_set1_ps (pn[0]), py = _mm256_set1_ps (pn[1]), one = _mm256_set1_ps (1.0f);
        auto x = _mm256_setzero_pd(), y = x;
        for (; k + 8 <= end; k += 8)
        {
            const auto at = [&] (std::uint32_t a, std::uint32_t b) { return twoPointsAt (positions, columns[k + a], columns[k + b]); };
            // Lanes 0-3 of each half hold edges 0-3, lanes 4-7 edges 4-7, after the shuffles.
            const auto first = _mm256_insertf128_ps (_mm256_castps128_ps256 (at (0, 1)), at (4, 5), 1);
            const auto second = _mm256_insertf128_ps (_mm256_castps128_ps256 (at (2, 3)), at (6, 7), 1);
            const auto dx = _mm256_sub_ps (px, _mm256_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
            const auto dy = _mm256_sub_ps (py, _mm256_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
            const auto denominators = _mm256_add_ps (_mm256_add_ps (one, _mm256_mul_ps (dx, dx)), _mm256_mul_ps (dy, dy));
            const auto q = _mm256_div_ps (_mm256_loadu_ps (values + k), denominators);
            const auto fx = _mm256_mul_ps (q, dx), fy = _mm256_mul_ps (q, dy);
            x = _mm256_add_pd (_mm256_add_pd (x, _mm256_cvtps_pd (_mm256_castps256_ps128 (fx))), _mm256_cvtps_pd (_mm256_extractf128_ps (fx, 1)));
            y = _mm256_add_pd (_mm256_add_pd (y, _mm256_cvtps_pd (_mm256_castps256_ps128 (fy))), _mm256_cvtps_pd (_mm256_extractf128_ps (fy, 1)));
        }
        auto x01 = _mm256_castpd256_pd128 (x), x23 = _mm256_extractf128_pd (x, 1);
        auto y01 = _mm256_castpd256_pd128 (y), y23 = _mm256_extractf128_pd (y, 1);
        if (k + 4 <= end)
        {
            addFourEdges (positions, columns, values, k, _mm_set1_ps (pn[0]), _mm_set1_ps (pn[1]), x01, x23, y01, y23);
            k += 4;
        }
        _mm_storeu_pd (lanes.x, x01);
        _mm_storeu_pd (lanes.x + 2, x23);
        _mm_storeu_pd (lanes.y, y01);
        _mm_storeu_pd (lanes.y + 2, y23);
        _mm256_zeroupper();
    }

    const bool edgeForcesUseAvx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx") != 0;
    }();
   #endif
}

template <typename Column>
void SPTree::addEdgeForces (const float* positions, const std::uint32_t* rowStarts, const Column* columns, const float* values,
                            std::uint32_t rowBegin, std::uint32_t rowEnd, double* positiveForces) noexcept
{
   #if QUARN_EDGE_FORCES_AVX
    const auto useAvx = edgeForcesUseAvx;
   #endif
    for (auto n = rowBegin; n < rowEnd; ++n)
    {
        auto k = rowStarts[n];
        const auto end = rowStarts[n + 1];
        const float pn[] = { positions[std::size_t (n) * dimension], positions[std::size_t (n) * dimension + 1] };
        EdgeLanes lanes;

       #if QUARN_EDGE_FORCES_AVX
        if (useAvx)
            addEdgeRoundsAvx (positions, columns, values, k, end, pn, lanes);
        else
       #endif
       #if defined(__SSE2__)
            addEdgeRounds (positions, columns, values, k, end, pn, lanes);
       #endif
        for (; k < end; ++k)
            lanes.add ((int) ((k - rowStarts[n]) % 4), positions, pn, columns[k], values[k]);

        positiveForces[n * dimension] += (lanes.x[0] + lanes.x[1]) + (lanes.x[2] + lanes.x[3]);
        positiveForces[n * dimension + 1] += (lanes.y[0] + lanes.y[1]) + (lanes.y[2] + lanes.y[3]);
    }
}

void SPTree::computeEdgeForces (const float* positions, const std::uint32_t* rowStarts, const std::uint32_t* columns,
                                const float* values, std::uint32_t rowBegin, std::uint32_t rowEnd,
                                double* positiveForces) noexcept
{
    addEdgeForces (positions, rowStarts, columns, values, rowBegin, rowEnd, positiveForces);
}

void SPTree::computeEdgeForces (const float* positions, const std::uint32_t* rowStarts, const std::uint16_t* columns,
                                const float* values, std::uint32_t rowBegin, std::uint32_t rowEnd,
                                double* positiveForces) noexcept
{
    addEdgeForces (positions, rowStarts, columns, values, rowBegin, rowEnd, positiveForces);
}

void SPTree::computeNonEdgeForces (std::uint32_t pointIndex, double theta, double* negativeForce, double& sum) const noexcept
{
    if (walk.empty())
        return;

    // In floats, four siblings at a time: the approximation errs by far more than floats round.
    const auto px = (float) point (pointIndex)[0], py = (float) point (pointIndex)[1];
    const auto thetaSquared = (float) (theta * theta);
    const auto self = ~(std::int32_t) pointIndex;

    // Depth-first, the nearest group first; each level adds at most three pending groups, so
    // the stack is bounded by the depth limit.
    constexpr std::size_t stackSize = 3 * (maxDepth + 2) + numChildren;
    std::array<std::uint32_t, stackSize> pending;
    std::array<std::uint8_t, stackSize> pendingDepth;
    std::size_t top = 0;
    pending[top] = 0;
    pendingDepth[top++] = 0;

   #if defined(__SSE2__)
    const auto positionX = _mm_set1_ps (px), positionY = _mm_set1_ps (py), one = _mm_set1_ps (1.0f);
    const auto thetas = _mm_set1_ps (thetaSquared), zero = _mm_setzero_ps();
    const auto selves = _mm_set1_epi32 (self);
    auto totals = zero, forceX = zero, forceY = zero;
   #else
    float totals[numChildren] {}, forceX[numChildren] {}, forceY[numChildren] {};
   #endif

    while (top > 0)
    {
        --top;
        const auto& group = walk[pending[top]];
        const auto depth = pendingDepth[top];
        const auto widthSquared = widthSquaredAtDepth[depth];
        int open = 0;

       #if defined(__SSE2__)
        const auto dx = _mm_sub_ps (positionX, _mm_load_ps (group.x.data()));
        const auto dy = _mm_sub_ps (positionY, _mm_load_ps (group.y.data()));
        const auto distanceSquared = _mm_add_ps (_mm_mul_ps (dx, dx), _mm_mul_ps (dy, dy));
        const auto sizes = _mm_load_ps (group.size.data());
        const auto links = _mm_load_si128 (reinterpret_cast<const __m128i*> (group.link.data()));
        // maxWidth / sqrt (D) < theta; a coinciding centre of mass (D = 0) opens the node.
        const auto isLeaf = _mm_castsi128_ps (_mm_cmplt_epi32 (links, _mm_setzero_si128()));
        const auto farEnough = _mm_cmplt_ps (_mm_set1_ps (widthSquared), _mm_mul_ps (thetas, distanceSquared));
        const auto summarised = _mm_or_ps (isLeaf, farEnough);
        const auto notSelf = _mm_castsi128_ps (_mm_xor_si128 (_mm_cmpeq_epi32 (links, selves), _mm_set1_epi32 (-1)));
        const auto q = _mm_div_ps (one, _mm_add_ps (one, distanceSquared));
        const auto mult = _mm_and_ps (_mm_and_ps (summarised, notSelf), _mm_mul_ps (sizes, q));
        totals = _mm_add_ps (totals, mult);
        const auto multQ = _mm_mul_ps (mult, q);
        forceX = _mm_add_ps (forceX, _mm_mul_ps (multQ, dx));
        forceY = _mm_add_ps (forceY, _mm_mul_ps (multQ, dy));
        open = _mm_movemask_ps (_mm_andnot_ps (summarised, _mm_cmpgt_ps (sizes, zero)));
       #else
        for (int i = 0; i < numChildren; ++i)
        {
            const auto dx = px - group.x[(size_t) i], dy = py - group.y[(size_t) i];
            const auto distanceSquared = dx * dx + dy * dy;
            const auto link = group.link[(size_t) i];
            const auto summarised = link < 0 || widthSquared < thetaSquared * distanceSquared;
            const auto q = 1.0f / (1.0f + distanceSquared);
            const auto mult = summarised && link != self ? group.size[(size_t) i] * q : 0.0f;
            totals[i] += mult;
            forceX[i] += mult * q * dx;
            forceY[i] += mult * q * dy;
            if (! summarised && group.size[(size_t) i] > 0.0f)
                open |= 1 << i;
        }
       #endif

        for (int i = numChildren; --i >= 0;)
            if (open & (1 << i))
            {
                // Asked for now, the groups waiting on the stack arrive while the nearer ones
                // are walked: on large maps the groups outgrow the core's own cache.
                __builtin_prefetch (walk.data() + group.link[(size_t) i]);
                pending[top] = (std::uint32_t) group.link[(size_t) i];
                pendingDepth[top++] = (std::uint8_t) (depth + 1);
            }
    }

    // The lanes added in a fixed order, into the caller's doubles.
   #if defined(__SSE2__)
    alignas (16) float lanes[3][numChildren];
    _mm_store_ps (lanes[0], totals);
    _mm_store_ps (lanes[1], forceX);
    _mm_store_ps (lanes[2], forceY);
   #else
    const float* lanes[3] = { totals, forceX, forceY };
   #endif
    const auto reduce = [] (const float* v) { return ((double) v[0] + (double) v[1]) + ((double) v[2] + (double) v[3]); };
    sum += reduce (lanes[0]);
    negativeForce[0] += reduce (lanes[1]);
    negativeForce[1] += reduce (lanes[2]);
}

void SPTree::getPointsInTreeOrder (std::vector<std::uint32_t>& order, std::vector<std::uint8_t>& seen) const
{
    // The sorted build stores every point, in key order, which is depth-first leaf order.
    if (builtSorted && order.size() == inputOrder.size())
    {
        std::copy (inputOrder.begin(), inputOrder.end(), order.begin());
        return;
    }

    seen.assign (order.size(), 0);
    std::size_t filled = 0;
    if (! getNodes().empty())
        collectLeaves (0, order, seen, filled);

    // Duplicates and refused points are not stored: they follow in index order.
    for (std::uint32_t i = 0; i < order.size(); ++i)
        if (seen[i] == 0)
            order[filled++] = i;
}

void SPTree::collectLeaves (std::size_t groupIndex, std::vector<std::uint32_t>& order, std::vector<std::uint8_t>& seen,
                            std::size_t& filled) const
{
    const auto& group = walk[groupIndex];
    for (int lane = 0; lane < numChildren; ++lane)
    {
        const auto link = group.link[(std::size_t) lane];
        if (link >= 0)
            collectLeaves ((std::size_t) link, order, seen, filled);
        else if (link != std::numeric_limits<std::int32_t>::min() && (std::uint32_t) ~link < order.size())
        {
            order[filled++] = (std::uint32_t) ~link;
            seen[(std::size_t) ~link] = 1;
        }
    }
}

} // namespace analysis
