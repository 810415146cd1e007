#include "analysis/VpTree.h"

#include "platform/StandardRandom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

// Most of a search is spent measuring distances. Where the processor has wider vectors the
// measuring runs on them; every distance keeps one order of additions on either width (coordinate
// d adds into lane d % 4, no lane into another, no fused multiply-add), so both widths give the
// same distances, and so the same neighbours. Not under ThreadSanitizer: the loader runs the
// choosing function before the sanitizer has started.
#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define QUARN_NEIGHBOURS_UNDER_THREAD_SANITIZER 1
 #endif
#endif
#if defined(__SANITIZE_THREAD__)
 #define QUARN_NEIGHBOURS_UNDER_THREAD_SANITIZER 1
#endif

#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(QUARN_NEIGHBOURS_UNDER_THREAD_SANITIZER)
 #define QUARN_NEIGHBOUR_LANES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define QUARN_NEIGHBOUR_LANES
#endif

namespace analysis
{
namespace
{
    constexpr int lanes = 4;
    constexpr int floatLanes = 8;

    /** Subtrees of at most this many items are measured item after item in one loop: this far
        down, the tree rarely rules anything out in many dimensions, and a run of rows in
        sequence costs far less than a walk over their nodes. */
    constexpr int bucketSize = 32;

    /** Lane d % 4 sums coordinate d's squared difference; the sum is (lane 0 + lane 1) +
        (lane 2 + lane 3). Rows padded with zeros to whole lanes give the same sum. */
    double squaredDistanceBetween (const double* a, const double* b, int dimension) noexcept
    {
        double sums[lanes] = { 0.0, 0.0, 0.0, 0.0 };
        int d = 0;
        for (; d + lanes <= dimension; d += lanes)
            for (int j = 0; j < lanes; ++j)
            {
                const auto diff = a[d + j] - b[d + j];
                sums[j] += diff * diff;
            }
        for (int j = 0; d < dimension; ++d, ++j)
        {
            const auto diff = a[d] - b[d];
            sums[j] += diff * diff;
        }
        return (sums[0] + sums[1]) + (sums[2] + sums[3]);
    }

#if defined(__GNUC__) || defined(__clang__)
    using Lanes = double __attribute__ ((vector_size (lanes * sizeof (double))));

    // By reference: a wide vector passed by value would take a different calling convention on
    // either width.
    inline void loadLanes (Lanes& v, const double* values) noexcept { std::memcpy (&v, values, sizeof (v)); }

    inline double sumOfLanes (const Lanes& v) noexcept { return (v[0] + v[1]) + (v[2] + v[3]); }

    using FloatLanes = float __attribute__ ((vector_size (floatLanes * sizeof (float))));

    inline void loadLanes (FloatLanes& v, const float* values) noexcept { std::memcpy (&v, values, sizeof (v)); }

    inline float sumOfLanes (const FloatLanes& v) noexcept
    {
        return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7]));
    }

    /** The squared distances of count rows (stride apart, padded with zeros to whole lanes) from
        the padded target, as squaredDistanceBetween gives them, in the precision of Value. Four
        rows at a time, so that four chains of additions overlap. Always inlined, so that each
        caller below compiles it for the vector width it is built for. */
    template <typename Vector, typename Value>
    [[gnu::always_inline]] inline void squaredDistancesOfRowsIn (const Value* rows, int stride, int count, const Value* target,
                                                                  Value* out) noexcept
    {
        constexpr auto width = sizeof (Vector) / sizeof (Value);
        const auto step = (std::size_t) stride;
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const auto* r0 = rows + (std::size_t) i * step;
            const auto* r1 = r0 + step;
            const auto* r2 = r1 + step;
            const auto* r3 = r2 + step;
            Vector s0 {}, s1 {}, s2 {}, s3 {};
            for (std::size_t d = 0; d < step; d += width)
            {
                Vector t, a0, a1, a2, a3;
                loadLanes (t, target + d);
                loadLanes (a0, r0 + d);
                loadLanes (a1, r1 + d);
                loadLanes (a2, r2 + d);
                loadLanes (a3, r3 + d);
                a0 -= t;
                a1 -= t;
                a2 -= t;
                a3 -= t;
                s0 += a0 * a0;
                s1 += a1 * a1;
                s2 += a2 * a2;
                s3 += a3 * a3;
            }
            out[i] = sumOfLanes (s0);
            out[i + 1] = sumOfLanes (s1);
            out[i + 2] = sumOfLanes (s2);
            out[i + 3] = sumOfLanes (s3);
        }
        for (; i < count; ++i)
        {
            const auto* r = rows + (std::size_t) i * step;
            Vector s {};
            for (std::size_t d = 0; d < step; d += width)
            {
                Vector a, t;
                loadLanes (a, r + d);
                loadLanes (t, target + d);
                a -= t;
                s += a * a;
            }
            out[i] = sumOfLanes (s);
        }
    }

    QUARN_NEIGHBOUR_LANES
    void squaredDistancesOfRows (const double* rows, int stride, int count, const double* target, double* out) noexcept
    {
        squaredDistancesOfRowsIn<Lanes> (rows, stride, count, target, out);
    }

    /** Squared distances in single precision, as squaredDistancesOfRows measures them. */
    QUARN_NEIGHBOUR_LANES
    void roughSquaredDistancesOfRows (const float* rows, int stride, int count, const float* target, float* out) noexcept
    {
        squaredDistancesOfRowsIn<FloatLanes> (rows, stride, count, target, out);
    }
