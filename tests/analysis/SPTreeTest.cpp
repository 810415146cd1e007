#include <gtest/gtest.h>

#include "analysis/SPTree.h"
#include "analysis/WorkerPool.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <random>
#include <set>
#include <vector>

using analysis::SPTree;

namespace
{
std::vector<double> randomPoints (int N, unsigned seed, double spread = 10.0)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> uniform (-spread, spread);
    std::vector<double> points ((std::size_t) N * 2);
    for (auto& p : points)
        p = uniform (generator);
    return points;
}

struct SubtreeSummary
{
    std::uint32_t count = 0;
    double sum[2] = { 0.0, 0.0 };
};

/** Checks every structural invariant below a node and returns the points counted there. */
SubtreeSummary checkNode (const SPTree& tree, std::size_t nodeIndex, std::multiset<std::uint32_t>& stored)
{
    const auto& node = tree.getNodes()[nodeIndex];
    SubtreeSummary summary;

    if (node.isLeaf())
    {
        EXPECT_LE (node.size(), 1u);
        if (node.size() == 1)
        {
            stored.insert (node.index);
            EXPECT_TRUE (node.boundary.containsPoint (tree.getData() + 2 * node.index));
            EXPECT_GE (node.cumulativeSize, 1u);
        }
        else
            EXPECT_EQ (node.cumulativeSize, 0u);

        // A leaf counts its stored point and the duplicates of it that reached it.
        summary.count = node.cumulativeSize;
        for (int d = 0; d < 2; ++d)
            summary.sum[d] = node.cumulativeSize * (node.size() == 1 ? tree.getData()[2 * node.index + (std::size_t) d] : 0.0);
    }
    else
    {
        EXPECT_EQ (node.index, SPTree::noIndex);
        for (int i = 0; i < SPTree::numChildren; ++i)
        {
            const auto& child = tree.getNodes()[(std::size_t) (node.firstChild + i)];
            EXPECT_DOUBLE_EQ (child.boundary.halfWidth[0], 0.5 * node.boundary.halfWidth[0]);
            const auto childSummary = checkNode (tree, (std::size_t) (node.firstChild + i), stored);
            summary.count += childSummary.count;
            summary.sum[0] += childSummary.sum[0];
            summary.sum[1] += childSummary.sum[1];
        }
        // Duplicates here all arrive after the nodes above their twin have split, so they end
        // at its leaf and inner counts are the children's totals.
        EXPECT_EQ (node.cumulativeSize, summary.count);
    }

    for (int d = 0; summary.count > 0 && d < 2; ++d)
        EXPECT_NEAR (node.centreOfMass[(std::size_t) d], summary.sum[d] / summary.count, 1e-9);
    return summary;
}

double bruteForceSum (const std::vector<double>& points, std::uint32_t p, double* force)
{
    double sum = 0.0;
    force[0] = force[1] = 0.0;
    for (std::uint32_t m = 0; m < points.size() / 2; ++m)
    {
        if (m == p)
            continue;
        const double diff[] = { points[2 * p] - points[2 * m], points[2 * p + 1] - points[2 * m + 1] };
        const auto q = 1.0 / (1.0 + diff[0] * diff[0] + diff[1] * diff[1]);
        sum += q;
        force[0] += q * q * diff[0];
        force[1] += q * q * diff[1];
    }
    return sum;
}
}

TEST (SPTree, KeepsItsInvariantsOnRandomPointsWithDuplicates)
{
    auto points = randomPoints (500, 3);
    // Copies of earlier points: counted, never stored.
    for (std::size_t i = 400; i < 500; ++i)
    {
        points[2 * i] = points[2 * (i - 400)];
        points[2 * i + 1] = points[2 * (i - 400) + 1];
    }

    const SPTree tree (points.data(), 500);
    std::multiset<std::uint32_t> stored;
    const auto summary = checkNode (tree, 0, stored);

    EXPECT_EQ (tree.getRoot().cumulativeSize, 500u);
    EXPECT_EQ (summary.count, 500u);
    EXPECT_EQ (stored.size(), 400u);
    for (std::uint32_t i = 0; i < 400; ++i)
        EXPECT_EQ (stored.count (i), 1u) << i;
}

