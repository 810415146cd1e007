// The drum kit panel's goals: building 64 pads and switching layouts 3 -> 0 -> 3 under
// 100 ms, a paint of the 64-pad panel with waveforms at 1200 x 750 under 8 ms, a selection
// change reaching every pad under 5 ms, and 16 real drum files dropped on pad 0, analysed
// and assigned, within 300 ms. Each prints its time in milliseconds beside its goal.
#include "support/GuiBenchMain.h"
#include <benchmark/benchmark.h>

#include "KitBenchFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace
{

void report (benchmark::State& state, double totalMs, double goalMs)
{
    state.counters["ms"] = benchmark::Counter (totalMs / (double) state.iterations());
    state.counters["goal_ms"] = goalMs;
    // 1 when the aim is met, 0 when it is missed.
    state.counters["aim_met"] = totalMs / (double) state.iterations() <= goalMs ? 1.0 : 0.0;
}

using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

void buildAndSwitchLayouts (benchmark::State& state)
{
    double total = 0.0;
    for (auto _ : state)
    {
        kit_bench::BenchKit models;
        models.kit->activeDrumLayout.setValue (3, nullptr);
        const auto start = Clock::now();
        auto panel = models.makePanel();
        panel->setSize (1200, 750);
        models.kit->activeDrumLayout.setValue (0, nullptr);
        models.kit->activeDrumLayout.setValue (3, nullptr);
        total += msSince (start);
    }
    report (state, total, 100.0);
}

void paintSixtyFourPads (benchmark::State& state)
{
    kit_bench::BenchKit models;
    models.kit->activeDrumLayout.setValue (3, nullptr);
    models.loadTones();
    models.markTonesLoaded();
    auto panel = models.makePanel();
    panel->setSize (1200, 750);
    juce::Image image (juce::Image::ARGB, 1200, 750, true);

    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        juce::Graphics g (image);
        panel->paintEntireComponent (g, true);
        total += msSince (start);
    }
    report (state, total, 8.0);
}

void selectionReachesEveryPad (benchmark::State& state)
{
    kit_bench::BenchKit models;
    models.kit->activeDrumLayout.setValue (3, nullptr);
    auto panel = models.makePanel();
    panel->setSize (1200, 750);

    double total = 0.0;
    int next = 0;
    for (auto _ : state)
    {
        juce::Array<juce::var> selection { next, (next + 9) % 64, (next + 17) % 64 };
        const auto start = Clock::now();
        models.kit->selectedDrums.setValue (selection, nullptr);
        total += msSince (start);
        next = (next + 1) % 64;
    }
    report (state, total, 5.0);
}

void dropSixteenDrumFiles (benchmark::State& state)
{
    const juce::File kits ("/usr/share/hydrogen/data/drumkits");
    juce::StringArray files;
    for (const auto& entry : juce::RangedDirectoryIterator (kits, true, "*.wav;*.flac"))
        if (files.size() < 16)
            files.add (entry.getFile().getFullPathName());

    if (files.size() < 16)
    {
        state.SkipWithError ("needs the hydrogen-drumkits package");
        return;
    }

    double total = 0.0;
    for (auto _ : state)
    {
        kit_bench::BenchKit models;
        models.kit->activeDrumLayout.setValue (1, nullptr);
        auto panel = models.makePanel();
        panel->setSize (1200, 750);
        auto* pad = panel->getPad (0);
        const auto start = Clock::now();
        pad->dropFiles (files, {});
        // The files are analysed on a job; the figure runs until they sit on the pads.
        while (pad->isAnalysingDroppedFiles())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        total += msSince (start);
    }
    report (state, total, 300.0);
}
} // namespace

BENCHMARK (buildAndSwitchLayouts)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (paintSixtyFourPads)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (selectionReachesEveryPad)->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (dropSixteenDrumFiles)->Unit (benchmark::kMillisecond)->Iterations (2);

QUARN_GUI_BENCHMARK_MAIN()
