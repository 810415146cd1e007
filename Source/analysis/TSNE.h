#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace analysis
{
/** Lays feature vectors out in two dimensions with t-distributed stochastic neighbour
    embedding: Barnes-Hut when theta > 0, the exact method over all pairs when theta is 0.

    The run and its callbacks stay on the calling thread; inside a run the per-point work is
    spread over a pool of worker threads. Every sum over points is taken in point order, so the
    result for the same input and seed is the same whatever the number of threads. */
class TSNE
{
public:
    /** Called at each report point with the fraction done and "Arranging...". */
    std::function<void (float, const juce::String&)> progressCallback;

    /** Called at each report point after the progress callback; true stops the run. */
    std::function<bool()> cancelCallback;

    struct Parameters
    {
        double perplexity = 25.0;
        double theta = 0.5;
        int seed = 825;
        bool skipRandomInitialisation = false;
        int iterations = 1000;
        int exaggerationEnd = 250;
        int momentumSwitch = 250;
    };

    /** The perplexity the analysis passes for a map of numSamples samples. */
    static constexpr int perplexityForSamples (int numSamples) noexcept
    {
        return numSamples < 1 ? 0 : std::min ((numSamples - 1) / 3, 25);
    }

    /** The number of neighbours that carry input similarities for a perplexity. */
    static constexpr int neighbourCount (double perplexity) noexcept { return static_cast<int> (3.0 * perplexity); }

    /** Threads a run may use, the calling one included; 0 (the default) means one per core the process may run on. */
    void setNumThreads (int numThreads) noexcept { threads = numThreads; }

    /** Lays the N rows of X (D columns, row-major; centred and rescaled in place) out into Y
        (N rows of outputDimensions). True when all iterations ran; Y is meaningful only then.
        False when the layout cannot start, runs out of memory or is cancelled: the reason is
        in getErrorMessage(), empty for a cancelled run. */
    bool run (double* X, int N, int D, double* Y, int outputDimensions, const Parameters& parameters);

    bool run (double* X, int N, int D, double* Y, int outputDimensions, double perplexity, double theta,
              int seed, bool skipRandomInitialisation, int iterations = 1000, int exaggerationEnd = 250,
              int momentumSwitch = 250);

    const juce::String& getErrorMessage() const noexcept { return errorMessage; }

    /** True when the N rows of X (D columns) differ from the first by no more than rounding
        does: there is then nothing to arrange, and centring and rescaling would only blow up
        that rounding into positions. */
    static bool areRowsAlike (const double* X, int N, int D) noexcept;

    /** The Kullback-Leibler divergence of the input and output similarities after the last
        successful run (Barnes-Hut estimate when theta > 0), and each point's share of it. */
    double getFinalCost() const noexcept { return finalCost; }
    const std::vector<double>& getPointCosts() const noexcept { return pointCosts; }

    static constexpr const char* progressMessage = "Arranging...";

private:
    int threads = 0;
    juce::String errorMessage;
    double finalCost = 0.0;
    std::vector<double> pointCosts;

    class Run;
    bool fail (const juce::String& message);
};
} // namespace analysis
