#include "analysis/VpTree.h"

#include "platform/StandardRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace analysis
{
namespace
{
    /** Four partial sums let the processor overlap the additions; neighbour search spends
        most of its time here. */
    double distanceBetween (const double* a, const double* b, int dimension) noexcept
    {
        double sums[4] = { 0.0, 0.0, 0.0, 0.0 };
        int d = 0;
        for (; d + 4 <= dimension; d += 4)
            for (int j = 0; j < 4; ++j)
            {
                const auto diff = a[d + j] - b[d + j];
                sums[j] += diff * diff;
            }
        for (; d < dimension; ++d)
        {
            const auto diff = a[d] - b[d];
            sums[0] += diff * diff;
        }
        return std::sqrt ((sums[0] + sums[1]) + (sums[2] + sums[3]));
    }

    void prefetchRow (const double* row, int dimension) noexcept
    {
        constexpr int perLine = 64 / (int) sizeof (double);
        for (int d = 0; d < dimension; d += perLine)
            __builtin_prefetch (row + d);
        __builtin_prefetch (row + dimension - 1);
    }

    bool byDistance (const VpTree::Neighbour& a, const VpTree::Neighbour& b) noexcept
    {
        return a.distance < b.distance;
    }
}

DataPoint::DataPoint (int dimension, int rowIndex, const double* values)
    : index (rowIndex), coordinates (values, values + std::max (dimension, 0))
{
}

double euclideanDistance (const DataPoint& a, const DataPoint& b) noexcept
{
    return distanceBetween (a.getCoordinates(), b.getCoordinates(), a.getDimension());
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
    coords.resize ((size_t) N * (size_t) dimension);
    for (size_t item = 0; item < order.size(); ++item)
        std::copy_n (rows + (size_t) order[item] * (size_t) dimension, dimension,
                     coords.begin() + (std::ptrdiff_t) (item * (size_t) dimension));
}

int VpTree::build (int lower, int upper, std::vector<int>& order, const double* rows,
                   std::vector<std::pair<double, int>>& scratch)
{
    if (upper == lower)
        return -1;

    const auto nodeIndex = (int) nodes.size();
    nodes.push_back ({ lower });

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
            scratch.emplace_back (distanceBetween (vantageRow, rows + (size_t) row * (size_t) dimension, dimension), row);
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

double VpTree::distanceTo (int item, const double* target) const noexcept
{
    return distanceBetween (itemCoordinates (item), target, dimension);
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
    neighbours.clear();
    if (k <= 0 || root < 0)
        return;

    // The candidates form a max-heap on the distance, the farthest on top.
    auto tau = std::numeric_limits<double>::max();
    visit (root, target, k, neighbours, tau);
    std::sort_heap (neighbours.begin(), neighbours.end(), byDistance);
}

void VpTree::visit (int nodeIndex, const double* target, int k, std::vector<Neighbour>& heap, double& tau) const
{
    if (nodeIndex < 0)
        return;

    const auto& node = nodes[(size_t) nodeIndex];

    // Either child may be visited next, and over many long vectors their coordinates are rarely
    // in the cache: both are asked for while this node's distance is taken.
    for (const auto child : { node.left, node.right })
        if (child >= 0)
            prefetchRow (itemCoordinates (nodes[(size_t) child].item), dimension);

    const auto dist = distanceTo (node.item, target);

    if (dist < tau)
    {
        if ((int) heap.size() == k)
        {
            std::pop_heap (heap.begin(), heap.end(), byDistance);
            heap.pop_back();
        }
        heap.push_back ({ rowIndex[(size_t) node.item], node.item, dist });
        std::push_heap (heap.begin(), heap.end(), byDistance);
        if ((int) heap.size() == k)
            tau = heap.front().distance;
    }

    if (node.left < 0 && node.right < 0)
        return;

    // The second test reads tau after the first visit, which may have shrunk it.
    if (dist < node.threshold)
    {
        if (dist - tau <= node.threshold)
            visit (node.left, target, k, heap, tau);
        if (dist + tau >= node.threshold)
            visit (node.right, target, k, heap, tau);
    }
    else
    {
        if (dist + tau >= node.threshold)
            visit (node.right, target, k, heap, tau);
        if (dist - tau <= node.threshold)
            visit (node.left, target, k, heap, tau);
    }
}
} // namespace analysis