TEST (SPTree, AllIdenticalPointsStayInOneLeaf)
{
    constexpr std::uint32_t N = 50;
    const std::vector<double> points (2 * N, 3.25);
    const SPTree tree (points.data(), N);

    const auto& root = tree.getRoot();
    EXPECT_TRUE (root.isLeaf());
    EXPECT_EQ (root.index, 0u);
    EXPECT_EQ (root.cumulativeSize, N);
    EXPECT_DOUBLE_EQ (root.boundary.halfWidth[0], 1e-5);
    EXPECT_DOUBLE_EQ (root.boundary.halfWidth[1], 1e-5);

    for (std::uint32_t p = 0; p < N; ++p)
    {
        double force[2] = { 0.0, 0.0 }, sum = 0.0;
        tree.computeNonEdgeForces (p, 0.5, force, sum);
        EXPECT_EQ (sum, p == 0 ? 0.0 : (double) N);
        EXPECT_EQ (force[0], 0.0);
        EXPECT_EQ (force[1], 0.0);
    }
}

TEST (SPTree, DuplicatesOfALeafStayCountedWhereTheyStopped)
{
    // Three copies reach the root while it is a leaf; when (1, 1) splits it, only the kept
    // point moves down.
    const std::vector<double> points { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0 };
    const SPTree tree (points.data(), 4);

    const auto& root = tree.getRoot();
    EXPECT_EQ (root.cumulativeSize, 4u);
    EXPECT_DOUBLE_EQ (root.centreOfMass[0], 0.25);
    ASSERT_FALSE (root.isLeaf());

    std::uint32_t childTotal = 0;
    for (int i = 0; i < SPTree::numChildren; ++i)
        childTotal += tree.getNodes()[(size_t) (root.firstChild + i)].cumulativeSize;
    EXPECT_EQ (childTotal, 2u);
}

TEST (SPTree, PointsOnBordersAndDividingLines)
{
    // Mean (0, 0); the extreme points lie 1e-5 inside the root box, and (0, 0) lies on both
    // dividing lines, so it belongs to child 0, the (+x, +y) quarter.
    const std::vector<double> points { -2.0, -2.0, 2.0, 2.0, 0.0, 0.0, 2.0, -2.0, -2.0, 2.0 };
    const SPTree tree (points.data(), 5);

    const auto& root = tree.getRoot();
    EXPECT_DOUBLE_EQ (root.boundary.halfWidth[0], 2.0 + 1e-5);
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_TRUE (root.boundary.containsPoint (points.data() + 2 * i));

    ASSERT_FALSE (root.isLeaf());
    const auto& nodes = tree.getNodes();
    const auto& child0 = nodes[(std::size_t) root.firstChild];
    EXPECT_GT (child0.boundary.centre[0], 0.0);
    EXPECT_GT (child0.boundary.centre[1], 0.0);
    EXPECT_EQ (child0.cumulativeSize, 2u); // (2, 2) and (0, 0)
    EXPECT_EQ (nodes[(std::size_t) root.firstChild + 1].cumulativeSize, 1u); // (−2, 2)
    EXPECT_EQ (nodes[(std::size_t) root.firstChild + 2].cumulativeSize, 1u); // (2, −2)
    EXPECT_EQ (nodes[(std::size_t) root.firstChild + 3].cumulativeSize, 1u); // (−2, −2)

    std::multiset<std::uint32_t> stored;
    checkNode (tree, 0, stored);
    EXPECT_EQ (stored.size(), 5u);
}

