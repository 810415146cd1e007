// Map layout speed: Barnes-Hut t-SNE over Gaussian clusters of 41 features (the length of a
// sample's feature vector), perplexity 25, theta 0.5, 1000 iterations; the machine may be shared.
// 20,000 points laid out with one thread held to one core and with 4 threads held to 4 cores, in
// turn, five pairs (aim: the median of the pairs' ratios at least 3.5, with the same positions;
// a shared machine swings one run by a fifth, and the pairs alternate so that both sides of each
// see the same stretch of it; a pair in which the host of a virtual machine took more than 2 % of
// the cores' time is taken again, up to five times in all), then 100,000 points with 8 threads
// held to 8 cores (aim: at most 150 seconds of processor time over all threads, as getrusage
// counts it for the process).
// Pass --quick to skip the run on 100,000 points; --run N THREADS to lay out N points once with
// that many threads (0: one per core the process may use), for comparing two builds run in turn;
// --similarities N THREADS to time only the input similarities of N points (the neighbour search,
// the rows fitted to the perplexity and their symmetrising: the layout run with no iterations;
// its KL divergence, printed in full, is then the start positions' and shows whether two builds
// found the same similarities); or --write-input FILE [N] to write the same clusters (5000 points
// unless N is given) in the common t-SNE input form instead of laying them out, for tools/tsne-compare.
#include "analysis/TSNE.h"
#include "analysis/TSNEDataFile.h"
#include "RunOnCores.h"
#include "platform/UsableCores.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <vector>

namespace
{
constexpr int numFeatures = 41;
constexpr int numClusters = 12;

std::vector<double> makeClusters (int N)
{
    std::mt19937 generator (20261217);
    std::normal_distribution<double> normal;

    std::vector<double> centres ((std::size_t) numClusters * numFeatures);
    for (auto& c : centres)
        c = 4.0 * normal (generator);

    std::vector<double> X ((std::size_t) N * numFeatures);
    for (int n = 0; n < N; ++n)
    {
        const auto cluster = (std::size_t) (n % numClusters);
        for (std::size_t d = 0; d < numFeatures; ++d)
            X[(std::size_t) n * numFeatures + d] = centres[cluster * numFeatures + d] + normal (generator);
    }
    return X;
}

struct Result
{
    double seconds = 0.0, cpuSeconds = 0.0, cost = 0.0;
    int threads = 0;
    std::uint64_t checksum = 0;
};

/** Processor time of every thread of the process, user and system, and the page faults and the
    times a thread went to sleep: neither of the last two depends on how loaded the machine is,
    so they show first-touch costs and waits where the wall time cannot. */
struct Counts
{
    double cpuSeconds = 0.0;
    long faults = 0, sleeps = 0;

    static Counts now()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1e-6; };
        return { seconds (usage.ru_utime) + seconds (usage.ru_stime), usage.ru_minflt + usage.ru_majflt, usage.ru_nvcsw };
    }
};

/** The machine's load, for reading the figures: other processes share the processors. */
juce::String loadAverage()
{
    const juce::File file ("/proc/loadavg");
    return file.existsAsFile() ? file.loadFileAsString().upToFirstOccurrenceOf (" ", false, false) : juce::String ("unknown");
}

Result layOut (int N, int threads, int iterations = 1000)
{
    auto X = makeClusters (N);
    std::vector<double> Y ((std::size_t) N * 2);

    analysis::TSNE tsne;
    tsne.setNumThreads (threads);
    const auto countsBefore = Counts::now();
    const auto start = std::chrono::steady_clock::now();
    const auto ok = tsne.run (X.data(), N, numFeatures, Y.data(), 2, 25.0, 0.5, 825, false, iterations);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const auto countsAfter = Counts::now();

    if (! ok)
        std::printf ("N = %d: the layout failed: %s\n", N, tsne.getErrorMessage().toRawUTF8());

    Result result { seconds.count(), countsAfter.cpuSeconds - countsBefore.cpuSeconds, tsne.getFinalCost(),
                    threads > 0 ? threads : platform::getNumUsableCores(), 0 };

    // The positions' bits, so that a change meant to leave the layout as it was shows that it did.
    std::uint64_t checksum = 14695981039346656037ull;
    for (const auto value : Y)
    {
        std::uint64_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        checksum = (checksum ^ bits) * 1099511628211ull;
    }
    result.checksum = checksum;
    std::printf ("N = %6d  D = %d  threads = %d  iterations = %d  %8.3f s (%.3f s of processor time)  KL divergence %.*f  load average %s\n"
                 "    page faults %ld, times a thread slept %ld, positions' checksum %016llx\n",
                 N, numFeatures, result.threads, iterations, result.seconds, result.cpuSeconds, iterations > 0 ? 6 : 17,
                 result.cost, loadAverage().toRawUTF8(),
                 countsAfter.faults - countsBefore.faults, countsAfter.sleeps - countsBefore.sleeps,
                 (unsigned long long) checksum);
    std::fflush (stdout);
    return result;
}

