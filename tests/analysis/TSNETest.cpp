/*
 * Checks the t-SNE layout for its limits, its failures and the repeatability of its results.
 * makeBlobs supplies points in known clusters, and layOut runs them with a fixed seed and the
 * perplexity that TSNE picks for their number. Tests that need callbacks, shorter runs or the
 * changed input call run themselves. Since run rescales its input in place, data that is used
 * twice is copied first.
 */
#include <gtest/gtest.h>

#include "analysis/TSNE.h"

#include <cmath>
#include <random>
#include <vector>

using analysis::TSNE;

namespace
{
/** Gaussian blobs in D dimensions, point n in blob n % numBlobs. */
std::vector<double> makeBlobs (int N, int D, int numBlobs, double separation, unsigned seed)
{
    // The seed fixes the random sequence, so a test sees the same points on each run with the same
    // standard library.
    std::mt19937 generator (seed);
    std::normal_distribution<double> normal;
    std::vector<double> X ((std::size_t) (N * D));
    // Each blob is moved along an axis of its own, which needs no more blobs than dimensions. Two
    // centres are then separation × √2 apart, about 11.3 for a separation of 8, against noise of
    // deviation 1.
    for (int n = 0; n < N; ++n)
        for (int d = 0; d < D; ++d)
            X[(std::size_t) (n * D + d)] = (d == n % numBlobs ? separation : 0.0) + normal (generator);
    return X;
}

struct Layout
{
    bool ok = false;
    std::vector<double> Y;
    juce::String error;
};

// Takes X by value because run centres and scales it in place. The caller's points stay usable,
// which the test with the copied vectors depends on.
Layout layOut (std::vector<double> X, int N, int D, int threads = 0, double theta = 0.5)
{
    TSNE tsne;
    tsne.setNumThreads (threads);
    Layout layout;
    layout.Y.assign ((std::size_t) N * 2, 0.0);
    layout.ok = tsne.run (X.data(), N, D, layout.Y.data(), 2, TSNE::perplexityForSamples (N), theta, 825, false);
    layout.error = tsne.getErrorMessage();
    return layout;
}

bool allFinite (const std::vector<double>& values)
{
    return std::all_of (values.begin(), values.end(), [] (double v) { return std::isfinite (v); });
}

/** The smallest gap between blob centres over the largest distance of a point from its centre. */
double separationRatio (const std::vector<double>& Y, int N, int numBlobs)
{
    // The centres are means over N / numBlobs points in integer division, so N has to be a
    // multiple of numBlobs.
    std::vector<double> centres ((std::size_t) numBlobs * 2, 0.0);
    for (int n = 0; n < N; ++n)
        for (int d = 0; d < 2; ++d)
            centres[(std::size_t) (n % numBlobs * 2 + d)] += Y[(std::size_t) (n * 2 + d)] / (N / numBlobs);

    double spread = 0.0, gap = 1e300;
    for (int n = 0; n < N; ++n)
        spread = std::max (spread, std::hypot (Y[(size_t) n * 2] - centres[(size_t) (n % numBlobs * 2)],
                                               Y[(size_t) n * 2 + 1] - centres[(size_t) (n % numBlobs * 2 + 1)]));
    for (int a = 0; a < numBlobs; ++a)
        for (int b = a + 1; b < numBlobs; ++b)
            gap = std::min (gap, std::hypot (centres[(size_t) a * 2] - centres[(size_t) b * 2],
                                             centres[(size_t) a * 2 + 1] - centres[(size_t) b * 2 + 1]));
    // Above 1, even the farthest point is closer to its own centre than any two centres are to
    // each other.
    return gap / spread;
}
}

