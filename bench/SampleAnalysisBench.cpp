// Features plus drum-category classification of every sample of the packaged Hydrogen kits,
// on one thread. Goal: at least 150 samples per second per core. Reference measured in the
// same run: reading the same 0.3 s windows alone (decode and resample), so that a loaded
// machine shows in both figures.
// Then the category network alone over the same samples' spectrograms, held to 1 core and to 3
// cores (3 threads, a network each), the classifier against dlib's run of the same weights (what
// the classifier was before it ran the network itself), alternated in one run: per-sample times,
// the 3-against-1 ratio of each (goal at least 2.5), the cores' worth of processor time the 3
// threads got and how their processor time compares with the 1 thread's, and the largest
// difference between the two's probabilities.
#include "RunOnCores.h"
#include "analysis/CategoryClassifier.h"
#include "analysis/CategoryNetwork.h"
#include "analysis/SampleFeatures.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <sys/resource.h>
#include <fstream>
#include <thread>

namespace
{
constexpr double goalSamplesPerSecond = 150.0;
constexpr double goalSpeedUpOnThreeCores = 2.5;

juce::Array<juce::File> findKitSamples()
{
    const juce::File kits ("/usr/share/hydrogen/data/drumkits");
    auto files = kits.findChildFiles (juce::File::findFiles, true, "*.wav;*.flac");
    files.sort();
    return files;
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** This thread's processor time: on a shared machine the wall clock also counts other work. */
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

void featuresAndClassification (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto files = findKitSamples();
    if (files.isEmpty())
    {
        state.SkipWithError ("hydrogen-drumkits is not installed");
        return;
    }

    analysis::SampleFeatures features;
    analysis::CategoryClassifier classifier;
    double readSeconds = 0.0, spectrogramSeconds = 0.0, fullSeconds = 0.0, processorSeconds = 0.0;
    int analysed = 0;

    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (const auto& file : files)
            benchmark::DoNotOptimize (features.prepareAnalysisAudio (file, -20.0f));
        readSeconds += secondsSince (start);

        start = std::chrono::steady_clock::now();
        for (const auto& file : files)
            if (features.prepareAnalysisAudio (file, -20.0f).isEmpty())
                benchmark::DoNotOptimize (features.computeSpectrogramDb());
        spectrogramSeconds += secondsSince (start);

        start = std::chrono::steady_clock::now();
        const auto processorStart = threadSeconds();
        for (const auto& file : files)
        {
            if (features.prepareAnalysisAudio (file, -20.0f).isNotEmpty())
                continue;
            const auto prediction = classifier.classifyCategory (features.computeSpectrogramDb());
            benchmark::DoNotOptimize (prediction.category);
            ++analysed;
        }
        fullSeconds += secondsSince (start);
        processorSeconds += threadSeconds() - processorStart;
    }

    const auto samplesPerSecond = analysed / fullSeconds;
    state.counters["samples"] = (double) files.size();
    state.counters["analysed_per_s"] = samplesPerSecond;
    state.counters["analysed_per_cpu_s"] = analysed / processorSeconds;
    state.counters["vs_goal_150"] = samplesPerSecond / goalSamplesPerSecond;
    state.counters["cpu_vs_goal_150"] = analysed / processorSeconds / goalSamplesPerSecond;
    // 1 when the aim, per core, is met by the processor time, 0 when it is missed.
    state.counters["aim_met"] = analysed / processorSeconds >= goalSamplesPerSecond ? 1.0 : 0.0;
    state.counters["time_vs_reading_alone"] = fullSeconds / readSeconds;
    state.counters["classification_share"] = (fullSeconds - spectrogramSeconds) / fullSeconds;
}

/** dlib's run of the network file in the source tree. */
class DlibNetwork
{
public:
    DlibNetwork()
    {
        std::ifstream stream (QUARN_SOURCE_DIR "/Resources/classifier/category_network.dat", std::ios::binary);
        analysis::CategoryTrainingNetwork trained;
        dlib::deserialize (trained, stream);
        softmax.subnet() = trained.subnet();
    }

