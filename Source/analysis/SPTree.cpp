#include "analysis/SPTree.h"

#include "analysis/WorkerPool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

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
    constexpr int numTopNodes = ((1 << (2 * SPTree::splitDepth)) - 1) / 3;
    constexpr int numCells = 1 << (2 * SPTree::splitDepth);
    constexpr auto outsideRoot = std::numeric_limits<std::uint16_t>::max();
    constexpr std::int64_t unlinked = -1;

    /** The position of the first node of a depth in the full top levels. */
    constexpr int levelStart (int depth) noexcept
    {
        return ((1 << (2 * depth)) - 1) / 3;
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

    std::array<double, dimension> mean {};
    std::array<double, dimension> minimum, maximum;
    minimum.fill (std::numeric_limits<double>::max());
    maximum.fill (-std::numeric_limits<double>::max());

    for (std::uint32_t i = 0; i < N; ++i)
    {
        for (size_t d = 0; d < dimension; ++d)
        {
            const auto value = point (i)[d];
            mean[d] += value;
            minimum[d] = std::min (minimum[d], value);
            maximum[d] = std::max (maximum[d], value);
        }
    }

    Node root;
    for (size_t d = 0; d < dimension; ++d)
    {
        mean[d] /= N > 0 ? N : 1;
        // The margin keeps a box of non-zero size when all points coincide.
        root.boundary.centre[d] = mean[d];
        root.boundary.halfWidth[d] = std::max (maximum[d] - mean[d], mean[d] - minimum[d]) + 1e-5;
    }

    if (pool != nullptr && N >= parallelBuildThreshold)
    {
        buildInParallel (root, N, *pool);
    }
    else
    {
        nodes.clear();
        nodes.push_back (root);
        for (std::uint32_t i = 0; i < N; ++i)
            insert (i);
    }

    // A child's half widths are exactly half its parent's, so one width serves each depth.
    auto width = std::max (nodes.front().boundary.halfWidth[0], nodes.front().boundary.halfWidth[1]);
    for (auto& widthSquared : widthSquaredAtDepth)
    {
        widthSquared = (float) (width * width);
        width *= 0.5;
    }

    // Growing only, as the nodes do.
    walk.resize (std::max (walk.size(), 1 + (nodes.size() - 1) / numChildren));
    walk.front() = {};
    walk.front().link.fill (std::numeric_limits<std::int32_t>::min());

    if (pool != nullptr && N >= parallelBuildThreshold)
        pool->forEach (nodes.size(), [this] (std::size_t begin, std::size_t end) { fillWalkNodes (begin, end); });
    else
        fillWalkNodes (0, nodes.size());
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
    for (size_t d = 0; d < dimension; ++d)
    {
        const auto half = 0.5 * parent.boundary.halfWidth[d];
        child.boundary.halfWidth[d] = half;
        child.boundary.centre[d] = (slot >> d) & 1 ? parent.boundary.centre[d] - half
                                                   : parent.boundary.centre[d] + half;
    }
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

/* The parallel build gives exactly the tree of the one-by-one insertion. The levels above
   splitDepth are laid out as a full quadtree. A first pass replays the insertion through those
   levels only, with no arithmetic: where each point comes to rest, which point each top leaf
   keeps, and which top nodes split. The points that reach a cell at splitDepth arrive there in
   index order (a point moved down by a split is always the oldest), so every cell's subtree is
   then built on its own; a top node's count and centre of mass come from the points that
   reached it, in index order. Last, the subtrees are linked in below the top levels. */
void SPTree::buildInParallel (const Node& root, std::uint32_t N, WorkerPool& pool)
{
    // Growing only: the nodes of the last build are overwritten, not constructed again.
    nodes.resize (std::max<std::size_t> (nodes.size(), numTopNodes + numCells));
    nodes[0] = root;
    for (int k = 0; k < numTopNodes; ++k)
        for (int i = 0; i < numChildren; ++i)
            nodes[(size_t) (4 * k + 1 + i)] = makeChild (nodes[(size_t) k], i);

    cellOf.resize (N);
    pool.forEach (N, [&] (std::size_t begin, std::size_t end) {
        for (auto i = begin; i < end; ++i)
        {
            const auto* position = point ((std::uint32_t) i);
            if (! nodes[0].boundary.containsPoint (position))
            {
                cellOf[i] = outsideRoot;
                continue;
            }
            int k = 0;
            for (int depth = 0; depth < splitDepth; ++depth)
                k = 4 * k + 1 + childSlot (nodes[(size_t) k], position);
            cellOf[i] = (std::uint16_t) (k - numTopNodes);
        }
    });

    reachedDepth.resize (N);
    topStored.assign (numTopNodes, noIndex);
    topSplit.assign (numTopNodes, 0);
    // The replay counts the points of each cell as they reach it: a point at a cell stays there.
    cellStarts.assign (numCells + 1, 0);
    cellOpen.assign (numCells, 0);
    for (std::uint32_t i = 0; i < N; ++i)
    {
        const auto cell = cellOf[i];
        if (cell == outsideRoot)
            continue;
        // Past the first few points every top node on the way has split: the point goes
        // straight through to its cell.
        if (cellOpen[cell])
        {
            reachedDepth[i] = (std::uint8_t) splitDepth;
            ++cellStarts[(size_t) cell + 1];
        }
        else
        {
            descendTopLevels (i);
        }
    }

    for (int c = 0; c < numCells; ++c)
        cellStarts[(size_t) c + 1] += cellStarts[(size_t) c];
    cellPoints.resize (cellStarts.back());
    cellFill.assign (cellStarts.begin(), cellStarts.end() - 1);
    for (std::uint32_t i = 0; i < N; ++i)
        if (cellOf[i] != outsideRoot && reachedDepth[i] == splitDepth)
            cellPoints[cellFill[cellOf[i]]++] = i;

    cellTrees.resize (numCells);
    orderBuildJobs (N);
    pool.forEach (
        buildJobs.size(),
        [&] (std::size_t begin, std::size_t end) {
            for (auto position = begin; position < end; ++position)
            {
                const auto job = (int) buildJobs[position];
                if (job < numTopNodes)
                    summariseTopNode (job);
                else
                    buildCell (job - numTopNodes);
            }
        },
        1);

    cellOffsets.assign (numCells, unlinked);
    std::size_t size = numTopNodes + numCells;
    linkTopNode (0, size);
    nodes.resize (size);
    pool.forEach (numCells, [&] (std::size_t begin, std::size_t end) {
        for (auto cell = begin; cell < end; ++cell)
            copyCell ((int) cell);
    });
}

void SPTree::orderBuildJobs (std::uint32_t N)
{
    // A few crowded cells hold most of the work, and every summary reads all the points: handed
    // out costliest first, one at a time, the last job to start is a small one, so no thread
    // finishes far behind the others.
    buildJobs.resize (numTopNodes + numCells);
    jobCosts.resize (numTopNodes + numCells);
    for (int cell = 0; cell < numCells; ++cell)
    {
        const auto points = (std::uint64_t) (cellStarts[(size_t) cell + 1] - cellStarts[(size_t) cell]);
        // Each point is added on its way down a subtree some log4 (points) levels deep.
        jobCosts[(size_t) (numTopNodes + cell)] = points * (2 + (std::uint64_t) std::bit_width (points) / 2);
    }
    for (int k = 0; k < numTopNodes; ++k)
    {
        int depth = 0;
        while (k >= levelStart (depth + 1))
            ++depth;
        const auto count = 1 << (2 * (splitDepth - depth));
        const auto first = (k - levelStart (depth)) * count;
        const auto points = (std::uint64_t) (cellStarts[(size_t) (first + count)] - cellStarts[(size_t) first]);
        jobCosts[(size_t) k] = N / 4 + points;
    }
    std::iota (buildJobs.begin(), buildJobs.end(), 0u);
    // Ties by job number: the same order every time, and no merge buffer to allocate.
    std::sort (buildJobs.begin(), buildJobs.end(),
               [this] (auto a, auto b) { return jobCosts[a] != jobCosts[b] ? jobCosts[a] > jobCosts[b] : a < b; });
}

int SPTree::topSlot (std::uint32_t pointIndex, int depth) const noexcept
{
    return (cellOf[pointIndex] >> (2 * (splitDepth - 1 - depth))) & 3;
}

void SPTree::descendTopLevels (std::uint32_t pointIndex)
{
    int k = 0;
    for (int depth = 0; depth < splitDepth; ++depth)
    {
        if (! topSplit[(size_t) k])
        {
            const auto stored = topStored[(size_t) k];
            if (stored == noIndex)
            {
                topStored[(size_t) k] = pointIndex;
                reachedDepth[pointIndex] = (std::uint8_t) depth;
                return;
            }
            if (std::equal (point (pointIndex), point (pointIndex) + dimension, point (stored)))
            {
                reachedDepth[pointIndex] = (std::uint8_t) depth;
                return;
            }

            // The split moves the kept point one level down, into a fresh child.
            topSplit[(size_t) k] = 1;
            topStored[(size_t) k] = noIndex;
            const auto child = 4 * k + 1 + topSlot (stored, depth);
            reachedDepth[stored] = (std::uint8_t) (depth + 1);
            if (depth + 1 < splitDepth)
            {
                topStored[(size_t) child] = stored;
            }
            else
            {
                ++cellStarts[(size_t) cellOf[stored] + 1];
                // A node at this depth receives points only once all above it have split.
                std::fill_n (cellOpen.begin() + 4 * (k - levelStart (depth)), numChildren, 1);
            }
        }
        k = 4 * k + 1 + topSlot (pointIndex, depth);
    }
    reachedDepth[pointIndex] = (std::uint8_t) splitDepth;
    ++cellStarts[(size_t) cellOf[pointIndex] + 1];
}

void SPTree::summariseTopNode (int k)
{
    // The cells below node k form one run of cell numbers.
    int depth = 0;
    while (k >= levelStart (depth + 1))
        ++depth;
    const auto count = 1 << (2 * (splitDepth - depth));
    const auto first = (k - levelStart (depth)) * count;

    auto& node = nodes[(size_t) k];
    for (std::uint32_t i = 0; i < cellOf.size(); ++i)
    {
        const int cell = cellOf[i];
        if (cell != outsideRoot && cell >= first && cell < first + count && reachedDepth[i] >= depth)
            addToCentreOfMass (node, point (i));
    }
}

void SPTree::buildCell (int cell)
{
    auto& storage = cellTrees[(size_t) cell];
    storage.clear();
    storage.push_back (nodes[(size_t) (numTopNodes + cell)]);
    for (auto p = cellStarts[(size_t) cell]; p < cellStarts[(size_t) cell + 1]; ++p)
        insertBelow (storage, 0, cellPoints[p]);
}

void SPTree::linkTopNode (int k, std::size_t& size)
{
    if (k >= numTopNodes)
    {
        // A cell: its own nodes follow those of the cells before it, children kept together.
        const auto cell = (std::size_t) (k - numTopNodes);
        cellOffsets[cell] = (std::int64_t) size - 1;
        size += cellTrees[cell].size() - 1;
        return;
    }

    if (! topSplit[(size_t) k])
    {
        nodes[(size_t) k].index = topStored[(size_t) k];
        return;
    }

    nodes[(size_t) k].firstChild = 4 * k + 1;
    for (int i = 0; i < numChildren; ++i)
        linkTopNode (4 * k + 1 + i, size);
}

void SPTree::copyCell (int cell)
{
    const auto offset = cellOffsets[(size_t) cell];
    if (offset == unlinked)
        return;

    const auto& storage = cellTrees[(size_t) cell];
    for (std::size_t j = 0; j < storage.size(); ++j)
    {
        auto& node = nodes[j == 0 ? (std::size_t) (numTopNodes + cell) : (std::size_t) offset + j];
        node = storage[j];
        if (node.firstChild >= 0)
            node.firstChild += (std::int32_t) offset;
    }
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
    inline void addFourEdges (const float* positions, const std::uint32_t* columns, const float* values, std::uint32_t k,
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
    inline void addEdgeRounds (const float* positions, const std::uint32_t* columns, const float* values, std::uint32_t& k,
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
    __attribute__ ((target ("avx"))) void addEdgeRoundsAvx (const float* positions, const std::uint32_t* columns,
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

void SPTree::computeEdgeForces (const float* positions, const std::uint32_t* rowStarts, const std::uint32_t* columns,
                                const float* values, std::uint32_t rowBegin, std::uint32_t rowEnd,
                                double* positiveForces) noexcept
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

void SPTree::computeNonEdgeForces (std::uint32_t pointIndex, double theta, double* negativeForce, double& sum) const noexcept
{
    if (nodes.empty())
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
    seen.assign (order.size(), 0);
    std::size_t filled = 0;
    // Walked in the groups of the force walk, a quarter the size of the nodes: the walk runs on
    // one thread while the others wait.
    if (! nodes.empty())
    {
        const auto rootLink = walk[0].link[0];
        if (rootLink >= 0)
            collectLeaves ((std::size_t) rootLink, order, seen, filled);
        else if (nodes.front().index < order.size())
        {
            order[filled++] = nodes.front().index;
            seen[nodes.front().index] = 1;
        }
    }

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
