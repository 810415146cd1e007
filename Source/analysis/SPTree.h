#pragma once

#include <array>
#include <cstdint>
#include <limits>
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
        result is the same node for node. */
    static constexpr std::uint32_t parallelBuildThreshold = 2048;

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

    /** The sums of the points' coordinates and their least and greatest values: the root box is
        made from them. */
    struct Extent
    {
        std::array<double, dimension> sum {};
        std::array<double, dimension> minimum { std::numeric_limits<double>::max(), std::numeric_limits<double>::max() };
        std::array<double, dimension> maximum { -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max() };

        void add (const double* point) noexcept;
        void add (const Extent& other) noexcept;
    };

    SPTree() = default;

    /** Builds the tree over N points of two doubles each (row-major). */
    SPTree (const double* points, std::uint32_t N);

    /** Rebuilds over new points, keeping the node storage, on the pool's threads when one is
        given. The points must outlive the tree. Gives the tree of buildByInsertion node for node
        (but for the last bits of the centres of mass, summed in another order), its nodes laid
        out in depth-first order. */
    void build (const double* points, std::uint32_t N, WorkerPool* pool = nullptr);

    /** As build, with the root box made from the points' extent, which the caller measured in a
        pass of its own over them (summed in whatever fixed order it likes): a pass over every
        point, on one thread, is then saved. The extent must be that of these points. */
    void build (const double* points, std::uint32_t N, WorkerPool* pool, const Extent& extent);

    /** Builds the tree by inserting the points one by one in index order: duplicates are counted
        where they stop, and a point that reaches a full leaf at maxDepth is counted there. Also
        the build for points that no sort key tells apart or that lie outside the root box. */
    void buildByInsertion (const double* points, std::uint32_t N);

    /** Adds the attractive force along every stored edge of rows [rowBegin, rowEnd) of the
        sparse similarities to positiveForces (N × 2, zeroed by the caller), between positions
        given as floats (two a point): the edges are most of the layout's memory traffic. Each
        edge's force is formed in floats, as the repulsive walk's are, and summed in doubles. */
    static void computeEdgeForces (const float* positions, const std::uint32_t* rowStarts, const std::uint32_t* columns,
                                   const float* values, std::uint32_t rowBegin, std::uint32_t rowEnd,
                                   double* positiveForces) noexcept;

    /** The same forces, bit for bit, from columns of 16 bits, for maps of up to 65,536 points:
        the edges are read from memory at every step, and 16-bit columns read a quarter less. */
    static void computeEdgeForces (const float* positions, const std::uint32_t* rowStarts, const std::uint16_t* columns,
                                   const float* values, std::uint32_t rowBegin, std::uint32_t rowEnd,
                                   double* positiveForces) noexcept;

    /** Adds the repulsive force on one point to negativeForce (2 doubles) and its share of the
        normalisation to sum. */
    void computeNonEdgeForces (std::uint32_t pointIndex, double theta, double* negativeForce, double& sum) const noexcept;

    /** Fills order (sized N by the caller) with every point index, the stored ones in
        depth-first leaf order, so that points taken in sequence lie close together. */
    void getPointsInTreeOrder (std::vector<std::uint32_t>& order, std::vector<std::uint8_t>& scratch) const;

    /** The full nodes are laid out on the first call after a sorted build (the force walk reads
        only its own compact copy), so these are not for use while another thread builds or
        reads them. */
    const Node& getRoot() const { return getNodes().front(); }
    const std::vector<Node>& getNodes() const;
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
    mutable std::vector<Node> nodes;
    /** The last build was the sorted one: the nodes are not laid out yet, and inputOrder holds
        the points in depth-first leaf order. */
    bool builtSorted = false;
    mutable bool nodesLaidOut = true;
    std::uint32_t numInner = 0;
    std::vector<WalkGroup> walk;
    /** The larger half width of the nodes at each depth, squared. */
    std::array<float, maxDepth + 2> widthSquaredAtDepth {};

    /** A point's place in the depth-first order of the tree: two bits a level, the child slot,
        for the top keyLevels levels. */
    struct SortEntry
    {
        std::uint64_t key;
        std::uint32_t index;
        /** The point's position, read where the entry is: gathered from the data at every leaf,
            it was a third of writing the walk. */
        std::array<double, dimension> position;
    };
    static constexpr int keyLevels = 32;
    /** The top levels are sorted into buckets; each bucket's subtree is then built on its own. */
    static constexpr int bucketLevels = 4;
    static constexpr int numBuckets = 1 << (2 * bucketLevels);
    static constexpr int numTopNodes = ((1 << (2 * (bucketLevels + 1))) - 1) / 3;

    // Working storage of the sorted build, kept between builds.
    /** Every point, in the order of the last sorted build: the points move little between steps,
        so the buckets are then nearly sorted already. */
    std::vector<std::uint32_t> inputOrder;
    std::vector<SortEntry> inputEntries, sorted;
    std::vector<std::uint32_t> chunkCounts;
    std::vector<std::uint8_t> chunkRefused;
    std::vector<std::uint32_t> buildJobs;
    std::array<std::uint32_t, numBuckets + 1> bucketStarts {};
    std::array<std::uint32_t, numBuckets> bucketInternal {};
    std::array<std::uint8_t, numBuckets> bucketRefused {};
    std::array<std::array<double, dimension>, numBuckets> bucketSums {};
    /** The top bucketLevels + 1 levels as a full quadtree: for inner nodes, their rank among the
        inner nodes in depth-first order, which places their children. */
    std::array<std::uint32_t, numTopNodes> topRanks {};
    SPTreeCell rootCell;
    /** Per dimension: the root box's top edge, the scale from it to the key's 2^keyLevels steps,
        and how near (in steps) a grid line a point must lie for the rounding of the boxes' own
        centres to matter. */
    std::array<double, dimension> keyTop {}, keyScale {}, keyMargin {};

    template <typename Column>
    static void addEdgeForces (const float* positions, const std::uint32_t* rowStarts, const Column* columns, const float* values,
                               std::uint32_t rowBegin, std::uint32_t rowEnd, double* positiveForces) noexcept;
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
    void setRootBox (std::uint32_t N);
    void setRootBox (const Extent&, std::uint32_t N);
    void buildWithRootBox (std::uint32_t N, WorkerPool*);
    void setDepthWidths();
    void clearRootGroup();
    void insertAll (std::uint32_t N);
    bool buildSorted (std::uint32_t N, WorkerPool*);
    std::uint64_t sortKey (const double* position) const noexcept;
    void sortBucket (int bucket);
    void rankTopNode (int nodeIndex, int depth, std::uint32_t& rank);
    std::array<double, dimension> writeTopNode (int nodeIndex, int depth);
    std::array<double, dimension> writeInner (std::uint32_t rank, int depth, std::uint32_t begin, std::uint32_t end,
                                              std::uint32_t& nextRank) noexcept;
    void setWalkLane (std::size_t position, std::uint32_t count, const std::array<double, dimension>& sum, std::uint32_t index,
                      std::int32_t firstChild) noexcept;
    std::array<double, dimension> layOutNode (std::size_t position, const SPTreeCell& cell, int depth, std::uint32_t& count) const;
    void collectLeaves (std::size_t nodeIndex, std::vector<std::uint32_t>& order, std::vector<std::uint8_t>& seen,
                        std::size_t& filled) const;
};
} // namespace analysis