    std::vector<float> classify (const analysis::SpectrogramRows& rows)
    {
        const auto& output = softmax (analysis::makeCategoryInput (rows));
        return { output.begin(), output.end() };
    }

private:
    analysis::CategorySoftmaxNetwork softmax;
};

/** User and system time of every thread of the process so far. */
double processSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** Seconds of wall time to classify every spectrogram with `threads` threads, a network each;
    adds the processor time they took to `processor`. */
template <typename Network>
double classifyAll (const std::vector<analysis::SpectrogramRows>& spectrograms, int threads,
                    std::vector<std::vector<float>>& results, double& processor)
{
    const auto processorStart = processSeconds();
    const juce::ScopeGuard addProcessor { [&] { processor += processSeconds() - processorStart; } };
    const auto start = std::chrono::steady_clock::now();
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&]
                              {
                                  Network network;
                                  for (auto i = next++; i < spectrograms.size(); i = next++)
                                      results[i] = network.classify (spectrograms[i]);
                              });

    for (auto& worker : workers)
        worker.join();

    return secondsSince (start);
}

struct Classifier
{
    std::vector<float> classify (const analysis::SpectrogramRows& rows) { return classifier.classifyCategory (rows).values; }
    analysis::CategoryClassifier classifier;
};

void networkOnOneAndThreeCores (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto files = findKitSamples();
    if (files.isEmpty())
    {
        state.SkipWithError ("hydrogen-drumkits is not installed");
        return;
    }

    std::vector<analysis::SpectrogramRows> spectrograms;
    {
        analysis::SampleFeatures features;
        for (const auto& file : files)
            if (features.prepareAnalysisAudio (file, -20.0f).isEmpty())
                spectrograms.push_back (features.computeSpectrogramDb());
    }

    std::vector<std::vector<float>> oldResults (spectrograms.size()), newResults (spectrograms.size());
    double oldOne = 0.0, oldThree = 0.0, newOne = 0.0, newThree = 0.0;
    // On a loaded machine the threads get fewer cores than they may use: beside each ratio,
    // the processor time each took, which rises where the threads slow each other down.
    double oldOneProcessor = 0.0, oldThreeProcessor = 0.0, newOneProcessor = 0.0, newThreeProcessor = 0.0;
    auto cores = true;

    for (auto _ : state)
    {
        // Each pair alternates the two on the same cores, so that a change of load meets both.
        cores = cores
                && bench::runOnCores (1, [&] { oldOne += classifyAll<DlibNetwork> (spectrograms, 1, oldResults, oldOneProcessor); })
                && bench::runOnCores (1, [&] { newOne += classifyAll<Classifier> (spectrograms, 1, newResults, newOneProcessor); })
                && bench::runOnCores (3, [&] { oldThree += classifyAll<DlibNetwork> (spectrograms, 3, oldResults, oldThreeProcessor); })
                && bench::runOnCores (3, [&] { newThree += classifyAll<Classifier> (spectrograms, 3, newResults, newThreeProcessor); });
    }

    if (! cores)
    {
        state.SkipWithError ("needs 3 cores");
        return;
    }

    auto largestDifference = 0.0f;
    for (size_t i = 0; i < spectrograms.size(); ++i)
        for (size_t k = 0; k < oldResults[i].size(); ++k)
            largestDifference = std::max (largestDifference, std::abs (oldResults[i][k] - newResults[i][k]));

    const auto perSample = 1000.0 / (double) spectrograms.size() / (double) state.iterations();
    state.counters["samples"] = (double) spectrograms.size();
    state.counters["dlib_ms_1core"] = oldOne * perSample;
    state.counters["new_ms_1core"] = newOne * perSample;
    state.counters["dlib_ms_3cores"] = oldThree * perSample;
    state.counters["new_ms_3cores"] = newThree * perSample;
    state.counters["new_vs_dlib_1core"] = oldOne / newOne;
    state.counters["dlib_3_vs_1"] = oldOne / oldThree;
    state.counters["new_3_vs_1"] = newOne / newThree;
    state.counters["dlib_cores_got_3"] = oldThreeProcessor / oldThree;
    state.counters["new_cores_got_3"] = newThreeProcessor / newThree;
    state.counters["dlib_processor_3_vs_1"] = oldThreeProcessor / oldOneProcessor;
    state.counters["new_processor_3_vs_1"] = newThreeProcessor / newOneProcessor;
    state.counters["largest_difference"] = largestDifference;
    state.counters["aim_3_vs_1"] = goalSpeedUpOnThreeCores;
    // 1 when the classifier on 3 cores is at least 2.5 times as fast as on 1, 0 when not.
    state.counters["aim_met"] = newOne / newThree >= goalSpeedUpOnThreeCores ? 1.0 : 0.0;
}
} // namespace

BENCHMARK (networkOnOneAndThreeCores)->Unit (benchmark::kSecond)->Iterations (3)->UseRealTime();
BENCHMARK (featuresAndClassification)->Unit (benchmark::kSecond)->Iterations (2)->UseRealTime();
