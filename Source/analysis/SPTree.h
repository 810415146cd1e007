#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace analysis
{
class WorkerPool;

/** The box of one node of the space-partitioning tree; its border counts as inside. */
struct SPTreeCell
{
    static constexpr int dimension = 2;

    std::array<double, dimension> centre {};
    std::array<double, dimension> halfWidth {};

    bool containsPoint (const double* point) const noexcept;
};

/** A two-dimensional Barnes-Hut quadtree over the current map positions, with node capacity
    one. The layout rebuilds it at every gradient step, so its nodes live in one flat array
    whose storage is kept across rebuilds: after the first steps, building allocates nothing.
    Once filled the tree is only read, so any number of threads may query forces at once. */
class SPTree
{
public:
    static constexpr int dimension = SPTreeCell::dimension;
    static constexpr int numChildren = 1 << dimension;
    static constexpr std::uint32_t noIndex = ~std::uint32_t (0);

    /** Below this depth a cell is smaller than any distance the layout can tell apart; a point
        that reaches a full leaf there is counted like a duplicate instead of splitting forever. */
    static constexpr int maxDepth = 96;

    /** Trees over this many points or more are built on a worker pool when one is given; the
        result is the same node for node. Its top splitDepth levels are built as a whole. */
    static constexpr std::uint32_t parallelBuildThreshold = 2048;
    static constexpr int splitDepth = 3;

    struct alignas (64) Node
    {
        SPTreeCell boundary;
        /** The sum of the positions that reached the node while the tree is built, their mean after. */
        std::array<double, dimension> centreOfMass {};
        /** Every insertion that reached this node, duplicates included. */
        std::uint32_t cumulativeSize = 0;
        /** The stored point of a leaf, or noIndex for an empty leaf and for inner nodes. */
        std::uint32_t index = noIndex;
        /** Position of child 0 in the node array; the children are consecutive. −1 for a leaf. */
        std::int32_t firstChild = -1;
        std::int32_t depth = 0;

        bool isLeaf() const noexcept { return firstChild < 0; }
        std::uint32_t size() const noexcept { return index == noIndex ? 0 : 1; }
    };

    SPTree() = default;

    /** Builds the tree over N points of two doubles each (row-major), inserted in index order. */
    SPTree (const double* points, std::uint32_t N);

    /** Rebuilds over new points, keeping the node storage, on the pool's threads when one is
        given. The points must outlive the tree. */
    void build (const double* points, std::uint32_t N, WorkerPool* pool = nullptr);

    /** Adds the attractive force along every stored edge of rows [rowBegin, rowEnd) of the
        sparse similarities to positiveForces (N × 2, zeroed by the caller), between positions
        given as floats (two a point): the edges are most of the layout's memory traffic. Each
        edge's force is formed in floats, as the repulsive walk's are, and summed in doubles. */
    static void computeEdgeForces (const float* positions, const std::uint32_t* rowStarts, const std::uint32_t* columns,
                                   const float* values, std::uint32_t rowBegin, std::uint32_t rowEnd,
                                   double* positiveForces) noexcept;

    /** Adds the repulsive force on one point to negativeForce (2 doubles) and its share of the
        normalisation to sum. */
    void computeNonEdgeForces (std::uint32_t pointIndex, double theta, double* negativeForce, double& sum) const noexcept;

    /** Fills order (sized N by the caller) with every point index, the stored ones in
        depth-first leaf order, so that points taken in sequence lie close together. */
    void getPointsInTreeOrder (std::vector<std::uint32_t>& order, std::vector<std::uint8_t>& scratch) const;

    const Node& getRoot() const noexcept { return nodes.front(); }
    const std::vector<Node>& getNodes() const noexcept { return nodes; }
    const double* getData() const noexcept { return data; }

private:
    /** What the force walk reads of four sibling nodes, in one cache line, in floats: the walk
        tests the four children of each node it opens at once, and the full nodes, four times
        the size, no longer fit the cache on large maps. Group 0 holds the root alone; node
        i > 0 is lane (i − 1) % 4 of group (i + 3) / 4, siblings being consecutive from one past
        a multiple of four. Siblings share their width, which depends on the depth alone. */
    struct alignas (64) WalkGroup
    {
        std::array<float, numChildren> x {}, y {};
        /** Every insertion that reached the node (exact as a float up to 2^24 points). */
        std::array<float, numChildren> size {};
        /** The group of an inner node's children, or for a leaf ~its point (negative). */
        std::array<std::int32_t, numChildren> link {};
    };

    const double* data = nullptr;
    std::vector<Node> nodes;
    std::vector<WalkGroup> walk;
    /** The larger half width of the nodes at each depth, squared. */
    std::array<float, maxDepth + 2> widthSquaredAtDepth {};

    // Working storage of the parallel build, kept between builds.
    std::vector<std::uint16_t> cellOf;
    std::vector<std::uint32_t> cellStarts, cellFill, cellPoints;
    std::vector<std::vector<Node>> cellTrees;
    std::vector<std::uint8_t> reachedDepth, topSplit;
    /** Per cell: every top node above it has split, so a point goes straight down to it. */
    std::vector<std::uint8_t> cellOpen;
    std::vector<std::uint32_t> topStored;
    /** The summaries and cell builds of one build, costliest first, and their estimated costs. */
    std::vector<std::uint32_t> buildJobs;
    std::vector<std::uint64_t> jobCosts;
    /** Where each cell's nodes after its first go, less one; unlinked below a top leaf. */
    std::vector<std::int64_t> cellOffsets;

    const double* point (std::uint32_t i) const noexcept { return data + std::size_t (i) * dimension; }
    /** Inserts point i of the data: true when stored or counted as a duplicate, false when it
        lies outside the root box (or is not a finite position). */
    bool insert (std::uint32_t pointIndex);
    void fillWalkNodes (std::size_t begin, std::size_t end) noexcept;
    static inline void addToCentreOfMass (Node&, const double* point) noexcept;
    static int childSlot (const Node&, const double* point) noexcept;
    static Node makeChild (const Node& parent, int slot) noexcept;
    void insertBelow (std::vector<Node>& storage, std::size_t start, std::uint32_t pointIndex) const;
    void subdivide (std::vector<Node>& storage, std::size_t nodeIndex) const;
    void buildInParallel (const Node& root, std::uint32_t N, WorkerPool&);
    void orderBuildJobs (std::uint32_t N);
    int topSlot (std::uint32_t pointIndex, int depth) const noexcept;
    void descendTopLevels (std::uint32_t pointIndex);
    void summariseTopNode (int nodeIndex);
    void buildCell (int cell);
    void linkTopNode (int nodeIndex, std::size_t& size);
    void copyCell (int cell);
    void collectLeaves (std::size_t groupIndex, std::vector<std::uint32_t>& order, std::vector<std::uint8_t>& seen,
                        std::size_t& filled) const;
};
} // namespace analysis