#else
    void squaredDistancesOfRows (const double* rows, int stride, int count, const double* target, double* out) noexcept
    {
        for (int i = 0; i < count; ++i)
            out[i] = squaredDistanceBetween (rows + (std::size_t) i * (std::size_t) stride, target, stride);
    }

    void roughSquaredDistancesOfRows (const float* rows, int stride, int count, const float* target, float* out) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            float sum = 0.0f;
            for (int d = 0; d < stride; ++d)
            {
                const auto diff = rows[(std::size_t) i * (std::size_t) stride + (std::size_t) d] - target[d];
                sum += diff * diff;
            }
            out[i] = sum;
        }
    }
#endif

    void prefetchRow (const double* row, int dimension) noexcept
    {
        constexpr int perLine = 64 / (int) sizeof (double);
        for (int d = 0; d < dimension; d += perLine)
            __builtin_prefetch (row + d);
        __builtin_prefetch (row + dimension - 1);
    }

    /** Nearer first, and of equally near items the earlier in the tree: with every tie broken
        one way, the k nearest are the same items whatever order the rows are met in. */
    struct ByDistance
    {
        bool operator() (const VpTree::Neighbour& a, const VpTree::Neighbour& b) const noexcept
        {
            return a.distance < b.distance || (a.distance == b.distance && a.item < b.item);
        }
    };
    constexpr ByDistance byDistance;

    /** A squared distance this large or larger has a square root above tau (a little above
        tau squared, to cover the roundings of the square and of the root). */
    double squaredBoundFor (double tau) noexcept
    {
        // Far below the normal range the square loses its relative accuracy.
        return tau > 0x1p-500 ? tau * tau * (1.0 + 0x1p-48) : std::numeric_limits<double>::infinity();
    }

    /** Rows are first measured on a single-precision copy, and measured exactly only where
        that rough distance leaves them a chance of being a candidate. Rounding a coordinate of
        magnitude at most M to single precision moves it by at most u M (u = 2^-24, plus 2^-150
        below the normal range), each difference by twice that and its own rounding, and the
        sum of D squares by a factor of at most 1 + (D + 2) u; so a rough squared distance of at
        least boundFor (tau) proves an exact distance above tau, and such a row is passed over
        unmeasured. Coordinates too large for single-precision squares leave the rough copy out. */
    struct RoughMargins
    {
        static constexpr double unit = 0x1p-24;
        static constexpr double largestMagnitude = 0x1p50;

        double scale = 1.0, offset = 0.0, underflow = 0.0, exactRounding = 0.0;

        RoughMargins (int dimension, double magnitude) noexcept
            : scale (1.0 + (dimension + 8) * unit),
              offset (std::sqrt ((double) dimension) * (2.0 * unit * magnitude + 0x1p-148) * (1.0 + 0x1p-20)),
              underflow (dimension * 0x1p-148),
              // The exact distance lies within (D + 2) 2^-53 of its value: a row ruled out must
              // lie beyond tau by more than that.
              exactRounding ((dimension + 8) * 0x1p-50)
        {
        }

        double boundFor (double tau) const noexcept
        {
            // Far below the normal range the exact sums themselves lose their relative accuracy.
            if (! (tau > 0x1p-400))
                return std::numeric_limits<double>::infinity();
            const auto reach = scale * (tau * (1.0 + exactRounding) + offset);
            return reach * reach * (1.0 + 0x1p-40) + underflow;
        }
    };

    double largestMagnitudeOf (const double* values, std::size_t count) noexcept
    {
        double largest = 0.0;
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto magnitude = std::abs (values[i]);
            if (! (magnitude <= largest)) // NaN too
                largest = std::isnan (magnitude) ? std::numeric_limits<double>::infinity() : magnitude;
        }
        return largest;
    }
}

