#include "analysis/TSNE.h"

#include "analysis/SPTree.h"
#include "analysis/VpTree.h"
#include "analysis/WorkerPool.h"
#include "platform/StandardRandom.h"
#include "platform/UsableCores.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <memory>
#include <numeric>
#include <utility>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace analysis
{
namespace
{
    constexpr double largest = std::numeric_limits<double>::max();
    constexpr double smallest = std::numeric_limits<double>::min();
    constexpr double learningRate = 200.0;
    constexpr double initialMomentum = 0.5;
    constexpr double finalMomentum = 0.8;
    constexpr double exaggeration = 12.0;
    constexpr double gainStep = 0.2;
    constexpr double gainDecay = 0.8;
    constexpr double minimumGain = 0.01;
    constexpr double initialScale = 0.0001;
    constexpr double entropyTolerance = 1e-5;
    constexpr int maxSearchSteps = 200;
    constexpr int reportInterval = 50;

    void print (const char* message)
    {
        std::fputs (message, stdout);
        std::fflush (stdout);
    }

    /** One Gaussian value by the polar method; the second coordinate is discarded. */
    double gaussian()
    {
        double x, y, s;
        do
        {
            x = 2.0 * (platform::StandardRandom::next() / 32768.0) - 1.0;
            y = 2.0 * (platform::StandardRandom::next() / 32768.0) - 1.0;
            s = x * x + y * y;
        } while (s >= 1.0 || s == 0.0);
        return x * std::sqrt (-2.0 * std::log (s) / s);
    }

#if defined(__x86_64__)
    /** Whether the processor has the instruction that fetches a line for writing; the build
        targets every x86-64 processor, and not all of them do. */
    bool processorPrefetchesForWriting() noexcept
    {
        unsigned int a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid (0x80000001u, &a, &b, &c, &d) != 0 && (c & bit_PRFCHW) != 0;
    }

    const bool canPrefetchForWriting = processorPrefetchesForWriting();
#endif

    /** Asks for a cache line to be held for writing, or at least to be read into the cache. */
    inline void prefetchForWriting (const void* address) noexcept
    {
#if defined(__x86_64__)
        if (canPrefetchForWriting)
        {
            asm volatile("prefetchw %0" : : "m"(*static_cast<const char*> (address)));
            return;
        }
#endif
        __builtin_prefetch (address, 1);
    }

    int sign (double x) noexcept
    {
        return (x > 0.0) - (x < 0.0);
    }

    bool allFinite (const double* values, std::size_t count) noexcept
    {
        for (std::size_t i = 0; i < count; ++i)
            if (! std::isfinite (values[i]))
                return false;
        return true;
    }

    /** Searches the precision whose row of similarities has the given perplexity, and leaves
        that row, normalised, in p. The entry at selfIndex (if any) is held at the smallest double. */
    void fitRow (const double* squaredDistances, std::size_t count, double logPerplexity, double* p, std::size_t selfIndex)
    {
        double beta = 1.0, lowerBeta = -largest, upperBeta = largest, sumP = smallest;

        for (int step = 0; step < maxSearchSteps; ++step)
        {
            for (std::size_t m = 0; m < count; ++m)
                p[m] = std::exp (-beta * squaredDistances[m]);
            if (selfIndex < count)
                p[selfIndex] = smallest;

            sumP = smallest;
            double weighted = 0.0;
            for (std::size_t m = 0; m < count; ++m)
            {
                sumP += p[m];
                weighted += beta * squaredDistances[m] * p[m];
            }

            const auto entropyDifference = std::log (sumP) + weighted / sumP - logPerplexity;
            if (entropyDifference < entropyTolerance && -entropyDifference < entropyTolerance)
                break;

            if (entropyDifference > 0.0)
            {
                lowerBeta = beta;
                beta = (upperBeta == largest || upperBeta == -largest) ? beta * 2.0 : (beta + upperBeta) / 2.0;
            }
            else
            {
                upperBeta = beta;
                beta = (lowerBeta == -largest || lowerBeta == largest) ? beta / 2.0 : (beta + lowerBeta) / 2.0;
            }
        }

        for (std::size_t m = 0; m < count; ++m)
            p[m] /= sumP;
    }

    /** Leaves new elements uninitialised: the similarities' arrays are filled in full by the
        threads, each its own rows, and zeroing them first was a pass over tens of megabytes on
        one thread while the others waited. */
    template <typename T>
    struct UninitialisedAllocator : std::allocator<T>
    {
        template <typename U>
        struct rebind
        {
            using other = UninitialisedAllocator<U>;
        };

        UninitialisedAllocator() = default;
        template <typename U>
        UninitialisedAllocator (const UninitialisedAllocator<U>&) noexcept
        {
        }

        template <typename U>
        void construct (U* place) noexcept
        {
            ::new (static_cast<void*> (place)) U;
        }
        template <typename U, typename... Args>
        void construct (U* place, Args&&... args)
        {
            ::new (static_cast<void*> (place)) U (std::forward<Args> (args)...);
        }
    };

    template <typename T>
    using FilledByThreads = std::vector<T, UninitialisedAllocator<T>>;

    struct SparseMatrix
    {
        std::vector<std::uint32_t> rowStarts;
        FilledByThreads<std::uint32_t> columns;
        FilledByThreads<double> values;
    };
}

/** The working data of one layout and its steps. */
class TSNE::Run
{
public:
    Run (TSNE& o, double* x, int n, int d, double* y, const Parameters& p)
        : owner (o), X (x), N ((std::size_t) n), D ((std::size_t) d), output (y), params (p),
          K ((std::size_t) neighbourCount (p.perplexity)), exact (p.theta == 0.0), pool (threadsFor (n, o.threads))
    {
    }

    bool execute()
    {
        if (exact)
            dY.assign (2 * N, 0.0);
        uY.assign (2 * N, 0.0);
        gains.assign (2 * N, 1.0);

        if (! normaliseInput())
            return false;

        if (exact)
        {
            if (! computeDenseSimilarities())
                return false;
        }
        else
        {
            computeSparseSimilarities();
            symmetrise();
        }
        scaleSimilarities (exaggeration);

        if (! params.skipRandomInitialisation)
            for (std::size_t i = 0; i < 2 * N; ++i)
                output[i] = gaussian() * initialScale;
        else if (! allFinite (output, 2 * N))
            return owner.fail ("The start positions hold values that are not numbers.");

        positions.resize (2 * N);
        Y = positions.data();
        for (std::size_t i = 0; i < N; ++i)
            std::copy_n (output + 2 * order[i], 2, Y + 2 * i);

        const auto completed = iterate();
        for (std::size_t i = 0; i < N; ++i)
            std::copy_n (Y + 2 * i, 2, output + 2 * order[i]);

        return completed && computeFinalCost();
    }

private:
    TSNE& owner;
    double* X;
    const std::size_t N, D;
    /** The caller's positions, in input order. */
    double* output;
    /** The working positions: point i of the run is input row order[i]. The run takes the
        points in the neighbour tree's order, which keeps similar points, and with them their
        edges and tree nodes, close together in memory. */
    std::vector<double> positions;
    double* Y = nullptr;
    std::vector<std::uint32_t> order;
    /** The place in the run of input row n: the inverse of order. */
    std::vector<std::uint32_t> workingIndex;
    const Parameters params;
    const std::size_t K;
    const bool exact;
    WorkerPool pool;

    std::vector<double> dY, uY, gains;
    SparseMatrix sparseP;
    std::vector<double> denseP, denseQ;
    std::vector<double> positive, negative, pointSums;
    /** Per block of blockSize points: the share of the normalisation. Blocks are fixed
        whatever the number of threads, and their sums are added in block order, so the totals
        do not depend on it. */
    std::vector<double> blockSums;
    /** The extent of the positions as the step left them, by block, then in all. */
    std::vector<SPTree::Extent> blockExtents;
    SPTree::Extent extent;
    bool extentMeasured = false;
    /** The mean of the positions, which the next step takes off as it moves them: the forces do
        not change when all points move together, and a pass of its own over the points, and a
        wait for every thread, are saved at every step. */
    double pendingMean[2] = { 0.0, 0.0 };
    /** The similarities and positions as the edge forces read them, in floats. */
    std::vector<float> edgeValues, edgePositions;
    /** The similarities' columns in 16 bits, on maps small enough: a quarter less to read per edge. */
    std::vector<std::uint16_t> shortColumns;
    std::vector<std::uint32_t> treeOrder;
    std::vector<std::uint8_t> seen;
    SPTree tree;
    bool exaggerated = true;
    int forceEvaluations = 0;

    double* row (std::size_t n) const noexcept { return X + n * D; }

    /** Small maps are not worth waking threads for; results do not depend on the count. */
    static int threadsFor (int numPoints, int requested)
    {
        constexpr int pointsPerThread = 64;
        if (requested <= 0)
            requested = platform::getNumUsableCores();
        return std::clamp (numPoints / pointsPerThread, 1, requested);
    }

    template <typename Body>
    void forEachPoint (Body&& body)
    {
        pool.forEach (N, [&] (std::size_t begin, std::size_t end) { body (begin, end); });
    }

    /** Small enough to even out the uneven cost of points between threads, large enough that
        the sums over blocks cost nothing beside the loops. */
    static constexpr std::size_t blockSize = 64;

    std::size_t numBlocks() const noexcept { return (N + blockSize - 1) / blockSize; }

    /** Calls body (block, begin, end) for each block of points. */
    template <typename Body>
    void forEachBlock (Body&& body)
    {
        pool.forEach (numBlocks(), [&] (std::size_t firstBlock, std::size_t lastBlock) {
            for (auto b = firstBlock; b < lastBlock; ++b)
                body (b, b * blockSize, std::min (N, (b + 1) * blockSize));
        });
    }

    /** Sums in point order, so that the total does not depend on the thread count. */
    static double sumInOrder (const std::vector<double>& values) noexcept
    {
        double total = 0.0;
        for (const auto value : values)
            total += value;
        return total;
    }

    bool normaliseInput()
    {
        if (! allFinite (X, N * D))
            return owner.fail ("The feature values hold values that are not numbers.");

        if (areRowsAlike (X, (int) N, (int) D))
            return owner.fail ("All feature vectors are identical: there is nothing to arrange.");

        std::vector<double> mean (D, 0.0);
        for (std::size_t n = 0; n < N; ++n)
            for (std::size_t d = 0; d < D; ++d)
                mean[d] += row (n)[d];
        for (auto& m : mean)
            m /= (double) N;

        double maxAbsolute = 0.0;
        for (std::size_t n = 0; n < N; ++n)
            for (std::size_t d = 0; d < D; ++d)
            {
                row (n)[d] -= mean[d];
                maxAbsolute = std::max (maxAbsolute, std::abs (row (n)[d]));
            }

        // Identical vectors leave nothing to scale by, and nothing to lay out.
        if (! (maxAbsolute > 0.0))
            return owner.fail ("All feature vectors are identical: there is nothing to arrange.");

        for (std::size_t i = 0; i < N * D; ++i)
            X[i] /= maxAbsolute;

        // Values near the largest double overflow the centring.
        if (! allFinite (X, N * D))
            return owner.fail ("The feature values are too large to arrange.");
        return true;
    }

    /** The K nearest neighbours of every row and their similarities, fitted to the perplexity.
        Row i is input row order[i], and its columns are numbered in that order too: similar
        rows lie close together, so the passes over the rows that follow, and the layout's
        edges, read memory close to where they already are. */
    void computeSparseSimilarities()
    {
        sparseP.rowStarts.resize (N + 1);
        for (std::size_t i = 0; i <= N; ++i)
            sparseP.rowStarts[i] = (std::uint32_t) (i * K);
        sparseP.columns.resize (N * K);
        sparseP.values.resize (N * K);

        if (params.perplexity > (double) K)
            print ("Perplexity should be lower than K!\n");

        // The tree draws its vantage points on this thread, before the random start.
        VpTree vpTree;
        vpTree.create (X, (int) N, (int) D);
        const auto& treeRows = vpTree.getRowsInTreeOrder();
        order.assign (treeRows.begin(), treeRows.end());
        workingIndex.resize (N);
        for (std::size_t i = 0; i < N; ++i)
            workingIndex[order[i]] = (std::uint32_t) i;
        if (K == 0)
            return;

        const auto logPerplexity = std::log (params.perplexity);
        forEachPoint ([&] (std::size_t begin, std::size_t end) {
            constexpr std::size_t atOnce = VpTree::maxTargetsAtOnce;
            std::vector<VpTree::Neighbour> neighbours[atOnce];
            const double* targets[atOnce];
            std::vector<double> squaredDistances (K);
            // Rows taken in the tree's order search the same branches one after another, and
            // so are searched together.
            for (auto first = begin; first < end; first += atOnce)
            {
                const auto count = std::min (atOnce, end - first);
                for (std::size_t t = 0; t < count; ++t)
                    targets[t] = row ((std::size_t) order[first + t]);
                vpTree.search (targets, (int) count, (int) K + 1, neighbours);

                for (std::size_t t = 0; t < count; ++t)
                {
                    const auto i = first + t;
                    // The first result is taken to be the point itself.
                    for (std::size_t m = 0; m < K; ++m)
                    {
                        const auto& neighbour = neighbours[t][m + 1];
                        squaredDistances[m] = neighbour.distance * neighbour.distance;
                        sparseP.columns[i * K + m] = workingIndex[(std::size_t) neighbour.index];
                    }
                    fitRow (squaredDistances.data(), K, logPerplexity, sparseP.values.data() + i * K, K);
                }
            }
        });
    }

    /** P' = (P + Pᵀ) / 2 over the sparse rows. Row i of the result holds row i's own entries,
        each with its mirror added where there is one, then the entries of other rows that reach
        it without a mirror, in the order of those rows' input rows. Every pass but two short
        sums runs on the pool, and the result does not depend on the number of threads. */
    void symmetrise()
    {
        const auto& starts = sparseP.rowStarts;
        const auto& columns = sparseP.columns;
        const auto& values = sparseP.values;
        if (K == 0)
            return;

        // Where entry (i, j) finds its mirror (j, i), or no mirror. A row's neighbours are
        // mostly rows near it, so the counts of the threads' incoming entries seldom share a
        // cache line with another thread's.
        constexpr auto none = std::numeric_limits<std::uint32_t>::max();
        FilledByThreads<std::uint32_t> mirror (columns.size());
        std::vector<std::uint32_t> incomingCounts (N + 1, 0);
        forEachPoint (
            [&] (std::size_t begin, std::size_t end)
            {
                for (auto i = begin; i < end; ++i)
                    for (auto k = starts[i]; k < starts[i + 1]; ++k)
                    {
                        const auto j = columns[k];
                        mirror[k] = none;
                        for (auto l = starts[j]; l < starts[j + 1]; ++l)
                            if (columns[l] == i)
                            {
                                mirror[k] = l;
                                break;
                            }
                        if (mirror[k] == none)
                            std::atomic_ref (incomingCounts[j]).fetch_add (1, std::memory_order_relaxed);
                    }
            });

        // Before symmetrising every row holds K entries, so an entry's row is its place over K,
        // and the entry's place had its rows been stored in input order is the key that puts a
        // row's incoming entries in their rows' input order.
        const auto inputPlace = [&] (std::uint32_t k) { return (std::uint64_t) order[k / K] * K + k % K; };

        // The entries that reach each row without a mirror: placed as the threads come to them,
        // then put in order.
        std::vector<std::uint32_t> incomingStarts (N + 1, 0);
        for (std::size_t i = 0; i < N; ++i)
            incomingStarts[i + 1] = incomingStarts[i] + incomingCounts[i];
        FilledByThreads<std::uint32_t> incoming (incomingStarts[N]);
        std::copy (incomingStarts.begin(), incomingStarts.end() - 1, incomingCounts.begin());
        forEachPoint (
            [&] (std::size_t begin, std::size_t end)
            {
                for (auto i = begin; i < end; ++i)
                    for (auto k = starts[i]; k < starts[i + 1]; ++k)
                        if (mirror[k] == none)
                            incoming[std::atomic_ref (incomingCounts[columns[k]]).fetch_add (1, std::memory_order_relaxed)] = k;
            });

        SparseMatrix result;
        result.rowStarts.assign (N + 1, 0);
        for (std::size_t i = 0; i < N; ++i)
            result.rowStarts[i + 1] =
                result.rowStarts[i] + (starts[i + 1] - starts[i]) + (incomingStarts[i + 1] - incomingStarts[i]);
        result.columns.resize (result.rowStarts[N]);
        result.values.resize (result.rowStarts[N]);

        std::vector<double> rowSums (N, 0.0);
        forEachPoint ([&] (std::size_t begin, std::size_t end) {
            for (auto i = begin; i < end; ++i)
            {
                std::sort (incoming.begin() + incomingStarts[i], incoming.begin() + incomingStarts[i + 1],
                           [&] (std::uint32_t a, std::uint32_t b) { return inputPlace (a) < inputPlace (b); });

                auto fill = result.rowStarts[i];
                for (auto k = starts[i]; k < starts[i + 1]; ++k, ++fill)
                {
                    result.columns[fill] = columns[k];
                    result.values[fill] = (mirror[k] != none ? values[k] + values[mirror[k]] : values[k]) * 0.5;
                }
                for (auto slot = incomingStarts[i]; slot < incomingStarts[i + 1]; ++slot, ++fill)
                {
                    result.columns[fill] = incoming[slot] / (std::uint32_t) K;
                    result.values[fill] = values[incoming[slot]] * 0.5;
                }
                double sum = 0.0;
                for (auto k = result.rowStarts[i]; k < fill; ++k)
                    sum += result.values[k];
                rowSums[i] = sum;
            }
        });

        sparseP = std::move (result);
        const auto total = sumInOrder (rowSums);
        if (total > 0.0)
            scaleSimilarities (1.0 / total);
    }

    bool computeDenseSimilarities()
    {
        order.resize (N);
        std::iota (order.begin(), order.end(), 0u);

        try
        {
            denseP.assign (N * N, 0.0);
            denseQ.assign (N * N, 0.0);
        }
        catch (const std::bad_alloc&)
        {
            return owner.fail ("Memory allocation failed!\n");
        }

        const auto logPerplexity = std::log (params.perplexity);
        forEachPoint ([&] (std::size_t begin, std::size_t end) {
            std::vector<double> squaredDistances (N);
            for (auto n = begin; n < end; ++n)
            {
                for (std::size_t m = 0; m < N; ++m)
                {
                    double sum = 0.0;
                    for (std::size_t d = 0; d < D; ++d)
                        sum += (row (n)[d] - row (m)[d]) * (row (n)[d] - row (m)[d]);
                    squaredDistances[m] = sum;
                }
                fitRow (squaredDistances.data(), N, logPerplexity, denseP.data() + n * N, n);
            }
        });

        for (std::size_t n = 0; n < N; ++n)
            for (std::size_t m = n + 1; m < N; ++m)
                denseP[n * N + m] = denseP[m * N + n] = denseP[n * N + m] + denseP[m * N + n];

        const auto total = sumInOrder (denseP);
        if (total > 0.0)
            scaleSimilarities (1.0 / total);
        return true;
    }

    void scaleSimilarities (double factor)
    {
        if (exact)
        {
            for (auto& value : denseP)
                value *= factor;
            return;
        }

        auto& values = sparseP.values;
        edgeValues.resize (values.size());
        constexpr std::size_t valuesPerChunk = 4096;
        pool.forEach ((values.size() + valuesPerChunk - 1) / valuesPerChunk,
                      [&] (std::size_t firstChunk, std::size_t lastChunk)
                      {
                          for (auto k = firstChunk * valuesPerChunk; k < std::min (values.size(), lastChunk * valuesPerChunk); ++k)
                          {
                              values[k] *= factor;
                              edgeValues[k] = (float) values[k];
                          }
                      });
    }

    bool iterate()
    {
        positive.assign (2 * N, 0.0);
        negative.assign (2 * N, 0.0);
        pointSums.assign (N, 0.0);
        blockSums.assign (numBlocks(), 0.0);
        blockExtents.assign (numBlocks(), {});
        treeOrder.assign (N, 0);
        edgePositions.resize (2 * N);
        std::copy (Y, Y + 2 * N, edgePositions.begin());
        if (! exact && N <= std::size_t (std::numeric_limits<std::uint16_t>::max()) + 1)
            shortColumns.assign (sparseP.columns.begin(), sparseP.columns.end());

        auto momentum = initialMomentum;
        bool cancelled = false;

        for (int t = 0; t < params.iterations && ! cancelled; ++t)
        {
            if (exact)
            {
                computeExactGradient();
                forEachBlock ([&] (std::size_t b, std::size_t begin, std::size_t end) {
                    step (b, begin, end, momentum, [&] (std::size_t i) { return dY[i]; });
                });
            }
            else
            {
                stepBarnesHut (momentum);
            }

            if (! measureStep())
                return owner.fail ("The layout diverged: a position is not a number.");

            if (t == params.exaggerationEnd)
            {
                scaleSimilarities (1.0 / exaggeration);
                exaggerated = false;
            }
            if (t == params.momentumSwitch)
                momentum = finalMomentum;

            if (t > 0 && (t % reportInterval == 0 || t == params.iterations - 1))
            {
                if (owner.progressCallback)
                    owner.progressCallback ((float) (t / (double) params.iterations), progressMessage);
                if (owner.cancelCallback && owner.cancelCallback())
                    cancelled = true;
            }
        }

        centreOutput();
        return ! cancelled;
    }

    /** Moves block b's points by the gradient that gradientAt (i) gives for coordinate i, less
        the mean the last step left, writes the positions the edge forces read and measures the
        block's extent, for the mean and for the box the next tree is made in. */
    template <typename Gradient>
    void step (std::size_t b, std::size_t begin, std::size_t end, double momentum, Gradient&& gradientAt) noexcept
    {
        // Other threads read these positions during the step before (the tree's sort, the
        // edges of their rows): each line must be taken back from their caches before it is
        // written, and asked for all at once the waits overlap instead of coming one by one.
        for (auto line = 2 * begin; line < 2 * end; line += 64 / sizeof (double))
            prefetchForWriting (Y + line);
        for (auto line = 2 * begin; line < 2 * end; line += 64 / sizeof (float))
            prefetchForWriting (edgePositions.data() + line);

        SPTree::Extent blockExtent;
        for (auto n = begin; n < end; ++n)
        {
            for (auto i = 2 * n; i < 2 * n + 2; ++i)
            {
                const auto gradient = gradientAt (i);
                gains[i] = sign (gradient) != sign (uY[i]) ? gains[i] + gainStep : gains[i] * gainDecay;
                gains[i] = std::max (gains[i], minimumGain);
                uY[i] = momentum * uY[i] - learningRate * gains[i] * gradient;
                Y[i] = (Y[i] - pendingMean[i & 1]) + uY[i];
                edgePositions[i] = (float) Y[i];
            }
            blockExtent.add (Y + 2 * n);
        }
        blockExtents[b] = blockExtent;
    }

    /** Sums the blocks' extents the step left, in block order so that neither the mean nor the
        next tree depends on the number of threads; false when a position is not a number. */
    bool measureStep()
    {
        extent = {};
        for (const auto& blockExtent : blockExtents)
            extent.add (blockExtent);
        if (! std::isfinite (extent.sum[0]) || ! std::isfinite (extent.sum[1]))
            return false;

        pendingMean[0] = extent.sum[0] / (double) N;
        pendingMean[1] = extent.sum[1] / (double) N;
        extentMeasured = true;
        return true;
    }

    /** Takes off the mean the last step left: the caller is given its positions centred. The
        tree made after this measures its own box. */
    void centreOutput()
    {
        forEachPoint ([&] (std::size_t begin, std::size_t end) {
            for (auto i = 2 * begin; i < 2 * end; ++i)
            {
                Y[i] -= pendingMean[i & 1];
                edgePositions[i] = (float) Y[i];
            }
        });
        pendingMean[0] = pendingMean[1] = 0.0;
        extentMeasured = false;
    }

    /** Builds the tree over Y and fills positive, negative and each point's share of the
        normalisation; returns the normalisation. Points are visited in tree order, so that
        neighbouring queries walk the same nodes while they are in the cache. Points move
        little between steps, so the order is refreshed only now and then. */
    double computeForces()
    {
        constexpr int orderRefreshInterval = 16;
        if (extentMeasured)
            tree.build (Y, (std::uint32_t) N, &pool, extent);
        else
            tree.build (Y, (std::uint32_t) N, &pool);
        if (forceEvaluations++ % orderRefreshInterval == 0)
            tree.getPointsInTreeOrder (treeOrder, seen);

        pool.forEach (numBlocks(), [&] (std::size_t firstBlock, std::size_t lastBlock) {
            const auto begin = firstBlock * blockSize, end = std::min (N, lastBlock * blockSize);
            // The edges row by row: the similarities are then read in one run from memory, and
            // the rows, in the neighbour tree's order, reach positions close together. All the
            // range's edges come before its walks, so that their stream, read once, does not
            // push the tree's nodes, read by every walk, out of the cache at every block.
            std::fill (positive.begin() + (std::ptrdiff_t) (2 * begin), positive.begin() + (std::ptrdiff_t) (2 * end), 0.0);
            if (shortColumns.empty())
                SPTree::computeEdgeForces (edgePositions.data(), sparseP.rowStarts.data(), sparseP.columns.data(),
                                           edgeValues.data(), (std::uint32_t) begin, (std::uint32_t) end, positive.data());
            else
                SPTree::computeEdgeForces (edgePositions.data(), sparseP.rowStarts.data(), shortColumns.data(),
                                           edgeValues.data(), (std::uint32_t) begin, (std::uint32_t) end, positive.data());

            for (auto b = firstBlock; b < lastBlock; ++b)
            {
                double blockSum = 0.0;
                for (auto position = b * blockSize; position < std::min (N, (b + 1) * blockSize); ++position)
                {
                    // Walked in the map tree's order, a point's position and forces lie where
                    // the step, on whichever thread took its block, last wrote them, and the walk
                    // needs the position before anything else: asked for a few walks ahead, both
                    // lines have arrived by the time it starts.
                    constexpr std::size_t walksAhead = 8;
                    if (position + walksAhead < N)
                    {
                        const auto later = treeOrder[position + walksAhead];
                        __builtin_prefetch (Y + 2 * later);
                        prefetchForWriting (negative.data() + 2 * later);
                    }
                    const auto n = treeOrder[position];
                    negative[2 * n] = negative[2 * n + 1] = 0.0;
                    double pointSum = 0.0;
                    tree.computeNonEdgeForces (n, params.theta, negative.data() + 2 * n, pointSum);
                    blockSum += pointSum;
                }
                blockSums[b] = blockSum;
            }
        });
        return sumInOrder (blockSums);
    }

    /** The gradient needs the normalisation over all points, so it is formed in the pass that
        takes the step, as each coordinate is moved: never stored, it costs no pass of its own
        over memory. */
    void stepBarnesHut (double momentum)
    {
        const auto sumQ = computeForces();
        forEachBlock ([&] (std::size_t b, std::size_t begin, std::size_t end) {
            step (b, begin, end, momentum, [&] (std::size_t i) { return positive[i] - negative[i] / sumQ; });
        });
    }

    /** Fills denseQ with the unnormalised output similarities and returns their sum. */
    double computeDenseQ()
    {
        forEachPoint ([&] (std::size_t begin, std::size_t end) {
            for (auto n = begin; n < end; ++n)
            {
                pointSums[n] = 0.0;
                for (std::size_t m = 0; m < N; ++m)
                {
                    if (m == n)
                    {
                        denseQ[n * N + m] = 0.0;
                        continue;
                    }
                    const auto dx = Y[2 * n] - Y[2 * m], dy = Y[2 * n + 1] - Y[2 * m + 1];
                    denseQ[n * N + m] = 1.0 / (1.0 + dx * dx + dy * dy);
                    pointSums[n] += denseQ[n * N + m];
                }
            }
        });
        return sumInOrder (pointSums);
    }

    void computeExactGradient()
    {
        const auto sumQ = computeDenseQ();
        forEachPoint ([&] (std::size_t begin, std::size_t end) {
            for (auto n = begin; n < end; ++n)
            {
                double gradient[2] = { 0.0, 0.0 };
                for (std::size_t m = 0; m < N; ++m)
                {
                    if (m == n)
                        continue;
                    const auto q = denseQ[n * N + m];
                    const auto mult = (denseP[n * N + m] - q / sumQ) * q;
                    gradient[0] += mult * (Y[2 * n] - Y[2 * m]);
                    gradient[1] += mult * (Y[2 * n + 1] - Y[2 * m + 1]);
                }
                dY[2 * n] = gradient[0];
                dY[2 * n + 1] = gradient[1];
            }
        });
    }

    static double divergenceTerm (double p, double q) noexcept
    {
        return p * std::log ((p + FLT_MIN) / (q + FLT_MIN));
    }

    bool computeFinalCost()
    {
        // A run too short to end the exaggeration is measured against the true similarities.
        if (exaggerated)
            scaleSimilarities (1.0 / exaggeration);

        std::vector<double> costs (N, 0.0);

        if (exact)
        {
            const auto sumQ = computeDenseQ();
            forEachPoint ([&] (std::size_t begin, std::size_t end) {
                for (auto n = begin; n < end; ++n)
                    for (std::size_t m = 0; m < N; ++m)
                        if (m != n)
                            costs[n] += divergenceTerm (denseP[n * N + m], denseQ[n * N + m] / sumQ);
            });
        }
        else
        {
            const auto sumQ = computeForces();
            forEachPoint ([&] (std::size_t begin, std::size_t end) {
                for (auto n = begin; n < end; ++n)
                    for (auto k = sparseP.rowStarts[n]; k < sparseP.rowStarts[n + 1]; ++k)
                    {
                        const auto m = sparseP.columns[k];
                        const auto dx = Y[2 * n] - Y[2 * m], dy = Y[2 * n + 1] - Y[2 * m + 1];
                        costs[n] += divergenceTerm (sparseP.values[k], 1.0 / (1.0 + dx * dx + dy * dy) / sumQ);
                    }
            });
        }

        owner.finalCost = sumInOrder (costs);
        owner.pointCosts.assign (N, 0.0);
        for (std::size_t i = 0; i < N; ++i)
            owner.pointCosts[order[i]] = costs[i];
        return true;
    }
};

bool TSNE::areRowsAlike (const double* X, int N, int D) noexcept
{
    // Far below any real difference between two sounds' features, far above the rounding of
    // the same sound analysed twice.
    constexpr double relativeTolerance = 1e-9;

    if (X == nullptr || N < 2 || D < 1)
        return true;

    const auto count = (std::size_t) N * (std::size_t) D;
    double scale = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        scale = std::max (scale, std::abs (X[i]));

    const auto tolerance = relativeTolerance * std::max (scale, 1.0);
    for (std::size_t n = 1; n < (std::size_t) N; ++n)
        for (std::size_t d = 0; d < (std::size_t) D; ++d)
            if (! (std::abs (X[n * (std::size_t) D + d] - X[d]) <= tolerance))
                return false;
    return true;
}

bool TSNE::fail (const juce::String& message)
{
    errorMessage = message.trimEnd();
    print ((errorMessage + "\n").toRawUTF8());
    return false;
}

bool TSNE::run (double* X, int N, int D, double* Y, int outputDimensions, double perplexity, double theta,
                int seed, bool skipRandomInitialisation, int iterations, int exaggerationEnd, int momentumSwitch)
{
    return run (X, N, D, Y, outputDimensions,
                { perplexity, theta, seed, skipRandomInitialisation, iterations, exaggerationEnd, momentumSwitch });
}

bool TSNE::run (double* X, int N, int D, double* Y, int outputDimensions, const Parameters& parameters)
{
    errorMessage = {};
    finalCost = 0.0;
    pointCosts.clear();

    platform::StandardRandom::seed ((std::uint32_t) parameters.seed);

    if (! (parameters.perplexity >= 0.0) || ! std::isfinite (parameters.perplexity))
        return fail ("The perplexity must be a number of at least 0.\n");
    if (3.0 * parameters.perplexity > N - 1)
        return fail ("Perplexity too large for the number of data points!\n");
    if (outputDimensions != 2)
        return fail ("Only two output dimensions are supported.\n");
    if (D < 1 || X == nullptr || Y == nullptr)
        return fail ("There are no feature values to arrange.\n");
    if (! (parameters.theta >= 0.0) || ! std::isfinite (parameters.theta))
        return fail ("Theta must be a number of at least 0.\n");
    // Both similarity triangles must fit 32-bit entry positions.
    if (2.0 * N * neighbourCount (parameters.perplexity) >= (double) std::numeric_limits<std::uint32_t>::max())
        return fail ("Too many samples for one layout.\n");

    try
    {
        Run layout (*this, X, N, D, Y, parameters);
        return layout.execute();
    }
    catch (const std::bad_alloc&)
    {
        return fail ("Memory allocation failed!\n");
    }
}
} // namespace analysis
