// The advanced sample panel's goals: opening it on a pad holding a 10-second stereo sample
// (thumbnail built, first paint at 1200 x 300) under 30 ms, one step of a number-slider
// drag writing 64 selected pads under 5 ms, and one frame of a zoom-bar drag (envelope
// relaid, waveform repainted) under 8 ms. Each prints its time in milliseconds beside its goal.
#include <benchmark/benchmark.h>

#include "model/Application.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "view/SharedThumbnailCache.h"
#include "view/kit/AdvancedSampleView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

void ensureGui()
{
    // Kept until the process ends: shutting the framework down from a static destructor
    // races the analysis and font statics that are torn down at the same time.
    static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
}

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

void report (benchmark::State& state, double totalMs, double goalMs)
{
    state.counters["ms"] = benchmark::Counter (totalMs / (double) state.iterations());
    state.counters["goal_ms"] = goalMs;
}

struct Models : data::DataGroup
{
    Models() : DataGroup ("Core", 0)
    {
        registerIDs (registry);
        application = static_cast<model::Application*> (addChildGroup (std::make_unique<model::Application>(), nullptr));
        setUndoManager (&application->getInstanceUndoManager());
        kit = static_cast<model::DrumKit*> (application->addChildGroup (std::make_unique<model::DrumKit>(), nullptr));
        for (int i = 0; i < model::DrumKit::numPads; ++i)
            kit->addChildGroup (std::make_unique<model::Sample>(), nullptr);

        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quarn_bench_long.wav");
        file.replaceWithText ("");
        auto& sample = *kit->getChildOfTypeAt<model::Sample> (0);
        audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("long", 2, 441000, 44100.0);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 441000; ++s)
                buffer->getAudio().setSample (c, s, std::sin ((float) s * 0.01f) * std::exp (-(float) s / 100000.0f));
        sample.samplePath.setValue (file.getFullPathName(), nullptr);
        sample.sampleColour.setValue ("ff50b4d4", nullptr);
        sample.loadedBuffer = buffer;
        sample.loadProgress.setValue (1.0, nullptr);
    }

    std::vector<model::Sample*> pads (int count)
    {
        std::vector<model::Sample*> result;
        for (int i = 0; i < count; ++i)
            result.push_back (kit->getChildOfTypeAt<model::Sample> (i));
        return result;
    }

    data::DataIDRegistry registry;
    model::Application* application = nullptr;
    model::DrumKit* kit = nullptr;
};

void openOnALongSample (benchmark::State& state)
{
    ensureGui();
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
    ensureGui();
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
    ensureGui();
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
