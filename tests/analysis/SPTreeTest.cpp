#include <gtest/gtest.h>

#include "analysis/SPTree.h"
#include "analysis/WorkerPool.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <array>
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

TEST (SPTree, EdgeForcesAreTheSameFromShortColumns)
{
    // Columns high in the 16-bit range as well as low ones, in rows of lengths that leave every
    // remainder after the rounds of four and eight.
    struct Case
    {
        std::uint32_t numPoints, lowestColumn;
    };
    for (const auto [numPoints, lowestColumn] : { Case { 30, 0 }, Case { 65536, 32768 }, Case { 65536, 65500 } })
    {
        SCOPED_TRACE (testing::Message() << numPoints << " points, columns from " << lowestColumn);
        std::mt19937 generator (numPoints + lowestColumn);
        std::uniform_real_distribution<float> coordinate (-30.0f, 30.0f), value (0.0f, 1e-3f);
        std::uniform_int_distribution<std::uint32_t> column (lowestColumn, numPoints - 1);

        std::vector<float> positions (2 * (std::size_t) numPoints);
        for (auto& p : positions)
            p = coordinate (generator);
        constexpr std::uint32_t numRows = 30;
        std::vector<std::uint32_t> rowStarts { 0 }, columns;
        std::vector<float> values;
        for (std::uint32_t n = 0; n < numRows; ++n)
        {
            for (std::uint32_t k = 0; k < 3 * n; ++k)
            {
                columns.push_back (column (generator));
                values.push_back (value (generator));
            }
            rowStarts.push_back ((std::uint32_t) columns.size());
        }
        const std::vector<std::uint16_t> shortColumns (columns.begin(), columns.end());

        std::vector<double> wide (2 * numRows, 0.0), narrow (2 * numRows, 0.0);
        SPTree::computeEdgeForces (positions.data(), rowStarts.data(), columns.data(), values.data(), 0, numRows, wide.data());
        SPTree::computeEdgeForces (positions.data(), rowStarts.data(), shortColumns.data(), values.data(), 0, numRows, narrow.data());
        EXPECT_EQ (narrow, wide);
        EXPECT_NE (wide, std::vector<double> (2 * numRows, 0.0));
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

TEST (SPTree, BuildFromAGivenExtentGivesTheTreeOfItsOwnMeasure)
{
    // Coordinates on a grid of 1/64, so that the sums of the extent are exact in any order and
    // the extent summed block by block, backwards, is the one the tree measures itself.
    constexpr std::uint32_t N = 5000;
    auto onGrid = randomPoints ((int) N, 31);
    for (auto& value : onGrid)
        value = std::round (value * 64.0) / 64.0;
    auto offCentre = onGrid;
    for (std::uint32_t i = 0; i < N; ++i)
        offCentre[2 * i] = 0.25 * offCentre[2 * i] + 40.0;
    const std::vector<double> sameEverywhere (2 * N, -3.5);

    analysis::WorkerPool pool (4);
    for (const auto* points : std::initializer_list<const std::vector<double>*> { &onGrid, &offCentre, &sameEverywhere })
    {
        SPTree::Extent extent;
        constexpr std::uint32_t blockSize = 64;
        for (auto block = (N + blockSize - 1) / blockSize; block-- > 0;)
        {
            SPTree::Extent blockExtent;
            for (auto i = block * blockSize; i < std::min (N, (block + 1) * blockSize); ++i)
                blockExtent.add (points->data() + 2 * i);
            extent.add (blockExtent);
        }

        const SPTree measured (points->data(), N);
        for (auto* onPool : { (analysis::WorkerPool*) nullptr, &pool })
        {
            SPTree given;
            given.build (points->data(), N, onPool, extent);
            expectSameTree (measured, 0, given, 0);
            EXPECT_EQ (given.getNodes().size(), measured.getNodes().size());
        }
    }
}

namespace
{
/** The same tree as one built by insertion: the same nodes below each node, but for the last
    bits of the centres of mass, which the sorted build sums in another order. */
void expectSameTreeAsInserted (const SPTree& built, std::size_t nodeA, const SPTree& inserted, std::size_t nodeB)
{
    const auto& x = built.getNodes()[nodeA];
    const auto& y = inserted.getNodes()[nodeB];
    ASSERT_EQ (x.isLeaf(), y.isLeaf()) << "depth " << y.depth;
    ASSERT_EQ (x.cumulativeSize, y.cumulativeSize) << "depth " << y.depth;
    ASSERT_EQ (x.index, y.index) << "depth " << y.depth;
    ASSERT_EQ (x.depth, y.depth);
    ASSERT_EQ (x.boundary.centre, y.boundary.centre) << "depth " << y.depth;
    ASSERT_EQ (x.boundary.halfWidth, y.boundary.halfWidth);
    for (std::size_t d = 0; d < 2; ++d)
        ASSERT_NEAR (x.centreOfMass[d], y.centreOfMass[d], 1e-12 * (1.0 + std::abs (y.centreOfMass[d])));
    for (int i = 0; ! x.isLeaf() && i < SPTree::numChildren; ++i)
        expectSameTreeAsInserted (built, (std::size_t) (x.firstChild + i), inserted, (std::size_t) (y.firstChild + i));
}

/** Points on the dividing lines of the boxes of a tree over base, at every depth it reaches:
    on a line, the rounding of the boxes' own centres decides the side. The points come in
    pairs p, −p, first the extremes, so that the root box, and with it every line, stays where
    it was when points move onto the lines. */
std::vector<double> pointsOnDividingLines (std::vector<double> base, unsigned seed)
{
    const auto N = (std::uint32_t) (base.size() / 2) & ~1u;
    double extreme = 0.0;
    for (const auto value : base)
        extreme = std::max (extreme, std::abs (value));
    base[0] = base[1] = extreme;
    for (std::uint32_t i = 1; i < N; i += 2)
        base[2 * i] = -base[2 * i - 2], base[2 * i + 1] = -base[2 * i - 1];

    const SPTree tree (base.data(), N);
    std::mt19937 generator (seed);
    auto points = base;
    std::uint32_t next = 2;
    for (const auto& node : tree.getNodes())
    {
        if (node.isLeaf())
            continue;
        // One point on the vertical line, one on the horizontal, one on both; inside the box.
        const auto& box = node.boundary;
        std::uniform_real_distribution<double> alongX (box.centre[0] - box.halfWidth[0], box.centre[0] + box.halfWidth[0]);
        std::uniform_real_distribution<double> alongY (box.centre[1] - box.halfWidth[1], box.centre[1] + box.halfWidth[1]);
        const auto x = std::clamp (alongX (generator), -extreme, extreme), y = std::clamp (alongY (generator), -extreme, extreme);
        const double moved[3][2] = { { box.centre[0], y }, { x, box.centre[1] }, { box.centre[0], box.centre[1] } };
        for (const auto& m : moved)
        {
            if (next + 1 >= N)
                return points;
            points[2 * next] = m[0];
            points[2 * next + 1] = m[1];
            points[2 * next + 2] = -m[0];
            points[2 * next + 3] = -m[1];
            next += 6;
        }
    }
    return points;
}
}

TEST (SPTree, BuildGivesTheTreeOfInsertionNodeForNode)
{
    constexpr std::uint32_t N = 6000;
    const auto uniform = randomPoints ((int) N, 31);

    // Dense clusters far apart: the tree goes deep within them.
    std::mt19937 generator (32);
    std::normal_distribution<double> normal;
    std::vector<double> clustered (2 * N);
    for (std::uint32_t i = 0; i < N; ++i)
    {
        const auto cluster = (double) (i % 5);
        clustered[2 * i] = 40.0 * cluster + 1e-3 * normal (generator);
        clustered[2 * i + 1] = -25.0 * cluster + 1e-3 * normal (generator);
    }

    // The root box's border: the extremes lie 1e-5 inside it, on all four sides and in the corners.
    auto onBorders = randomPoints ((int) N, 33, 1.0);
    for (std::uint32_t i = 0; i < 40; ++i)
    {
        const auto side = i % 2 == 0 ? -1.0 : 1.0;
        if (i < 4)
            onBorders[2 * i] = side, onBorders[2 * i + 1] = i < 2 ? 1.0 : -1.0;
        else
            onBorders[2 * i + (i % 4 < 2 ? 0 : 1)] = side;
    }

    // Far from the origin the boxes' centres round more than the key can tell apart.
    auto offset = randomPoints ((int) N, 34, 1e-3);
    for (std::size_t i = 0; i < offset.size(); ++i)
        offset[i] += i % 2 == 0 ? 1e6 : -3e5;

    // Two points whose keys agree at every level but that are not duplicates, and a pair that
    // only parts near the depth limit.
    auto unresolved = randomPoints ((int) N, 35);
    unresolved[2] = std::nextafter (unresolved[0], 100.0);
    unresolved[3] = unresolved[1];
    unresolved[4] = 1e-300;
    unresolved[5] = 0.0;
    unresolved[6] = 2e-300;
    unresolved[7] = 0.0;

    // Copies of other points, stopping where their twins' leaves were when they arrived.
    auto duplicated = randomPoints ((int) N, 36);
    for (std::uint32_t i = 10; i < 400; ++i)
        duplicated[2 * i] = duplicated[2 * (i + 3000)], duplicated[2 * i + 1] = duplicated[2 * (i + 3000) + 1];

    const auto onLines = pointsOnDividingLines (uniform, 37);
    // The lines are where the tree over them puts its boxes' centres.
    EXPECT_EQ (SPTree (onLines.data(), N).getRoot().boundary.centre, (std::array<double, 2> { 0.0, 0.0 }));
    const auto onClusterLines = pointsOnDividingLines (clustered, 38);

    analysis::WorkerPool pool (4);
    const std::pair<const char*, const std::vector<double>*> cases[] = {
        { "uniform", &uniform },       { "clustered", &clustered }, { "on borders", &onBorders },
        { "far from the origin", &offset }, { "unresolved by the key", &unresolved }, { "duplicated", &duplicated },
        { "on dividing lines", &onLines }, { "on the clusters' dividing lines", &onClusterLines },
    };
    for (const auto& [name, points] : cases)
    {
        SCOPED_TRACE (name);
        SPTree inserted;
        inserted.buildByInsertion (points->data(), N);

        SPTree serial (points->data(), N);
        expectSameTreeAsInserted (serial, 0, inserted, 0);

        SPTree parallel;
        for (int rebuild = 0; rebuild < 2; ++rebuild)
        {
            parallel.build (points->data(), N, &pool);
            expectSameTreeAsInserted (parallel, 0, inserted, 0);
            expectSameTree (serial, 0, parallel, 0);
        }

        // Duplicates stop where their twins were; a point on a line may lie a rounding outside
        // the box its side of the line was decided for, by the halving and adding of centres.
        if (points != &duplicated && points != &onLines && points != &onClusterLines)
        {
            std::multiset<std::uint32_t> stored;
            checkNode (parallel, 0, stored);
        }
    }
}

TEST (SPTree, RebuildingAfterThePointsMoveGivesTheTreeOfInsertion)
{
    // Each build sorts the points starting from the last build's order; here they move a little,
    // then a lot, then their number changes.
    constexpr std::uint32_t N = 5000;
    auto points = randomPoints ((int) N, 41);
    std::mt19937 generator (42);
    analysis::WorkerPool pool (3);
    SPTree tree;
    for (const auto step : { 0.0, 0.01, 0.01, 3.0, 20.0 })
    {
        std::normal_distribution<double> move (0.0, step);
        for (auto& p : points)
            p += move (generator);
        tree.build (points.data(), N, &pool);
        SPTree inserted;
        inserted.buildByInsertion (points.data(), N);
        expectSameTreeAsInserted (tree, 0, inserted, 0);
    }

    tree.build (points.data(), N - 1000, &pool);
    SPTree inserted;
    inserted.buildByInsertion (points.data(), N - 1000);
    expectSameTreeAsInserted (tree, 0, inserted, 0);
}

TEST (SPTree, PointOrderFollowsTheLeavesForEitherBuild)
{
    constexpr std::uint32_t N = 3000;
    auto points = randomPoints ((int) N, 51);
    points[2 * 17] = points[2 * 5];
    points[2 * 17 + 1] = points[2 * 5 + 1];
    const auto distinct = randomPoints ((int) N, 52);

    for (const auto* set : std::initializer_list<const std::vector<double>*> { &points, &distinct })
    {
        SPTree built (set->data(), N), inserted;
        inserted.buildByInsertion (set->data(), N);
        std::vector<std::uint32_t> order (N), expected (N);
        std::vector<std::uint8_t> scratch;
        built.getPointsInTreeOrder (order, scratch);
        inserted.getPointsInTreeOrder (expected, scratch);
        EXPECT_EQ (order, expected);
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
