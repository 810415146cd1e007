#include "analysis/SPTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis
{
bool SPTreeCell::containsPoint (const double* point) const noexcept
{
    for (int d = 0; d < dimension; ++d)
        if (! (centre[(size_t) d] - halfWidth[(size_t) d] <= point[d] && point[d] <= centre[(size_t) d] + halfWidth[(size_t) d]))
            return false;
    return true;
}

SPTree::SPTree (const double* points, std::uint32_t N)
{
    build (points, N);
}

void SPTree::build (const double* points, std::uint32_t N)
{
    data = points;
    nodes.clear();

    std::array<double, dimension> mean {};
    std::array<double, dimension> minimum, maximum;
    minimum.fill (std::numeric_limits<double>::max());
    maximum.fill (-std::numeric_limits<double>::max());

    for (std::uint32_t i = 0; i < N; ++i)
    {
        for (size_t d = 0; d < dimension; ++d)
        {
            const auto value = point (i)[d];
            mean[d] += value;
            minimum[d] = std::min (minimum[d], value);
            maximum[d] = std::max (maximum[d], value);
        }
    }

    Node root;
    for (size_t d = 0; d < dimension; ++d)
    {
        mean[d] /= N > 0 ? N : 1;
        // The margin keeps a box of non-zero size when all points coincide.
        root.boundary.centre[d] = mean[d];
        root.boundary.halfWidth[d] = std::max (maximum[d] - mean[d], mean[d] - minimum[d]) + 1e-5;
    }
    nodes.push_back (root);

    for (std::uint32_t i = 0; i < N; ++i)
        insert (i);
}

void SPTree::addToCentreOfMass (Node& node, const double* position) noexcept
{
    const auto c = static_cast<double> (++node.cumulativeSize);
    for (size_t d = 0; d < dimension; ++d)
    {
        node.centreOfMass[d] *= (c - 1.0) / c;
        node.centreOfMass[d] += position[d] / c;
    }
}

int SPTree::childFor (const Node& node, const double* position) const noexcept
{
    // A point on a dividing line goes to the lower-numbered child, the one on the + side.
    int child = 0;
    for (int d = 0; d < dimension; ++d)
        if (position[d] < node.boundary.centre[(size_t) d])
            child |= 1 << d;
    return node.firstChild + child;
}

bool SPTree::insert (std::uint32_t pointIndex)
{
    const auto* position = point (pointIndex);
    if (nodes.empty() || ! nodes.front().boundary.containsPoint (position))
        return false;

    for (size_t current = 0;;)
    {
        addToCentreOfMass (nodes[current], position);

        if (nodes[current].isLeaf())
        {
            const auto stored = nodes[current].index;
            if (stored == noIndex)
            {
                nodes[current].index = pointIndex;
                return true;
            }

            // Duplicates are counted on their way down but never stored.
            if (std::equal (position, position + dimension, point (stored)) || nodes[current].depth >= maxDepth)
                return true;

            subdivide (current);
        }

        current = (size_t) childFor (nodes[current], position);
    }
}

void SPTree::subdivide (std::size_t nodeIndex)
{
    const auto firstChild = static_cast<std::int32_t> (nodes.size());
    const auto parent = nodes[nodeIndex];

    for (int i = 0; i < numChildren; ++i)
    {
        Node child;
        child.depth = parent.depth + 1;
        for (size_t d = 0; d < dimension; ++d)
        {
            const auto half = 0.5 * parent.boundary.halfWidth[d];
            child.boundary.halfWidth[d] = half;
            child.boundary.centre[d] = (i >> d) & 1 ? parent.boundary.centre[d] - half
                                                    : parent.boundary.centre[d] + half;
        }
        nodes.push_back (child);
    }

    auto& node = nodes[nodeIndex];
    node.firstChild = firstChild;
    node.index = noIndex;

    auto& child = nodes[(size_t) childFor (node, point (parent.index))];
    addToCentreOfMass (child, point (parent.index));
    child.index = parent.index;
}

void SPTree::computeEdgeForces (const std::uint32_t* rowStarts, const std::uint32_t* columns, const double* values,
                                std::uint32_t rowBegin, std::uint32_t rowEnd, double* positiveForces) const noexcept
{
    for (auto n = rowBegin; n < rowEnd; ++n)
    {
        const auto* pn = point (n);
        double force[] = { positiveForces[n * dimension], positiveForces[n * dimension + 1] };
        for (auto k = rowStarts[n]; k < rowStarts[n + 1]; ++k)
        {
            const auto* pm = point (columns[k]);
            const double diff[] = { pn[0] - pm[0], pn[1] - pm[1] };
            const auto q = values[k] / (1.0 + diff[0] * diff[0] + diff[1] * diff[1]);
            force[0] += q * diff[0];
            force[1] += q * diff[1];
        }
        positiveForces[n * dimension] = force[0];
        positiveForces[n * dimension + 1] = force[1];
    }
}

void SPTree::computeNonEdgeForces (std::uint32_t pointIndex, double theta, double* negativeForce, double& sum) const noexcept
{
    if (nodes.empty())
        return;

    const auto* position = point (pointIndex);
    const auto thetaSquared = theta * theta;

    // Depth-first in child order, as a recursion would go; each level adds at most three
    // pending siblings, so the stack is bounded by the depth limit.
    std::array<std::uint32_t, 3 * (maxDepth + 1) + numChildren> pending;
    std::size_t top = 0;
    pending[top++] = 0;

    while (top > 0)
    {
        const auto& node = nodes[pending[--top]];
        if (node.cumulativeSize == 0 || (node.isLeaf() && node.index == pointIndex))
            continue;

        const double diff[] = { position[0] - node.centreOfMass[0], position[1] - node.centreOfMass[1] };
        const auto distanceSquared = diff[0] * diff[0] + diff[1] * diff[1];
        const auto maxWidth = std::max (node.boundary.halfWidth[0], node.boundary.halfWidth[1]);

        // maxWidth / sqrt (D) < theta without the root; a coinciding centre of mass (D = 0) opens the node.
        if (node.isLeaf() || maxWidth * maxWidth < thetaSquared * distanceSquared)
        {
            const auto q = 1.0 / (1.0 + distanceSquared);
            const auto mult = node.cumulativeSize * q;
            sum += mult;
            negativeForce[0] += mult * q * diff[0];
            negativeForce[1] += mult * q * diff[1];
            continue;
        }

        for (int i = numChildren; --i >= 0;)
            if (nodes[(std::size_t) (node.firstChild + i)].cumulativeSize > 0)
                pending[top++] = (std::uint32_t) (node.firstChild + i);
    }
}

void SPTree::getPointsInTreeOrder (std::vector<std::uint32_t>& order, std::vector<std::uint8_t>& seen) const
{
    seen.assign (order.size(), 0);
    std::size_t filled = 0;
    if (! nodes.empty())
        collectLeaves (0, order, seen, filled);

    // Duplicates and refused points are not stored: they follow in index order.
    for (std::uint32_t i = 0; i < order.size(); ++i)
        if (seen[i] == 0)
            order[filled++] = i;
}

void SPTree::collectLeaves (std::size_t nodeIndex, std::vector<std::uint32_t>& order, std::vector<std::uint8_t>& seen,
                            std::size_t& filled) const
{
    const auto& node = nodes[nodeIndex];
    if (! node.isLeaf())
    {
        for (int i = 0; i < numChildren; ++i)
            collectLeaves ((std::size_t) (node.firstChild + i), order, seen, filled);
    }
    else if (node.index < order.size())
    {
        order[filled++] = node.index;
        seen[node.index] = 1;
    }
}

} // namespace analysis
