// Features plus drum-category classification of every sample of the packaged Hydrogen kits,
// on one thread. Goal: at least 150 samples per second per core. Reference measured in the
// same run: reading the same 0.3 s windows alone (decode and resample), so that a loaded
// machine shows in both figures.
#include "analysis/CategoryClassifier.h"
#include "analysis/SampleFeatures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace
{
constexpr double goalSamplesPerSecond = 150.0;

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
} // namespace

BENCHMARK (featuresAndClassification)->Unit (benchmark::kSecond)->Iterations (2)->UseRealTime();
