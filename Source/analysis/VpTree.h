#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace analysis
{
/** One feature vector with the row number it came from (−1 for a placeholder). */
struct DataPoint
{
    DataPoint() = default;
    DataPoint (int dimension, int index, const double* coordinates);

    int getIndex() const noexcept { return index; }
    int getDimension() const noexcept { return static_cast<int> (coordinates.size()); }
    double operator[] (int d) const noexcept { return coordinates[static_cast<std::size_t> (d)]; }
    const double* getCoordinates() const noexcept { return coordinates.data(); }

private:
    int index = -1;
    std::vector<double> coordinates;
};

/** Euclidean distance over the first point's dimension; both must have the same dimension. */
double euclideanDistance (const DataPoint& a, const DataPoint& b) noexcept;

/** A vantage-point tree for k-nearest-neighbour queries under the Euclidean distance.
    The coordinates live in one flat array in tree order (with a single-precision copy that
    rules most rows out before they are measured exactly), and the nodes in another. Building
    draws the vantage points from the calling thread's standard generator; searching keeps its
    state on the stack, so any number of threads may search one tree at once. The search is
    exact: the k nearest items, of equally near ones those earlier in the tree, at the distances
    euclideanDistance gives. */
class VpTree
{
public:
    struct Neighbour
    {
        int index; // the row number the item was created with
        int item;  // its position in the tree
        double distance;
    };

    /** Replaces any previous tree by one over copies of the items. */
    void create (const std::vector<DataPoint>& items);

    /** Replaces any previous tree by one over the N rows of a row-major matrix of D columns;
        row n becomes the item with index n. */
    void create (const double* rows, int N, int D);

    /** The k nearest items of the target, nearest first, as copies of the items. */
    void search (const DataPoint& target, int k, std::vector<DataPoint>& results, std::vector<double>& distances) const;

    /** The same search into a caller's buffers (reused, so a loop of searches allocates little):
        fills neighbours with at most k entries, nearest first. */
    void search (const double* target, int k, std::vector<Neighbour>& neighbours) const;

    /** Searches count targets at once, each as the search above does and with the same
        results, into neighbours[0] to neighbours[count - 1]. Over many dimensions targets that
        lie close together visit mostly the same rows, which each batch of them then reads from
        memory once. */
    void search (const double* const* targets, int count, int k, std::vector<Neighbour>* neighbours) const;

    /** The batch a search of many targets takes at once. */
    static constexpr int maxTargetsAtOnce = 16;

    /** The row number of every item, in the tree's order: rows close in this order tend to lie close together. */
    const std::vector<int>& getRowsInTreeOrder() const noexcept { return rowIndex; }

    int getNumItems() const noexcept { return static_cast<int> (rowIndex.size()); }
    int getDimension() const noexcept { return dimension; }

private:
    struct Node
    {
        double threshold = 0.0;
        int item;    // position of the vantage point in the items; its subtree holds the items from here
        int end;     // to here, one past the last
        int left = -1, right = -1;
    };

    int dimension = 0;
    int stride = 0;             // a row's length in coords: the dimension padded with zeros to whole lanes
    std::vector<int> rowIndex;  // per item, the row number it carries
    std::vector<double> coords; // per item, its coordinates, in item order
    std::vector<Node> nodes;
    int root = -1;
    double largestMagnitude = 0.0; // of any coordinate
    double roundingSlack = 0.0;    // relative to the distances a pruning test compares
    int roughStride = 0;
    std::vector<float> roughCoords; // the coordinates in single precision, padded to whole lanes; empty when too large

    const double* itemCoordinates (int item) const noexcept { return coords.data() + (std::size_t) item * (std::size_t) stride; }
    const float* roughCoordinates (int item) const noexcept { return roughCoords.data() + (std::size_t) item * (std::size_t) roughStride; }
    int build (int lower, int upper, std::vector<int>& order, const double* rows,
               std::vector<std::pair<double, int>>& scratch);
    struct Search;
    void visit (int node, Search* searches, const int* active, int count) const;
};
} // namespace analysis
