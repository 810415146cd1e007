// The drum kit panel's goals: building 64 pads and switching layouts 3 -> 0 -> 3 under
// 100 ms, a paint of the 64-pad panel with waveforms at 1200 x 750 under 8 ms, a selection
// change reaching every pad under 5 ms, and 16 real drum files dropped on pad 0, analysed
// and assigned, within 300 ms. Each prints its time in milliseconds beside its goal.
#include <benchmark/benchmark.h>

#include "audio/SampleBufferLoader.h"
#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "view/SharedThumbnailCache.h"
#include "view/kit/DrumKitComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace
{
void ensureGui()
{
    // Kept until the process ends: shutting the framework down from a static destructor
    // races the analysis and font statics that are torn down at the same time.
    static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
}

struct KitModels : data::DataGroup
{
    KitModels() : DataGroup ("Core", 0)
    {
        registerIDs (registry);
        application = static_cast<model::Application*> (addChildGroup (std::make_unique<model::Application>(), nullptr));
        setUndoManager (&application->getInstanceUndoManager());
        kit = static_cast<model::DrumKit*> (application->addChildGroup (std::make_unique<model::DrumKit>(), nullptr));
        for (int i = 0; i < model::DrumKit::numPads; ++i)
            kit->addChildGroup (std::make_unique<model::Sample>(), nullptr);
    }

    std::unique_ptr<view::DrumKitComponent> makePanel()
    {
        return std::make_unique<view::DrumKitComponent> (*kit, *application, settings, application->getInstanceUndoManager(),
                                                         thumbnails->get(), loader);
    }

    /** Every pad holds 0.3 s of a decaying tone, as the engine would have loaded it. */
    void loadWaveforms()
    {
        for (int i = 0; i < model::DrumKit::numPlayablePads; ++i)
        {
            auto& sample = *kit->getChildOfTypeAt<model::Sample> (i);
            audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("bench", 1, 13230, 44100.0);
            for (int s = 0; s < buffer->getAudio().getNumSamples(); ++s)
                buffer->getAudio().setSample (0, s, std::sin ((float) s * 0.05f * (float) (i + 1)) * std::exp (-(float) s / 3000.0f));
            sample.samplePath.setValue ("/bench/pad" + juce::String (i) + ".wav", nullptr);
            sample.sampleColour.setValue (juce::String::toHexString ((juce::int64) (0xff203040u + (juce::uint32) i * 0x030507u)), nullptr);
            sample.loadedBuffer = buffer;
            sample.loadProgress.setValue (1.0, nullptr);
        }
    }

    data::DataIDRegistry registry;
    model::Application* application = nullptr;
    model::DrumKit* kit = nullptr;
    model::Settings settings;
    audio::SampleBufferLoader loader { false };
    juce::SharedResourcePointer<view::SharedThumbnailCache> thumbnails;
};

void report (benchmark::State& state, double totalMs, double goalMs)
{
    state.counters["ms"] = benchmark::Counter (totalMs / (double) state.iterations());
    state.counters["goal_ms"] = goalMs;
}

using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

void buildAndSwitchLayouts (benchmark::State& state)
{
    ensureGui();
    double total = 0.0;
    for (auto _ : state)
    {
        KitModels models;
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
    ensureGui();
    KitModels models;
    models.kit->activeDrumLayout.setValue (3, nullptr);
    models.loadWaveforms();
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
    ensureGui();
    KitModels models;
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
    ensureGui();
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
        KitModels models;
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