TEST (TSNE, PerplexityAndNeighbourCountForMapSizes)
{
    // The rows fit a perplexity of (N − 1) / 3 in whole numbers, at most 25, with three neighbours
    // for each unit: 75 points give 74 / 3 = 24 and 72 neighbours. That never asks for more
    // neighbours than there are other points.
    const struct { int N, perplexity, K; } table[] = {
        { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 }, { 3, 0, 0 }, { 4, 1, 3 }, { 7, 2, 6 },
        { 75, 24, 72 }, { 76, 25, 75 }, { 5000, 25, 75 },
    };
    for (const auto& row : table)
    {
        EXPECT_EQ (TSNE::perplexityForSamples (row.N), row.perplexity) << row.N;
        EXPECT_EQ (TSNE::neighbourCount (TSNE::perplexityForSamples (row.N)), row.K) << row.N;
    }
}

TEST (TSNE, SmallMapsFollowThePerplexityRule)
{
    for (const int N : { 0, 1 })
    {
        // At least one point is generated even for N = 0, so that the data pointer refers to real
        // memory.
        const auto layout = layOut (makeBlobs (std::max (N, 1), 3, 1, 0.0, 1), N, 3);
        EXPECT_FALSE (layout.ok) << N;
        EXPECT_TRUE (layout.error.isNotEmpty()) << N;
    }

    // Two and three points get a perplexity of 0 and still have to be laid out with finite
    // positions.
    for (const int N : { 2, 3, 4, 5 })
    {
        const auto layout = layOut (makeBlobs (N, 3, 1, 0.0, (unsigned) N), N, 3);
        EXPECT_TRUE (layout.ok) << N << " " << layout.error;
        EXPECT_TRUE (allFinite (layout.Y)) << N;
    }

    // Too large a perplexity for the points is refused.
    TSNE tsne;
    auto X = makeBlobs (10, 3, 1, 0.0, 3);
    std::vector<double> Y (20);
    // By the table above a perplexity of 25 means 75 neighbours, but each point has only nine
    // others.
    EXPECT_FALSE (tsne.run (X.data(), 10, 3, Y.data(), 2, 25.0, 0.5, 825, false));
    EXPECT_EQ (tsne.getErrorMessage(), "Perplexity too large for the number of data points!");
}

TEST (TSNE, CopiesOfOneVectorAreIdenticalWhateverTheirRounding)
{
    // Values whose mean does not come out exact: centring leaves rounding that rescaling would blow up.
    const std::vector<double> row { 0.1, 0.7, 1.0 / 3.0, 2.0 / 7.0, 0.9999999, 1e-3 };
    const auto D = (int) row.size();

    for (const int copies : { 2, 4, 5, 7, 8 })
    {
        std::vector<double> X;
        for (int n = 0; n < copies; ++n)
            X.insert (X.end(), row.begin(), row.end());

        EXPECT_TRUE (TSNE::areRowsAlike (X.data(), copies, D)) << copies;
        const auto layout = layOut (X, copies, D);
        EXPECT_FALSE (layout.ok) << copies;
        EXPECT_TRUE (layout.error.contains ("identical")) << copies << " " << layout.error;

        // The change is made after layOut has worked on its own copy. A difference of one
        // millionth in one value is far above rounding and has to count.
        X.back() += 1e-6;
        EXPECT_FALSE (TSNE::areRowsAlike (X.data(), copies, D)) << copies << ": a real difference";
    }
}

