#include "analysis/SPTree.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
 #include <immintrin.h>
 #define QUARN_EDGE_FORCES_AVX 1
#else
 #define QUARN_EDGE_FORCES_AVX 0
#endif

// The forces the gradient asks of a built tree, and the walk that hands out its points in
// tree order; the building is in SPTree.cpp.
namespace analysis
{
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