TEST (SPTree, NearlyCoincidentPointsNeitherHangNorGetLost)
{
    const auto next = std::nextafter (1.0, 2.0);
    const std::vector<double> points { 1.0, 1.0, next, 1.0, 1e-300, 0.0, 2e-300, 0.0, 1.0, next };
    const SPTree tree (points.data(), 5);

    std::multiset<std::uint32_t> stored;
    const auto summary = checkNode (tree, 0, stored);
    EXPECT_EQ (summary.count, 5u);
    EXPECT_EQ (tree.getRoot().cumulativeSize, 5u);
    for (const auto& node : tree.getNodes())
        EXPECT_LE (node.depth, SPTree::maxDepth);

    for (std::uint32_t p = 0; p < 5; ++p)
    {
        double force[2] = { 0.0, 0.0 }, sum = 0.0;
        tree.computeNonEdgeForces (p, 0.5, force, sum);
        EXPECT_TRUE (std::isfinite (sum) && std::isfinite (force[0]) && std::isfinite (force[1]));
    }
}

TEST (SPTree, RefusesPointsThatAreNotNumbers)
{
    const std::vector<double> points { 0.0, 0.0, NAN, 1.0, 1.0, 1.0 };
    const SPTree tree (points.data(), 3);
    EXPECT_FALSE (tree.getRoot().boundary.containsPoint (points.data() + 2));
}

TEST (SPTree, ForcesMatchBruteForceWhenEveryNodeIsOpened)
{
    const auto points = randomPoints (300, 11, 3.0);
    const SPTree tree (points.data(), 300);

    for (std::uint32_t p = 0; p < 300; p += 7)
    {
        double force[2] = { 0.0, 0.0 }, sum = 0.0, expectedForce[2];
        tree.computeNonEdgeForces (p, 0.0, force, sum);
        const auto expectedSum = bruteForceSum (points, p, expectedForce);
        // The walk adds in floats (a float's rounding is some 6e-8 of the value, and a few
        // hundred terms are added per lane); a node wrongly left out would cost far more.
        const auto tolerance = 1e-6 * expectedSum;
        EXPECT_NEAR (sum, expectedSum, tolerance);
        EXPECT_NEAR (force[0], expectedForce[0], tolerance);
        EXPECT_NEAR (force[1], expectedForce[1], tolerance);

        // The approximation stays close; it errs low, the similarity being convex in the distance.
        double approximate[2] = { 0.0, 0.0 }, approximateSum = 0.0;
        tree.computeNonEdgeForces (p, 0.5, approximate, approximateSum);
        EXPECT_NEAR (approximateSum, expectedSum, 0.05 * expectedSum);
    }
}

TEST (SPTree, EdgeForcesFollowTheStoredEdges)
{
    const std::vector<float> positions { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2.0f };

    // Row 0 → 1 (0.5) and 2 (0.25); row 1 → 0 (0.5); row 2 → itself (ignored: no force).
    const std::vector<std::uint32_t> rowStarts { 0, 2, 3, 4 }, columns { 1, 2, 0, 2 };
    const std::vector<float> values { 0.5f, 0.25f, 0.5f, 1.0f };
    std::vector<double> forces (6, 0.0);
    SPTree::computeEdgeForces (positions.data(), rowStarts.data(), columns.data(), values.data(), 0, 3, forces.data());

    // Each edge's force is formed in floats.
    EXPECT_FLOAT_EQ ((float) forces[0], 0.5f / 2.0f * -1.0f);
    EXPECT_FLOAT_EQ ((float) forces[1], 0.25f / 5.0f * -2.0f);
    EXPECT_FLOAT_EQ ((float) forces[2], 0.5f / 2.0f * 1.0f);
    EXPECT_DOUBLE_EQ (forces[3], 0.0);
    EXPECT_DOUBLE_EQ (forces[4], 0.0);
    EXPECT_DOUBLE_EQ (forces[5], 0.0);
}

