// The whole analysis pipeline (collect, analyse on all cores, lay out, tidy up) over every
// sample of the packaged Hydrogen kits. Goal: the whole map in under 5 s on 8 cores, scaled
// here to the cores present. Reference measured in the same run: decoding every sample's
// 0.3 s analysis window on all cores without analysing it, so that a loaded machine shows in both.
// Then the scaling with the cores the process is given: the same map made held to 1 core and to
// 3 cores, as taskset would hold the program; the 1-core run is the reference. Goal: the analysis
// stage at least 2.5 times as fast on 3 cores. Beside each run, the cores' worth of processor time
// the process got: on a loaded machine it gets fewer than it may use, and the wall times then show
// the other processes rather than the analysis. The kits are read once before each run, so that
// the runs measure the analysis and not the disk: on a machine short of memory the files drop out
// of the page cache between runs, and the threads then wait for the disk in turn. Beside each
// run, the reads that still went to the disk. The scaling is measured in five pairs taken in
// turn and judged by the median of their ratios; a pair in which the host of a virtual machine
// took more than 2 % of the cores' time is taken again, up to five times in all. Pass --scaling
// to run only that part.
#include "RunOnCores.h"
#include "model/analysis/LibraryAnalyzer.h"
#include "analysis/SampleFeatures.h"
#include "platform/UsableCores.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <sys/resource.h>

namespace
{
constexpr const char* kitsFolder = "/usr/share/hydrogen/data/drumkits";
constexpr const char* wildcards = "*.wav;*.flac;*.aif;*.aiff";
constexpr double goalSecondsOnEightCores = 5.0;
constexpr double goalSpeedUpOnThreeCores = 2.5;

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

double decodeReferenceSeconds (const juce::StringArray& files)
{
    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> next { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < platform::getNumUsableCores(); ++t)
        threads.emplace_back ([&]
                              {
                                  analysis::SampleFeatures features;

                                  for (auto i = next++; i < files.size(); i = next++)
                                      features.prepareAnalysisAudio (juce::File (files[i]), -200.0f);
                              });

    for (auto& thread : threads)
        thread.join();

    return secondsSince (start);
}

/** The machine's load, for reading the figures: other processes share the processors. */
juce::String loadAverage()
{
    const juce::File file ("/proc/loadavg");
    return file.existsAsFile() ? file.loadFileAsString().upToFirstOccurrenceOf (" ", false, false) : juce::String ("unknown");
}

/** User and system time of every thread of the process so far. */
double processorSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) / 1e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** Blocks the process read from the disk so far: zero when every file came from the page cache. */
long diskReads()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_inblock;
}

/** Reads every file once, so that the run after it finds them in the page cache. */
void readIntoCache (const juce::StringArray& files)
{
    juce::HeapBlock<char> block (1 << 16);

    for (const auto& path : files)
    {
        juce::FileInputStream stream { juce::File (path) };

        while (stream.openedOk() && stream.read (block.get(), 1 << 16) > 0)
        {
        }
    }
}

struct MapRun
{
    long diskReads = 0;
    double total = 0.0, processor = 0.0;
    std::array<double, 4> stageSeconds {};
    std::size_t samples = 0;
    juce::String result;
};

/** Makes the map of every kit with the analyzer's default thread count, which follows the cores
    this thread may run on. */
MapRun makeMap()
{
    readIntoCache (analysis::LibraryAnalyzer::findFiles (kitsFolder, wildcards));
    analysis::LibraryData data;
    analysis::LibraryAnalyzer analyzer (kitsFolder, wildcards, false, false, true, data, false);
    const auto readsBefore = diskReads();
    const auto start = std::chrono::steady_clock::now();
    const auto processorStart = processorSeconds();
    analyzer.startThread();
    analyzer.waitForThreadToExit (-1);
    return { diskReads() - readsBefore, secondsSince (start), processorSeconds() - processorStart, analyzer.stageSeconds,
             data.records.size(), analyzer.getResult() };
}