int writeInput (const char* path, int N)
{
    if (N < 1)
    {
        std::fprintf (stderr, "The number of points must be at least 1.\n");
        return 2;
    }

    analysis::tsneDataFile::Input input;
    input.N = N;
    input.D = numFeatures;
    input.X = makeClusters (N);
    const auto error = analysis::tsneDataFile::writeInput (juce::File::getCurrentWorkingDirectory().getChildFile (path), input);
    if (error.isNotEmpty())
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }
    std::printf ("Wrote %d points of %d features to %s\n", N, numFeatures, path);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc > 2 && std::strcmp (argv[1], "--write-input") == 0)
        return writeInput (argv[2], argc > 3 ? std::atoi (argv[3]) : 5000);

    if (argc > 3 && std::strcmp (argv[1], "--run") == 0)
    {
        layOut (std::atoi (argv[2]), std::atoi (argv[3]));
        return 0;
    }

    if (argc > 3 && std::strcmp (argv[1], "--similarities") == 0)
    {
        layOut (std::atoi (argv[2]), std::atoi (argv[3]), 0);
        return 0;
    }

    const auto quick = argc > 1 && std::strcmp (argv[1], "--quick") == 0;

    constexpr int scalingN = 20000;
    constexpr int scalingPairs = 5;
    constexpr double aimSpeedUpOnFourCores = 3.5;
    std::vector<double> ratios;
    bool allIdentical = true, measured = true;
    bench::PairsTheHostDisturbed disturbedPairs;
    for (int pair = 0; pair < scalingPairs && measured;)
    {
        Result one, four;
        double oneHostShare = 0.0, fourHostShare = 0.0;
        const auto loadBefore = loadAverage();
        const auto layOutOnOne = [&] { one = layOut (scalingN, 1); };
        const auto layOutOnFour = [&] { four = layOut (scalingN, 4); };
        measured = bench::runOnCores (1, layOutOnOne, &oneHostShare) && bench::runOnCores (4, layOutOnFour, &fourHostShare);
        if (! measured)
            break;
        allIdentical = allIdentical && one.checksum == four.checksum;
        const auto retake = disturbedPairs.takeAgain (oneHostShare, fourHostShare);
        // A loaded machine, or one that shares its processors out by session, gives the process
        // fewer cores than it may use: the cores' worth it got shows when the wall time says so.
        std::printf ("pair %d of %d: 1 thread %.3f s, 4 threads %.3f s: %.2fx; processor time %.2fx; cores' worth of "
                     "processor time the 4-thread run got: %.2f of 4; the host took %.1f%% / %.1f%% of the cores' time%s; "
                     "load average %s before, %s after\n",
                     pair + 1, scalingPairs, one.seconds, four.seconds, one.seconds / four.seconds,
                     four.cpuSeconds / one.cpuSeconds, four.cpuSeconds / four.seconds, 100.0 * oneHostShare,
                     100.0 * fourHostShare, retake ? ": taken again" : "", loadBefore.toRawUTF8(), loadAverage().toRawUTF8());
        std::fflush (stdout);
        if (retake)
            continue;
        ratios.push_back (one.seconds / four.seconds);
        ++pair;
    }
    if (measured)
    {
        // The median: one pair disturbed by the machine's other work moves it least.
        auto sortedRatios = ratios;
        std::sort (sortedRatios.begin(), sortedRatios.end());
        const auto median = sortedRatios[sortedRatios.size() / 2];
        std::printf ("N = %d, 4 threads held to 4 cores: median of %d pairs %.2fx the one-thread run held to one core "
                     "(aim at least %.1fx: %s); positions %s; %d pairs taken again and %d kept in which the host took "
                     "more than %.0f%% of the cores' time\n",
                     scalingN, (int) ratios.size(), median, aimSpeedUpOnFourCores,
                     median >= aimSpeedUpOnFourCores ? "met" : "missed", allIdentical ? "identical" : "DIFFERENT",
                     disturbedPairs.retakes, disturbedPairs.kept, 100.0 * disturbedPairs.mostHostShare);
    }
    else
        std::printf ("4 cores: the process may use only %d; the 4-core aim was not measured\n", platform::getNumUsableCores());

    if (! quick)
    {
        constexpr int largeN = 100000;
        constexpr int largeThreads = 8;
        constexpr double aimLargeCpuSeconds = 150.0;
        Result large;
        if (bench::runOnCores (largeThreads, [&] { large = layOut (largeN, largeThreads); }))
            std::printf ("N = %d, %d threads held to %d cores: %.1f s of processor time, aim at most %.0f s: %s (%.2f of it); "
                         "%.1f s wall; KL divergence %.6f\n",
                         largeN, largeThreads, largeThreads, large.cpuSeconds, aimLargeCpuSeconds,
                         large.cpuSeconds <= aimLargeCpuSeconds ? "met" : "missed", large.cpuSeconds / aimLargeCpuSeconds,
                         large.seconds, large.cost);
        else
            std::printf ("%d cores: the process may use only %d; the %d-point aim was not measured\n", largeThreads,
                         platform::getNumUsableCores(), largeN);
    }
    return 0;
}