TEST (SPTree, EdgeForcesMatchAPlainLoopWhateverTheRowLengths)
{
    // Rows of every length the four-edge rounds can leave a remainder of, empty rows among them,
    // edges to the row's own point and repeated columns.
    const std::vector<std::uint32_t> rowLengths { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 0, 117, 150, 1, 0, 3, 64, 65, 66, 67 };
    const auto N = (std::uint32_t) rowLengths.size();

    std::mt19937 generator (89);
    std::uniform_real_distribution<float> coordinate (-30.0f, 30.0f), value (0.0f, 1e-3f);
    std::uniform_int_distribution<std::uint32_t> column (0, N - 1);

    std::vector<float> positions (2 * N);
    for (auto& p : positions)
        p = coordinate (generator);
    std::vector<std::uint32_t> rowStarts { 0 }, columns;
    std::vector<float> values;
    for (const auto length : rowLengths)
    {
        for (std::uint32_t k = 0; k < length; ++k)
        {
            columns.push_back (k == 1 ? (std::uint32_t) rowStarts.size() - 1 : column (generator));
            values.push_back (value (generator));
        }
        rowStarts.push_back ((std::uint32_t) columns.size());
    }

    // Added to what the forces held: the caller may start from any value.
    std::vector<double> forces (2 * N, 0.25), expected (2 * N, 0.25), magnitudes (2 * N, 0.0);
    for (std::uint32_t n = 0; n < N; ++n)
        for (auto k = rowStarts[n]; k < rowStarts[n + 1]; ++k)
        {
            const auto m = columns[k];
            const double diff[] { (double) positions[2 * n] - positions[2 * m], (double) positions[2 * n + 1] - positions[2 * m + 1] };
            const auto q = (double) values[k] / (1.0 + diff[0] * diff[0] + diff[1] * diff[1]);
            for (int d = 0; d < 2; ++d)
            {
                expected[2 * n + d] += q * diff[d];
                magnitudes[2 * n + d] += std::abs (q * diff[d]);
            }
        }

    // In two calls, the first ending inside the rows, as the layout's threads take them.
    SPTree::computeEdgeForces (positions.data(), rowStarts.data(), columns.data(), values.data(), 0, 7, forces.data());
    SPTree::computeEdgeForces (positions.data(), rowStarts.data(), columns.data(), values.data(), 7, N, forces.data());

    for (std::uint32_t i = 0; i < 2 * N; ++i)
    {
        SCOPED_TRACE (testing::Message() << "point " << i / 2 << ", row length " << rowLengths[i / 2]);
        EXPECT_NEAR (forces[i], expected[i], 1e-6 * magnitudes[i]);
        if (rowLengths[i / 2] == 0)
        {
            EXPECT_EQ (forces[i], 0.25);
        }
    }
}

namespace
{
void collectStored (const SPTree& tree, std::size_t nodeIndex, std::vector<std::uint32_t>& order)
{
    const auto& node = tree.getNodes()[nodeIndex];
    if (! node.isLeaf())
        for (int i = 0; i < SPTree::numChildren; ++i)
            collectStored (tree, (std::size_t) (node.firstChild + i), order);
    else if (node.index != SPTree::noIndex)
        order.push_back (node.index);
}
}

TEST (SPTree, TreeOrderTakesTheStoredPointsDepthFirstThenTheRestByIndex)
{
    // Small and large enough for both builds, with duplicates that are counted but not stored,
    // and a single point, whose root is a leaf.
    for (const auto N : { 1u, 300u, 5000u })
    {
        SCOPED_TRACE (testing::Message() << N << " points");
        auto points = randomPoints ((int) N, 17);
        for (std::uint32_t i = 3; i < N; i += 7)
        {
            points[2 * i] = points[2 * (i - 3)];
            points[2 * i + 1] = points[2 * (i - 3) + 1];
        }
        analysis::WorkerPool pool (4);
        SPTree tree;
        tree.build (points.data(), N, &pool);

        std::vector<std::uint32_t> expected;
        collectStored (tree, 0, expected);
        std::vector<std::uint8_t> stored (N, 0);
        for (const auto i : expected)
            stored[i] = 1;
        for (std::uint32_t i = 0; i < N; ++i)
            if (stored[i] == 0)
                expected.push_back (i);

        std::vector<std::uint32_t> order (N);
        std::vector<std::uint8_t> scratch;
        tree.getPointsInTreeOrder (order, scratch);
        EXPECT_EQ (order, expected);
    }
}