TEST (TSNE, IdenticalFeatureVectorsNeverGiveNumbersThatAreNot)
{
    // Every sample silent: nothing to arrange, a clean failure.
    auto allSame = layOut (std::vector<double> (40 * 5, 0.25), 40, 5);
    EXPECT_FALSE (allSame.ok);
    EXPECT_TRUE (allSame.error.contains ("identical"));

    // A third of the samples silent among others: they are laid out, apart from each other.
    auto X = makeBlobs (120, 6, 3, 6.0, 2);
    for (int n = 0; n < 120; n += 3)
        for (int d = 0; d < 6; ++d)
            X[(std::size_t) (n * 6 + d)] = 0.0;
    const auto layout = layOut (X, 120, 6);
    ASSERT_TRUE (layout.ok) << layout.error;
    EXPECT_TRUE (allFinite (layout.Y));
    // The zeroed points have the same input, but no two of them may share both coordinates.
    for (int a = 0; a < 120; a += 3)
        for (int b = a + 3; b < 120; b += 3)
            EXPECT_FALSE (layout.Y[(size_t) a * 2] == layout.Y[(size_t) b * 2] && layout.Y[(size_t) a * 2 + 1] == layout.Y[(size_t) b * 2 + 1]);

    // 1.7e308 is finite by itself, but two of them add up to infinity.
    for (const double bad : { (double) NAN, (double) INFINITY, 1.7e308 })
    {
        auto damaged = makeBlobs (30, 4, 2, 5.0, 4);
        // Index 17 is point 4 and index 21 is point 5, both in dimension 1. Sharing a column makes
        // the two values meet in the same sum.
        damaged[17] = damaged[21] = bad;
        const auto refused = layOut (damaged, 30, 4);
        EXPECT_FALSE (refused.ok) << bad;
        EXPECT_TRUE (refused.error.isNotEmpty()) << bad;
    }
}

TEST (TSNE, ReportsTwentyTimesAndCancelsAtReportPoints)
{
    const auto X = makeBlobs (60, 5, 3, 5.0, 5);

    // Cancelling at the last report still has to return false, although nearly all the work is
    // done by then. A value of 0 stands for no cancelling.
    struct Case { int cancelAtReport; bool expectedResult; int expectedReports; };
    for (const auto& c : { Case { 0, true, 20 }, Case { 1, false, 1 }, Case { 20, false, 20 } })
    {
        TSNE tsne;
        std::vector<float> fractions;
        tsne.progressCallback = [&] (float fraction, const juce::String& message) {
            fractions.push_back (fraction);
            EXPECT_EQ (message, "Arranging...");
        };
        // Compares the number of reports so far. In the case with 0 it would be true before the
        // first report, so the expected success also shows that cancelling is asked about only
        // after a report.
        tsne.cancelCallback = [&] { return (int) fractions.size() == c.cancelAtReport; };

        auto input = X;
        std::vector<double> Y (120);
        EXPECT_EQ (tsne.run (input.data(), 60, 5, Y.data(), 2, 19.0, 0.5, 825, false), c.expectedResult);
        ASSERT_EQ ((int) fractions.size(), c.expectedReports);
        // The reports come in steps of 1 / 20, except that the last one stays at 0.999 instead of
        // claiming 1.
        EXPECT_FLOAT_EQ (fractions.front(), 0.05f);
        if (c.expectedReports == 20)
        {
            EXPECT_FLOAT_EQ (fractions[18], 0.95f);
            EXPECT_FLOAT_EQ (fractions.back(), 0.999f);
        }
    }
}

TEST (TSNE, SameSeedSameLayoutWhateverTheThreadCount)
{
    const auto X = makeBlobs (400, 8, 4, 4.0, 6);
    const auto single = layOut (X, 400, 8, 1);
    const auto eight = layOut (X, 400, 8, 8);
    ASSERT_TRUE (single.ok && eight.ok);
    // Compared without a tolerance. Floating-point sums depend on their order, so threads may
    // share the work only in a way that leaves the order of additions unchanged.
    EXPECT_EQ (single.Y, eight.Y);

    // Large enough for the tree to be built on the threads too; a short run is enough.
    constexpr int large = 2500;
    const auto largeX = makeBlobs (large, 8, 6, 4.0, 10);
    std::vector<double> largeSingle ((std::size_t) large * 2), largeEight ((std::size_t) large * 2);
    TSNE::Parameters shortRun;
    shortRun.iterations = 120;
    // Both phase changes move to the middle of the short run, so that the steps before and after
    // them are covered.
    shortRun.exaggerationEnd = shortRun.momentumSwitch = 60;
    for (auto [threads, Y] : { std::pair { 1, &largeSingle }, std::pair { 8, &largeEight } })
    {
        // Each run needs a fresh copy, or the second one would start from input the first has
        // already scaled.
        auto X = largeX;
        TSNE tsne;
        tsne.setNumThreads (threads);
        ASSERT_TRUE (tsne.run (X.data(), large, 8, Y->data(), 2, shortRun)) << tsne.getErrorMessage();
    }
    EXPECT_EQ (largeSingle, largeEight);

    // With theta at 0 the forces are computed exactly and not through the tree, so this path needs
    // its own comparison.
    const auto exactSingle = layOut (makeBlobs (80, 4, 2, 4.0, 7), 80, 4, 1, 0.0);
    const auto exactEight = layOut (makeBlobs (80, 4, 2, 4.0, 7), 80, 4, 8, 0.0);
    ASSERT_TRUE (exactSingle.ok && exactEight.ok);
    EXPECT_EQ (exactSingle.Y, exactEight.Y);
}

