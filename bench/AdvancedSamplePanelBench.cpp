// The advanced sample panel's goals: opening it on a pad holding a 10-second stereo sample
// (thumbnail built, first paint at 1200 x 300) under 30 ms, one step of a number-slider
// drag writing 64 selected pads under 5 ms, and one frame of a zoom-bar drag (envelope
// relaid, waveform repainted) under 8 ms. Each prints its time in milliseconds beside its goal.
#include "support/GuiBenchMain.h"
#include <benchmark/benchmark.h>

#include "KitBenchFixture.h"
#include "view/kit/AdvancedSampleView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;


double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

void report (benchmark::State& state, double totalMs, double goalMs)
{
    state.counters["ms"] = benchmark::Counter (totalMs / (double) state.iterations());
    state.counters["goal_ms"] = goalMs;
    // 1 when the aim is met, 0 when it is missed.
    state.counters["aim_met"] = totalMs / (double) state.iterations() <= goalMs ? 1.0 : 0.0;
}

/** The benches' kit with 10 s of stereo audio on its first pad. */
struct Models : kit_bench::BenchKit
{
    const kit_bench::LongSampleOnPad longSample { pad (0) };
};

void openOnALongSample (benchmark::State& state)
{
    Models models;
    juce::Image image (juce::Image::ARGB, 1200, 300, true);
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        const juce::SharedResourcePointer<view::SharedThumbnailCache> thumbnails;
        view::AdvancedSampleView panel (thumbnails->get(), *models.application);
        panel.setSize (1200, 300);
        panel.setSamples (models.pads (1));
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        total += msSince (start);
    }
    report (state, total, 30.0);
}

void sliderStepOverSixtyFourPads (benchmark::State& state)
{
    Models models;
    const juce::SharedResourcePointer<view::SharedThumbnailCache> thumbnails;
    view::AdvancedSampleView panel (thumbnails->get(), *models.application);
    panel.setSize (1200, 300);
    panel.setSamples (models.pads (64));
    auto& slider = *panel.getModulation().getVelocityView().getRow (1).slider;
    slider.onDragStart();

    double total = 0.0;
    double next = -100.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        slider.onValueChange (next);
        total += msSince (start);
        next = next >= 100.0 ? -100.0 : next + 1.0;
    }
    slider.onDragEnd();
    report (state, total, 5.0);
}

void zoomBarFrame (benchmark::State& state)
{
    Models models;
    const juce::SharedResourcePointer<view::SharedThumbnailCache> thumbnails;
    view::AdvancedSampleView panel (thumbnails->get(), *models.application);
    panel.setSize (1200, 300);
    panel.setSamples (models.pads (1));
    auto& playback = panel.getPlayback();
    juce::Image image (juce::Image::ARGB, playback.getWidth(), playback.getHeight(), true);

    double total = 0.0;
    float offset = 0.0f;
    for (auto _ : state)
    {
        juce::Range<float> range (offset, offset + 0.3f);
        const auto start = Clock::now();
        playback.getZoomBar().onRangeChanged (range);
        juce::Graphics g (image);
        playback.paintEntireComponent (g, true);
        total += msSince (start);
        offset = offset >= 0.69f ? 0.0f : offset + 0.01f;
    }
    report (state, total, 8.0);
}
} // namespace

BENCHMARK (openOnALongSample)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (sliderStepOverSixtyFourPads)->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (zoomBarFrame)->Unit (benchmark::kMillisecond)->Iterations (50);

QUARN_GUI_BENCHMARK_MAIN()