TEST (SPTree, RebuildingReusesItsStorage)
{
    const auto first = randomPoints (200, 5), second = randomPoints (200, 6);
    SPTree tree (first.data(), 200);
    tree.build (second.data(), 200);

    std::multiset<std::uint32_t> stored;
    checkNode (tree, 0, stored);
    EXPECT_EQ (stored.size(), 200u);
    EXPECT_EQ (tree.getData(), second.data());
}

namespace
{
void expectSameTree (const SPTree& a, std::size_t nodeA, const SPTree& b, std::size_t nodeB)
{
    const auto& x = a.getNodes()[nodeA];
    const auto& y = b.getNodes()[nodeB];
    ASSERT_EQ (x.isLeaf(), y.isLeaf()) << "depth " << x.depth;
    ASSERT_EQ (x.cumulativeSize, y.cumulativeSize) << "depth " << x.depth;
    ASSERT_EQ (x.index, y.index) << "depth " << x.depth;
    ASSERT_EQ (x.depth, y.depth);
    // Bit for bit: the layout must not depend on how the tree was built.
    ASSERT_EQ (x.centreOfMass, y.centreOfMass) << "depth " << x.depth;
    ASSERT_EQ (x.boundary.centre, y.boundary.centre);
    ASSERT_EQ (x.boundary.halfWidth, y.boundary.halfWidth);
    for (int i = 0; ! x.isLeaf() && i < SPTree::numChildren; ++i)
        expectSameTree (a, (std::size_t) (x.firstChild + i), b, (std::size_t) (y.firstChild + i));
}
}

TEST (SPTree, ParallelBuildGivesTheSameTreeNodeForNode)
{
    constexpr std::uint32_t N = 6000;
    auto clustered = randomPoints ((int) N, 21);
    // A corner of identical points (a top cell that stays one leaf), copies of other points,
    // and points on the root's dividing lines.
    for (std::uint32_t i = 0; i < 800; ++i)
        clustered[2 * i] = clustered[2 * i + 1] = -9.75;
    for (std::uint32_t i = 1000; i < 1500; ++i)
        clustered[2 * i] = clustered[2 * (i + 2000)], clustered[2 * i + 1] = clustered[2 * (i + 2000) + 1];

    const std::vector<double> sameEverywhere (2 * N, 0.5);
    const auto uniform = randomPoints ((int) N, 22);

    analysis::WorkerPool pool (4);
    for (const auto* points : std::initializer_list<const std::vector<double>*> { &clustered, &sameEverywhere, &uniform })
    {
        SPTree sequential (points->data(), N);
        SPTree parallel;
        parallel.build (points->data(), N, &pool);
        expectSameTree (sequential, 0, parallel, 0);

        // Rebuilding over the same storage gives it again.
        parallel.build (points->data(), N, &pool);
        expectSameTree (sequential, 0, parallel, 0);
    }
}

TEST (SPTree, RebuildingOnAPoolAllocatesNothingOnceItsStorageHasGrown)
{
    // A layout rebuilds its tree at every step; a pool of one thread keeps every allocation of
    // the build on this thread, where it is counted.
    constexpr std::uint32_t N = 6000;
    const auto points = randomPoints ((int) N, 23);
    analysis::WorkerPool pool (1);
    SPTree tree;
    for (int i = 0; i < 2; ++i)
        tree.build (points.data(), N, &pool);

    quarn_test::ScopedAllocationCount counter;
    tree.build (points.data(), N, &pool);
    EXPECT_EQ (counter.stop(), 0);
}