TEST (TSNE, SeparatedBlobsStaySeparated)
{
    // Covers the approximated and the exact computation; both sizes divide evenly by five blobs,
    // as separationRatio requires.
    const struct { double theta; int N; } cases[] = { { 0.5, 300 }, { 0.0, 120 } };
    for (const auto& c : cases)
    {
        const auto layout = layOut (makeBlobs (c.N, 10, 5, 8.0, 8), c.N, 10, 0, c.theta);
        ASSERT_TRUE (layout.ok) << layout.error;
        EXPECT_GT (separationRatio (layout.Y, c.N, 5), 1.0) << "theta " << c.theta;
    }
}

TEST (TSNE, GivesItsPositionsCentred)
{
    // The steps leave the mean of the positions for the next one to take off; the positions the
    // caller is given must have had the last one taken off too.
    const struct { double theta; int N; int threads; } cases[] = { { 0.5, 300, 1 }, { 0.5, 2500, 4 }, { 0.0, 120, 2 } };
    for (const auto& c : cases)
    {
        const auto layout = layOut (makeBlobs (c.N, 6, 3, 4.0, 11), c.N, 6, c.threads, c.theta);
        ASSERT_TRUE (layout.ok) << layout.error;
        double mean[2] = { 0.0, 0.0 }, largest = 0.0;
        for (int n = 0; n < c.N; ++n)
            for (int d = 0; d < 2; ++d)
            {
                mean[d] += layout.Y[(std::size_t) (n * 2 + d)] / c.N;
                largest = std::max (largest, std::abs (layout.Y[(std::size_t) (n * 2 + d)]));
            }
        // The bound grows with the largest coordinate, because the rounding left in a mean does so
        // too.
        for (int d = 0; d < 2; ++d)
            EXPECT_LE (std::abs (mean[d]), 1e-12 * largest) << "theta " << c.theta << ", " << c.N << " points, dimension " << d;
    }
}

TEST (TSNE, LeavesTheInputCentredAndScaledAndReportsItsCost)
{
    auto X = makeBlobs (100, 4, 2, 3.0, 9);
    std::vector<double> Y (200);
    TSNE tsne;
    ASSERT_TRUE (tsne.run (X.data(), 100, 4, Y.data(), 2, 25.0, 0.5, 825, false));

    double largest = 0.0;
    for (int d = 0; d < 4; ++d)
    {
        double mean = 0.0;
        for (int n = 0; n < 100; ++n)
            mean += X[(size_t) (n * 4 + d)] / 100.0;
        // Each column has to have a mean of zero after the run.
        EXPECT_NEAR (mean, 0.0, 1e-12);
    }
    for (const auto value : X)
        largest = std::max (largest, std::abs (value));
    // The largest magnitude over all columns together is 1. Scaling therefore has to come after
    // centring, which would otherwise move the maximum again.
    EXPECT_DOUBLE_EQ (largest, 1.0);

    // The cost measures how far the layout's neighbourhoods are from those of the input. A layout
    // in two dimensions does not match them perfectly, so it stays above zero.
    EXPECT_GT (tsne.getFinalCost(), 0.0);
    EXPECT_LT (tsne.getFinalCost(), 3.0);
    EXPECT_EQ (tsne.getPointCosts().size(), 100u);
}
