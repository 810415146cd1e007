#include <gtest/gtest.h>

#include "analysis/VpTree.h"
#include "platform/StandardRandom.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using analysis::DataPoint;
using analysis::VpTree;

namespace
{
std::vector<double> randomRows (int N, int D, unsigned seed)
{
    std::mt19937 generator (seed);
    std::normal_distribution<double> normal;
    std::vector<double> rows ((std::size_t) N * (std::size_t) D);
    for (auto& value : rows)
        value = normal (generator);
    return rows;
}

std::vector<double> bruteForceDistances (const std::vector<double>& rows, int N, int D, const double* target)
{
    std::vector<double> distances;
    for (int n = 0; n < N; ++n)
    {
        double sum = 0.0;
        for (int d = 0; d < D; ++d)
            sum += std::pow (rows[(std::size_t) (n * D + d)] - target[d], 2.0);
        distances.push_back (std::sqrt (sum));
    }
    return distances;
}
}

TEST (VpTree, NeighboursEqualBruteForce)
{
    const struct { int N, D, k; } cases[] = { { 500, 41, 76 }, { 300, 2, 10 }, { 64, 5, 1 }, { 40, 3, 40 } };
    for (const auto& c : cases)
    {
        const auto rows = randomRows (c.N, c.D, (unsigned) c.N);
        platform::StandardRandom::seed (825);
        VpTree tree;
        tree.create (rows.data(), c.N, c.D);

        std::vector<VpTree::Neighbour> found;
        for (int n = 0; n < c.N; n += 3)
        {
            const auto* target = rows.data() + (std::size_t) (n * c.D);
            tree.search (target, c.k, found);
            auto expected = bruteForceDistances (rows, c.N, c.D, target);
            std::vector<int> order ((std::size_t) c.N);
            for (int i = 0; i < c.N; ++i)
                order[(std::size_t) i] = i;
            std::sort (order.begin(), order.end(), [&] (int a, int b) { return expected[(size_t) a] < expected[(size_t) b]; });

            ASSERT_EQ ((int) found.size(), c.k);
            for (int m = 0; m < c.k; ++m)
            {
                // Random real data has no ties: the same rows in the same order.
                EXPECT_EQ (found[(size_t) m].index, order[(size_t) m]) << "N " << c.N << " row " << n << " rank " << m;
                EXPECT_DOUBLE_EQ (found[(size_t) m].distance, expected[(size_t) order[(size_t) m]]);
            }
        }
    }
}

TEST (VpTree, SearchReturnsCopiesCarryingTheirRowIndex)
{
    const auto rows = randomRows (20, 4, 9);
    std::vector<DataPoint> items;
    for (int n = 0; n < 20; ++n)
        items.emplace_back (4, 100 + n, rows.data() + 4 * n);

    VpTree tree;
    tree.create (items);

    std::vector<DataPoint> results;
    std::vector<double> distances { 1.0, 2.0 };
    tree.search (items[7], 30, results, distances);

    ASSERT_EQ (results.size(), 20u); // k beyond the item count returns every item
    ASSERT_EQ (distances.size(), 20u);
    EXPECT_EQ (results.front().getIndex(), 107);
    EXPECT_EQ (distances.front(), 0.0);
    EXPECT_TRUE (std::is_sorted (distances.begin(), distances.end()));
    for (size_t i = 0; i < results.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (distances[i], analysis::euclideanDistance (results[i], items[7]));
        EXPECT_DOUBLE_EQ (results[i][0], items[(size_t) results[i].getIndex() - 100][0]);
    }
}

TEST (VpTree, SmallAndDegenerateTrees)
{
    VpTree tree;
    std::vector<VpTree::Neighbour> found;
    const double origin[] = { 0.0, 0.0 };

    tree.create (origin, 0, 2);
    tree.search (origin, 3, found);
    EXPECT_TRUE (found.empty());

    const double single[] = { 3.0, 4.0 };
    tree.create (single, 1, 2);
    tree.search (origin, 3, found);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].index, 0);
    EXPECT_DOUBLE_EQ (found[0].distance, 5.0);

    tree.search (origin, 0, found);
    EXPECT_TRUE (found.empty());

    // Identical items all lie at distance 0, in an order left open.
    const std::vector<double> same (2 * 10, 1.5);
    tree.create (same.data(), 10, 2);
    tree.search (same.data(), 4, found);
    ASSERT_EQ (found.size(), 4u);
    for (const auto& neighbour : found)
        EXPECT_EQ (neighbour.distance, 0.0);
}
