// The whole analysis pipeline (collect, analyse on all cores, lay out, tidy up) over every
// sample of the packaged Hydrogen kits. Goal: the whole map in under 5 s on 8 cores, scaled
// here to the cores present. Reference measured in the same run: decoding every sample's
// 0.3 s analysis window on all cores without analysing it, so that a loaded machine shows in both.
#include "model/analysis/LibraryAnalyzer.h"
#include "analysis/SampleFeatures.h"

#include <chrono>
#include <thread>
#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
constexpr const char* kitsFolder = "/usr/share/hydrogen/data/drumkits";
constexpr const char* wildcards = "*.wav;*.flac;*.aif;*.aiff";
constexpr double goalSecondsOnEightCores = 5.0;

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

double decodeReferenceSeconds (const juce::StringArray& files)
{
    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> next { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < juce::SystemStats::getNumCpus(); ++t)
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
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;

    if (! juce::File (kitsFolder).isDirectory())
    {
        std::fprintf (stderr, "hydrogen-drumkits is not installed\n");
        return 1;
    }

    const auto files = analysis::LibraryAnalyzer::findFiles (kitsFolder, wildcards);
    const auto reference = decodeReferenceSeconds (files);

    analysis::LibraryData data;
    analysis::LibraryAnalyzer analyzer (kitsFolder, wildcards, false, false, true, data, false);
    const auto start = std::chrono::steady_clock::now();
    analyzer.startThread();
    analyzer.waitForThreadToExit (-1);
    const auto total = secondsSince (start);

    if (analyzer.getResult().isNotEmpty())
    {
        std::fprintf (stderr, "analysis failed: %s\n", analyzer.getResult().toRawUTF8());
        return 1;
    }

    const auto cores = juce::SystemStats::getNumCpus();
    const auto samples = static_cast<double> (data.records.size());
    const char* stages[] = { "collect", "analyse", "layout", "tidy-up" };

    std::printf ("%d files, %d samples in the map, %d cores\n", files.size(), static_cast<int> (samples), cores);

    for (size_t i = 0; i < analyzer.stageSeconds.size(); ++i)
        std::printf ("  %-8s %8.3f s  %10.1f samples/s\n", stages[i], analyzer.stageSeconds[i],
                     samples / std::max (analyzer.stageSeconds[i], 1e-9));

    const auto goal = goalSecondsOnEightCores * 8.0 / cores;
    std::printf ("total %.3f s (%.1f samples/s); goal %.2f s for %d cores: %s\n", total, samples / total, goal, cores,
                 total <= goal ? "met" : "missed");
    std::printf ("decode-only reference %.3f s; pipeline / reference = %.2f\n", reference, total / reference);
    return 0;
}