/** One search's state: the candidates form a max-heap on the distance, the farthest on top. */
struct VpTree::Search
{
    const double* target = nullptr; // padded to the stride
    const float* roughTarget = nullptr; // padded to the rough stride, or null to measure every row exactly
    RoughMargins margins { 0, 0.0 };
    int k = 0;
    std::vector<Neighbour>* neighbours = nullptr;
    double tau = std::numeric_limits<double>::max(); // the farthest candidate's distance once there are k
    int tauItem = -1;                                // and its item
    double squaredTau = std::numeric_limits<double>::infinity();
    double roughBound = std::numeric_limits<double>::infinity();

    void offer (int index, int item, double distance)
    {
        if (! (distance < tau || (distance == tau && item < tauItem)))
            return;

        auto& heap = *neighbours;
        const Neighbour found { index, item, distance };
        if ((int) heap.size() < k)
        {
            heap.push_back (found);
            std::push_heap (heap.begin(), heap.end(), byDistance);
        }
        else
            replaceFarthest (found);

        if ((int) heap.size() == k)
        {
            tau = heap.front().distance;
            tauItem = heap.front().item;
            squaredTau = squaredBoundFor (tau);
            roughBound = margins.boundFor (tau);
        }
    }

    /** Drops the farthest candidate for a nearer one: one pass down the heap. */
    void replaceFarthest (const Neighbour& found) noexcept
    {
        auto& heap = *neighbours;
        const auto size = heap.size();
        std::size_t hole = 0;
        for (;;)
        {
            auto child = 2 * hole + 1;
            if (child >= size)
                break;
            if (child + 1 < size && byDistance (heap[child], heap[child + 1]))
                ++child;
            if (! byDistance (found, heap[child]))
                break;
            heap[hole] = heap[child];
            hole = child;
        }
        heap[hole] = found;
    }
};

DataPoint::DataPoint (int dimension, int rowIndex, const double* values)
    : index (rowIndex), coordinates (values, values + std::max (dimension, 0))
{
}

double euclideanDistance (const DataPoint& a, const DataPoint& b) noexcept
{
    return std::sqrt (squaredDistanceBetween (a.getCoordinates(), b.getCoordinates(), a.getDimension()));
}

void VpTree::create (const std::vector<DataPoint>& items)
{
    const auto D = items.empty() ? 0 : items.front().getDimension();
    std::vector<double> rows ((size_t) D * items.size());
    for (size_t i = 0; i < items.size(); ++i)
        std::copy_n (items[i].getCoordinates(), D, rows.begin() + (std::ptrdiff_t) (i * (size_t) D));

    create (rows.data(), (int) items.size(), D);
    for (auto& row : rowIndex)
        row = items[(size_t) row].getIndex();
}

void VpTree::create (const double* rows, int N, int D)
{
    dimension = std::max (D, 0);
    stride = (dimension + lanes - 1) / lanes * lanes;
    // Each distance is within (D + 2) u of its exact value (u = 2^-53); four times that covers
    // the three distances of a test and their sum.
    roundingSlack = (dimension + 2) * 0x1p-51;
    N = std::max (N, 0);
    nodes.clear();
    nodes.reserve ((size_t) N);

    std::vector<int> order ((size_t) N);
    std::iota (order.begin(), order.end(), 0);
    std::vector<std::pair<double, int>> scratch;
    scratch.reserve ((size_t) N);

    root = build (0, N, order, rows, scratch);

    // Items are stored in tree order: a search walks them roughly in sequence.
    rowIndex = order;
    coords.assign ((size_t) N * (size_t) stride, 0.0);
    for (size_t item = 0; item < order.size(); ++item)
        std::copy_n (rows + (size_t) order[item] * (size_t) dimension, dimension,
                     coords.begin() + (std::ptrdiff_t) (item * (size_t) stride));

    largestMagnitude = largestMagnitudeOf (coords.data(), coords.size());
    roughStride = (dimension + floatLanes - 1) / floatLanes * floatLanes;
    roughCoords.clear();
    if (largestMagnitude <= RoughMargins::largestMagnitude)
    {
        roughCoords.assign ((size_t) N * (size_t) roughStride, 0.0f);
        for (size_t item = 0; item < order.size(); ++item)
            for (size_t d = 0; d < (size_t) dimension; ++d)
                roughCoords[item * (size_t) roughStride + d] = (float) coords[item * (size_t) stride + d];
    }
}

