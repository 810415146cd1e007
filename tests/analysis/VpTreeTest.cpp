#include <gtest/gtest.h>

#include "analysis/VpTree.h"
#include "platform/StandardRandom.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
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

namespace
{
/** Rows whose nearest neighbours are hard to tell apart: many at equal distances, copies of
    one another, or near the ends of the double and single-precision ranges. */
std::vector<double> awkwardRows (int N, int D, int kind)
{
    std::mt19937 generator ((unsigned) (N * 31 + D * 7 + kind));
    std::uniform_int_distribution<int> small (-2, 2);
    std::normal_distribution<double> normal;
    std::vector<double> rows ((std::size_t) N * (std::size_t) D);
    for (int n = 0; n < N; ++n)
        for (int d = 0; d < D; ++d)
        {
            auto& value = rows[(std::size_t) (n * D + d)];
            switch (kind)
            {
                case 0: value = small (generator); break;                             // a lattice: many ties
                case 1: value = n % 7 == 0 || n < 3 ? rows[(std::size_t) d] : normal (generator); break; // copies of row 0
                case 2: value = 1.0e12 * normal (generator); break;                   // large, still single-precision
                case 3: value = 1.0e100 * normal (generator); break;                  // too large for single precision
                case 4: value = 1.0e-30 * normal (generator); break;                  // squares below single precision's range
                default: value = (double) (n / 5); break;                             // five copies of each row
            }
        }
    return rows;
}

/** Checks one search's result against every distance: the k smallest, nearest first, each of a
    different row and at the distance it gives. */
void expectNearest (const std::vector<VpTree::Neighbour>& found, const std::vector<double>& rows, int N, int D,
                    const double* target, int k, const char* what)
{
    auto distances = bruteForceDistances (rows, N, D, target);
    auto sorted = distances;
    std::sort (sorted.begin(), sorted.end());

    ASSERT_EQ ((int) found.size(), std::min (k, N)) << what;
    std::vector<bool> seen ((std::size_t) N, false);
    for (size_t m = 0; m < found.size(); ++m)
    {
        const auto index = found[m].index;
        ASSERT_TRUE (index >= 0 && index < N) << what;
        EXPECT_FALSE (seen[(size_t) index]) << what << ": row " << index << " found twice";
        seen[(size_t) index] = true;
        EXPECT_DOUBLE_EQ (found[m].distance, distances[(size_t) index]) << what << " rank " << m;
        EXPECT_DOUBLE_EQ (found[m].distance, sorted[m]) << what << " rank " << m;
        if (m > 0)
        {
            EXPECT_LE (found[m - 1].distance, found[m].distance) << what << " rank " << m;
        }
    }
}
}

TEST (VpTree, NeighboursAmongTiesCopiesAndExtremeMagnitudes)
{
    // Dimensions on either side of the vector widths; trees smaller and larger than the
    // subtrees measured in one loop; k beyond the item count.
    const struct { int N, D, k, kind; } cases[] = {
        { 300, 3, 20, 0 }, { 200, 41, 76, 0 }, { 33, 5, 40, 0 },  { 250, 7, 30, 1 },  { 250, 41, 76, 1 },
        { 300, 9, 16, 2 }, { 300, 47, 25, 3 }, { 300, 13, 25, 4 }, { 200, 1, 12, 5 }, { 120, 6, 200, 5 },
        { 31, 41, 10, 1 }, { 1, 8, 3, 0 },
    };
    for (const auto& c : cases)
    {
        const auto rows = awkwardRows (c.N, c.D, c.kind);
        platform::StandardRandom::seed (825);
        VpTree tree;
        tree.create (rows.data(), c.N, c.D);

        std::vector<VpTree::Neighbour> found;
        for (int n = 0; n < c.N; n += 7)
        {
            const auto what = "N " + std::to_string (c.N) + " D " + std::to_string (c.D) + " kind " + std::to_string (c.kind) + " row " + std::to_string (n);
            tree.search (rows.data() + (std::size_t) (n * c.D), c.k, found);
            expectNearest (found, rows, c.N, c.D, rows.data() + (std::size_t) (n * c.D), c.k, what.c_str());
        }

        // A target that is none of the rows, and one far outside them.
        for (const auto scale : { 0.5, 1.0e3 })
        {
            std::vector<double> target ((std::size_t) c.D);
            for (int d = 0; d < c.D; ++d)
                target[(size_t) d] = scale * rows[(size_t) d] + 0.25 * (d % 3);
            tree.search (target.data(), c.k, found);
            expectNearest (found, rows, c.N, c.D, target.data(), c.k, "outside target");
        }
    }
}

TEST (VpTree, TargetsSearchedTogetherFindWhatEachFindsAlone)
{
    // Copies and lattice points tie: which of equally near rows a search keeps must not depend
    // on the targets it shares its walk with, or a layout would depend on its thread count.
    for (const auto kind : { 0, 1, 5, 4 })
    {
        const int N = 700, D = kind == 5 ? 2 : 41, k = 30;
        const auto rows = awkwardRows (N, D, kind);
        platform::StandardRandom::seed (825);
        VpTree tree;
        tree.create (rows.data(), N, D);

        std::vector<std::vector<VpTree::Neighbour>> alone ((std::size_t) N);
        std::vector<const double*> targets;
        for (int n = 0; n < N; ++n)
        {
            // In tree order, as a layout asks, and scattered, as no batch is meant to be.
            const auto row = n % 2 == 0 ? tree.getRowsInTreeOrder()[(size_t) n] : (n * 97) % N;
            targets.push_back (rows.data() + (std::size_t) (row * D));
            tree.search (targets.back(), k, alone[(size_t) n]);
        }

        for (const auto batch : { 2, 5, VpTree::maxTargetsAtOnce, 3 * VpTree::maxTargetsAtOnce + 1 })
            for (int first = 0; first < N; first += batch)
            {
                const auto count = std::min (batch, N - first);
                std::vector<std::vector<VpTree::Neighbour>> together ((std::size_t) count, std::vector<VpTree::Neighbour> (3));
                tree.search (targets.data() + first, count, k, together.data());
                for (int t = 0; t < count; ++t)
                {
                    const auto& expected = alone[(size_t) (first + t)];
                    const auto& got = together[(size_t) t];
                    ASSERT_EQ (got.size(), expected.size());
                    for (size_t m = 0; m < got.size(); ++m)
                    {
                        EXPECT_EQ (got[m].index, expected[m].index) << "kind " << kind << " batch " << batch << " target " << first + t << " rank " << m;
                        EXPECT_EQ (got[m].distance, expected[m].distance);
                    }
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
