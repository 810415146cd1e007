// Map layout speed: Barnes-Hut t-SNE over Gaussian clusters of 41 features (the length of a
// sample's feature vector), perplexity 25, theta 0.5, 1000 iterations. The single-threaded
// run on 5000 points is the reference measured in the same run; the machine may be shared.
// The same layout is then run held to 4 cores with 4 threads (goal: at least 3 times as fast as
// the reference) and with the default thread count on every core the process may use.
// Pass --quick to skip the run on 100,000 points (goal: under 60 s on 8 cores), or --write-input FILE [N] to write the same
// clusters (5000 points unless N is given) in the common t-SNE input form instead of laying them
// out, for tools/tsne-compare.
#include "analysis/TSNE.h"
#include "analysis/TSNEDataFile.h"
#include "RunOnCores.h"
#include "platform/UsableCores.h"

#include <chrono>
#include <ctime>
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
};

/** Page faults and the times a thread of the process went to sleep: neither depends on how
    loaded the machine is, so they show first-touch costs and waits where the wall time cannot. */
struct Counts
{
    long faults = 0, sleeps = 0;

    static Counts now()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return { usage.ru_minflt + usage.ru_majflt, usage.ru_nvcsw };
    }
};

/** The machine's load, for reading the figures: other processes share the processors. */
juce::String loadAverage()
{
    const juce::File file ("/proc/loadavg");
    return file.existsAsFile() ? file.loadFileAsString().upToFirstOccurrenceOf (" ", false, false) : juce::String ("unknown");
}

Result layOut (int N, int threads)
{
    auto X = makeClusters (N);
    std::vector<double> Y ((std::size_t) N * 2);

    analysis::TSNE tsne;
    tsne.setNumThreads (threads);
    const auto countsBefore = Counts::now();
    const auto start = std::chrono::steady_clock::now();
    const auto cpuStart = std::clock();
    const auto ok = tsne.run (X.data(), N, numFeatures, Y.data(), 2, 25.0, 0.5, 825, false);
    const auto cpuSeconds = (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const auto countsAfter = Counts::now();

    if (! ok)
        std::printf ("N = %d: the layout failed: %s\n", N, tsne.getErrorMessage().toRawUTF8());

    const Result result { seconds.count(), cpuSeconds, tsne.getFinalCost(), threads > 0 ? threads : platform::getNumUsableCores() };

    // The positions' bits, so that a change meant to leave the layout as it was shows that it did.
    std::uint64_t checksum = 14695981039346656037ull;
    for (const auto value : Y)
    {
        std::uint64_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        checksum = (checksum ^ bits) * 1099511628211ull;
    }
    std::printf ("N = %6d  D = %d  threads = %d  %8.3f s (%.3f s of processor time)  KL divergence %.4f  load average %s\n"
                 "    page faults %ld, times a thread slept %ld, positions' checksum %016llx\n",
                 N, numFeatures, result.threads, result.seconds, result.cpuSeconds, result.cost, loadAverage().toRawUTF8(),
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

    const auto quick = argc > 1 && std::strcmp (argv[1], "--quick") == 0;
    const auto reference = layOut (5000, 1);

    constexpr double goalSpeedUpOnFourCores = 3.0;
    Result four;
    if (bench::runOnCores (4, [&] { four = layOut (5000, 4); }))
        // A loaded machine, or one that shares its processors out by session, gives the process
        // fewer cores than it may use: the cores' worth it got shows when the wall time says so.
        std::printf ("4 threads held to 4 cores: %.2fx the single-threaded run (goal at least %.1fx: %s); processor time %.2fx; "
                     "cores' worth of processor time the process got: %.2f of 4\n",
                     reference.seconds / four.seconds, goalSpeedUpOnFourCores,
                     reference.seconds / four.seconds >= goalSpeedUpOnFourCores ? "met" : "missed",
                     four.cpuSeconds / reference.cpuSeconds, four.cpuSeconds / four.seconds);
    else
        std::printf ("4 cores: the process may use only %d\n", platform::getNumUsableCores());

    const auto parallel = layOut (5000, 0);
    std::printf ("%d threads: %.2fx the single-threaded run\n", parallel.threads, reference.seconds / parallel.seconds);
    // On a loaded machine the wall time says more about the other processes than about the layout.
    std::printf ("processor time over all threads: %.2fx that of our single-threaded run\n",
                 parallel.cpuSeconds / reference.cpuSeconds);

    if (! quick)
    {
        constexpr int largeN = 100000;
        constexpr double goalLargeSeconds = 60.0;
        const auto large = layOut (largeN, 0);
        std::printf ("N = %d: %.1f s on %d threads, aim %.0f s on 8 cores: %s (%.2f of it); KL divergence %.4f\n", largeN,
                     large.seconds, large.threads, goalLargeSeconds, large.seconds <= goalLargeSeconds ? "met" : "missed",
                     large.seconds / goalLargeSeconds, large.cost);
    }
    return 0;
}