int VpTree::build (int lower, int upper, std::vector<int>& order, const double* rows,
                   std::vector<std::pair<double, int>>& scratch)
{
    if (upper == lower)
        return -1;

    const auto nodeIndex = (int) nodes.size();
    nodes.push_back ({ 0.0, lower, upper });

    if (upper - lower > 1)
    {
        const auto r = platform::StandardRandom::next();
        const auto vantage = lower + (int) ((double) r / (double) platform::StandardRandom::maxValue * (upper - lower - 1));
        std::swap (order[(size_t) lower], order[(size_t) vantage]);

        const auto median = (lower + upper) / 2;
        const auto* vantageRow = rows + (size_t) order[(size_t) lower] * (size_t) dimension;

        scratch.clear();
        for (auto i = lower + 1; i < upper; ++i)
        {
            const auto row = order[(size_t) i];
            scratch.emplace_back (std::sqrt (squaredDistanceBetween (vantageRow, rows + (size_t) row * (size_t) dimension, dimension)), row);
        }

        const auto nth = scratch.begin() + (median - lower - 1);
        std::nth_element (scratch.begin(), nth, scratch.end(),
                          [] (const auto& a, const auto& b) { return a.first < b.first; });
        nodes[(size_t) nodeIndex].threshold = nth->first;
        for (size_t i = 0; i < scratch.size(); ++i)
            order[(size_t) lower + 1 + i] = scratch[i].second;

        const auto left = build (lower + 1, median, order, rows, scratch);
        const auto right = build (median, upper, order, rows, scratch);
        nodes[(size_t) nodeIndex].left = left;
        nodes[(size_t) nodeIndex].right = right;
    }

    return nodeIndex;
}

void VpTree::search (const DataPoint& target, int k, std::vector<DataPoint>& results, std::vector<double>& distances) const
{
    results.clear();
    distances.clear();

    std::vector<Neighbour> neighbours;
    search (target.getCoordinates(), k, neighbours);

    for (const auto& neighbour : neighbours)
    {
        results.emplace_back (dimension, neighbour.index, itemCoordinates (neighbour.item));
        distances.push_back (neighbour.distance);
    }
}

void VpTree::search (const double* target, int k, std::vector<Neighbour>& neighbours) const
{
    search (&target, 1, k, &neighbours);
}

void VpTree::search (const double* const* targets, int count, int k, std::vector<Neighbour>* neighbours) const
{
    for (int t = 0; t < count; ++t)
        neighbours[t].clear();
    if (k <= 0 || root < 0)
        return;

    // The rows are padded with zeros to whole lanes, and so must the targets be.
    std::vector<double> padded ((size_t) std::min (count, maxTargetsAtOnce) * (size_t) stride);
    std::vector<float> rough (roughCoords.empty() ? 0 : (size_t) std::min (count, maxTargetsAtOnce) * (size_t) roughStride);
    Search searches[maxTargetsAtOnce];
    int all[maxTargetsAtOnce];

    for (int first = 0; first < count; first += maxTargetsAtOnce)
    {
        const auto batch = std::min (count - first, maxTargetsAtOnce);
        for (int t = 0; t < batch; ++t)
        {
            const auto* target = targets[first + t];
            auto* paddedTarget = padded.data() + (size_t) t * (size_t) stride;
            std::copy_n (target, dimension, paddedTarget);
            std::fill (paddedTarget + dimension, paddedTarget + stride, 0.0);

            const auto magnitude = std::max (largestMagnitude, largestMagnitudeOf (target, (size_t) dimension));
            float* roughTarget = nullptr;
            if (! roughCoords.empty() && magnitude <= RoughMargins::largestMagnitude)
            {
                roughTarget = rough.data() + (size_t) t * (size_t) roughStride;
                for (int d = 0; d < roughStride; ++d)
                    roughTarget[d] = d < dimension ? (float) target[d] : 0.0f;
            }

            searches[t] = {};
            searches[t].target = paddedTarget;
            searches[t].roughTarget = roughTarget;
            searches[t].margins = RoughMargins (dimension, magnitude);
            searches[t].k = k;
            searches[t].neighbours = neighbours + first + t;
            all[t] = t;
        }

        visit (root, searches, all, batch);

        for (int t = 0; t < batch; ++t)
            std::sort_heap (neighbours[first + t].begin(), neighbours[first + t].end(), byDistance);
    }
}