int measureScaling()
{
    // A single pair is at the mercy of what else the machine runs for its few seconds (the same
    // one-core run has taken 1.4 s and 2.3 s within a minute here, and three pairs in a row gave
    // 2.19x, 2.44x and 3.36x): pairs taken in turn, and the median of their ratios judged.
    constexpr int pairs = 5;
    constexpr std::size_t analyse = 1;
    std::vector<double> speedUps;
    bench::PairsTheHostDisturbed disturbedPairs;

    for (int pair = 0; pair < pairs;)
    {
        MapRun one, three;
        double oneHostShare = 0.0, threeHostShare = 0.0;

        const auto makeOnOne = [&] { one = makeMap(); };
        const auto makeOnThree = [&] { three = makeMap(); };
        if (! bench::runOnCores (1, makeOnOne, &oneHostShare) || ! bench::runOnCores (3, makeOnThree, &threeHostShare))
        {
            std::printf ("scaling: needs 3 cores, the process may use %d\n", platform::getNumUsableCores());
            return 0;
        }

        if (one.result.isNotEmpty() || three.result.isNotEmpty())
        {
            std::fprintf (stderr, "analysis failed: %s\n", (one.result + three.result).toRawUTF8());
            return 1;
        }

        const auto speedUp = one.stageSeconds[analyse] / three.stageSeconds[analyse];
        const auto retake = disturbedPairs.takeAgain (oneHostShare, threeHostShare);
        std::printf ("scaling, pair %d, %d samples: analyse %.3f s on 1 core, %.3f s on 3 cores: %.2fx; "
                     "whole map %.3f s / %.3f s: %.2fx; load average %s\n"
                     "  cores' worth of processor time the process got: %.2f of 1, %.2f of 3 (processor time %.3f s / %.3f s)\n"
                     "  the host took %.1f%% / %.1f%% of the cores' time%s\n"
                     "  blocks still read from the disk: %ld / %ld\n",
                     pair + 1, static_cast<int> (three.samples), one.stageSeconds[analyse], three.stageSeconds[analyse], speedUp,
                     one.total, three.total, one.total / three.total, loadAverage().toRawUTF8(), one.processor / one.total,
                     three.processor / three.total, one.processor, three.processor, 100.0 * oneHostShare, 100.0 * threeHostShare,
                     retake ? ": taken again" : "", one.diskReads, three.diskReads);
        if (retake)
            continue;
        speedUps.push_back (speedUp);
        ++pair;
    }

    std::sort (speedUps.begin(), speedUps.end());
    const auto median = speedUps[speedUps.size() / 2];
    std::printf ("scaling: the analysis on 3 cores, median of %d pairs %.2fx the 1-core run (goal at least %.1fx: %s); "
                 "%d pairs taken again and %d kept in which the host took more than %.0f%% of the cores' time\n",
                 pairs, median, goalSpeedUpOnThreeCores, median >= goalSpeedUpOnThreeCores ? "met" : "missed",
                 disturbedPairs.retakes, disturbedPairs.kept, 100.0 * disturbedPairs.mostHostShare);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;

    if (! juce::File (kitsFolder).isDirectory())
    {
        std::fprintf (stderr, "hydrogen-drumkits is not installed\n");
        return 1;
    }

    if (argc > 1 && juce::String (argv[1]) == "--scaling")
        return measureScaling();

    const auto files = analysis::LibraryAnalyzer::findFiles (kitsFolder, wildcards);
    readIntoCache (files);
    const auto reference = decodeReferenceSeconds (files);
    const auto run = makeMap();
    const auto total = run.total;

    if (run.result.isNotEmpty())
    {
        std::fprintf (stderr, "analysis failed: %s\n", run.result.toRawUTF8());
        return 1;
    }

    const auto cores = platform::getNumUsableCores();
    const auto samples = static_cast<double> (run.samples);
    const char* stages[] = { "collect", "analyse", "layout", "tidy-up" };

    std::printf ("%d files, %d samples in the map, %d cores\n", files.size(), static_cast<int> (samples), cores);

    for (size_t i = 0; i < run.stageSeconds.size(); ++i)
        std::printf ("  %-8s %8.3f s  %10.1f samples/s\n", stages[i], run.stageSeconds[i],
                     samples / std::max (run.stageSeconds[i], 1e-9));

    const auto goal = goalSecondsOnEightCores * 8.0 / cores;
    std::printf ("total %.3f s (%.1f samples/s); goal %.2f s for %d cores: %s\n", total, samples / total, goal, cores,
                 total <= goal ? "met" : "missed");
    std::printf ("decode-only reference %.3f s; pipeline / reference = %.2f; load average %s\n", reference,
                 total / reference, loadAverage().toRawUTF8());
    return measureScaling();
}