void VpTree::visit (int nodeIndex, Search* searches, const int* active, int count) const
{
    if (nodeIndex < 0 || count == 0)
        return;

    const auto& node = nodes[(size_t) nodeIndex];

    // A subtree's items lie in sequence from its vantage point on; after the first target's
    // pass they are in the cache for the others'.
    if (node.end - node.item <= bucketSize)
    {
        const auto items = node.end - node.item;
        for (int a = 0; a < count; ++a)
        {
            auto& search = searches[active[a]];
            if (search.roughTarget != nullptr)
            {
                float rough[bucketSize];
                roughSquaredDistancesOfRows (roughCoordinates (node.item), roughStride, items, search.roughTarget, rough);
                for (int i = 0; i < items; ++i)
                    if ((double) rough[i] < search.roughBound)
                    {
                        const auto item = node.item + i;
                        double squared;
                        squaredDistancesOfRows (itemCoordinates (item), stride, 1, search.target, &squared);
                        if (squared < search.squaredTau)
                            search.offer (rowIndex[(size_t) item], item, std::sqrt (squared));
                    }
            }
            else
            {
                double squared[bucketSize];
                squaredDistancesOfRows (itemCoordinates (node.item), stride, items, search.target, squared);
                for (int i = 0; i < items; ++i)
                    if (squared[i] < search.squaredTau)
                        search.offer (rowIndex[(size_t) (node.item + i)], node.item + i, std::sqrt (squared[i]));
            }
        }
        return;
    }

    // Either child may be visited next, and over many long vectors their coordinates are rarely
    // in the cache: both are asked for while this node's distances are taken.
    for (const auto child : { node.left, node.right })
        if (child >= 0)
            prefetchRow (itemCoordinates (nodes[(size_t) child].item), dimension);

    double distances[maxTargetsAtOnce];
    for (int a = 0; a < count; ++a)
    {
        auto& search = searches[active[a]];
        double squared;
        squaredDistancesOfRows (itemCoordinates (node.item), stride, 1, search.target, &squared);
        distances[a] = std::sqrt (squared);
        search.offer (rowIndex[(size_t) node.item], node.item, distances[a]);
    }

    // The targets walk together, so that each row they share is read once: both sides in the
    // order most of them would take alone (the side they lie on first), the second side's test
    // reading tau after the first visit, which may have shrunk it. The order changes only how
    // soon a target's candidates close in; ties being broken one way, not what it finds.
    int onLeft = 0;
    for (int a = 0; a < count; ++a)
        onLeft += distances[a] < node.threshold ? 1 : 0;
    const auto leftFirst = 2 * onLeft >= count;

    // A side is passed over only when the triangle inequality rules it out by more than the
    // distances' rounding: a row exactly as far as the farthest candidate may still displace it
    // (ties are broken by tree position), and lying in line with the vantage point (as copies
    // and lattice points do) it would otherwise be ruled out or not by the last bit.
    int subset[maxTargetsAtOnce] {};
    const auto threshold = node.threshold;
    const auto visitSide = [&] (bool left) {
        int chosen = 0;
        for (int a = 0; a < count; ++a)
        {
            const auto tau = searches[active[a]].tau;
            const auto slack = roundingSlack * (distances[a] + std::min (tau, distances[a] + threshold) + threshold);
            if (left ? distances[a] - tau <= threshold + slack : distances[a] + tau + slack >= threshold)
                subset[chosen++] = active[a];
        }
        visit (left ? node.left : node.right, searches, subset, chosen);
    };
    visitSide (leftFirst);
    visitSide (! leftFirst);
}
} // namespace analysis
