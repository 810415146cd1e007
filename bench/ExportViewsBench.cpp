// The export dialog over 16 channels of notes and 16 pads of real samples, loaded: opening
// the dialog to its first paint (aim: under 50 ms); the message-thread stall from Render to
// the spinner, the loader's clone included (aim: under 50 ms); and one drag event over the
// channel list with its repaint (aim: under 2 ms).

#include "Aims.h"
#include "audio/AudioFileReader.h"
#include "audio/SampleBufferLoader.h"
#include "data/DataGroupFactory.h"
#include "data/DataValue.h"
#include "model/ClipPlayer.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "export/ExportSequenceModel.h"
#include "model/Sample.h"
#include "model/SequenceTypes.h"
#include "view/export/ExportSequenceView.h"
#include "view/toolkit/TweenUpdater.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
// The dialog's parent is also a tween updater, so the benchmarks move animations on by calling
// step themselves.
struct Stage final : public juce::Component, public view::TweenUpdater
{
    // Advances 40 * 0.05 = 2.0 in small steps, so that opening animations do not run into a
    // measurement.
    void settle()
    {
        for (int i = 0; i < 40; ++i)
            step (0.05f);
    }
};

// Owns all that the view refers to. The view is declared last and also reset first in the
// destructor, so it goes before the models, the loader and the stage.
struct Dialog
{
    Dialog()
    {
        model::registerSequenceTypes (registry.getFactory());
        core.registerIDs (registry);
        kit = core.addChildGroup (std::make_unique<model::DrumKit>(), nullptr);
        for (int i = 0; i < model::DrumKit::numPads; ++i)
            kit->addChildGroup (std::make_unique<model::Sample>(), nullptr);
        player = core.addChildGroup (std::make_unique<model::ClipPlayer>(), nullptr);
        clip = player->addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);

        // Directory order is not guaranteed; sorting gives each channel the same file on every
        // run.
        auto files = juce::File ("/usr/share/hydrogen/data/drumkits/GMRockKit").findChildFiles (juce::File::findFiles, false, "*.wav");
        files.sort();
        loader.setSampleRate (44100.0);
        std::vector<std::unique_ptr<audio::SampleBufferLoader::JobHandle>> handles (16);
        int completed = 0;
        for (int c = 0; c < 16; ++c)
        {
            auto* channel = clip->addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
            channel->target.setValue (c, nullptr);
            // Spacing varies by channel: c % 3 of 0, 1 or 2 gives 32, 16 or 11 notes, 327 over the
            // 16 channels. Each note lasts 200 of the 240 units in a step, so notes never overlap.
            for (int step = 0; step < 32; step += 1 + c % 3)
                channel->addNote (0, step * 240, step * 240 + 200, 0.8f, nullptr);

            // With fewer than 16 files they are reused in turn: of 10 files, channel 12 gets index
            // 2. The max keeps the modulus from being zero, and juce::Array returns a default File
            // for an index out of range.
            const auto file = files[c % std::max (1, files.size())];
            kit->getChildOfTypeAt<model::Sample> (c)->samplePath.setValue (file.getFullPathName(), nullptr);
            // The file is captured by value because the reader can run after this pass of the loop
            // has ended. The completion counts failed loads as well as good ones, so the wait
            // below ends either way.
            loader.load (handles[(size_t) c], file.getFullPathName(),
                         [file] (double rate, std::function<bool()> shouldExit, std::function<void (float)>)
                         { return audio::readAudioFile (file, file.getFullPathName(), rate, shouldExit); },
                         {}, [&completed] (bool, audio::SampleBufferLoader::BufferPtr) { ++completed; });
        }
        // No message loop runs in this constructor, so the loader's timer callback is called by
        // hand. The loop must not end early: the completions write to the local counter by
        // reference.
        while (completed < 16)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
            loader.timerCallback();
        }
        // Moving the vector hands over its storage, so the handles stay at the same addresses.
        // Keeping them here makes them outlive the constructor.
        held = std::move (handles);
        exportModel.exportFolder.setValue (folder.getFullPathName(), nullptr);
        exportModel.exportType.setValue (1, nullptr);
        stage.setBounds (0, 0, 600, 600);
    }

    ~Dialog()
    {
        view.reset();
        folder.deleteRecursively();
    }

    // The new view is built before the assignment would destroy an old one, so a caller that opens
    // repeatedly resets the view first.
    void open()
    {
        view = std::make_unique<view::ExportSequenceView> (show, exportModel, *kit, *clip, loader);
        stage.addAndMakeVisible (*view);
    }

    juce::File folder = juce::File::createTempFile ("export-bench");
    data::DataIDRegistry registry;
    model::Core core;
    model::DrumKit* kit = nullptr;
    model::ClipPlayer* player = nullptr;
    model::SequenceClip* clip = nullptr;
    audio::SampleBufferLoader loader { false };
    // Declared after the loader, so the handles are destroyed before it.
    std::vector<std::unique_ptr<audio::SampleBufferLoader::JobHandle>> held;
    model::ExportSequenceModel exportModel;
    data::DataValue show { "show_sequence_export_panel", true, 1 };
    Stage stage;
    std::unique_ptr<view::ExportSequenceView> view;
};

void paintInto (juce::Component& component, juce::Image& image)
{
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
}

void BM_OpenToFirstPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Dialog dialog;
    juce::Image image (juce::Image::ARGB, 500, 570, true);
    bench::AimCounter aim (state, 50.0, false);
    for (auto _ : state)
    {
        aim.time ([&]
        {
            dialog.open();
            paintInto (*dialog.view, image);
        });
        // Closing the dialog is left out of the benchmark's own time, and the next pass starts
        // without a view.
        state.PauseTiming();
        dialog.view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_OpenToFirstPaint)->Unit (benchmark::kMillisecond);

void BM_RenderPressToSpinner (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Dialog dialog;
    dialog.open();
    dialog.stage.settle();
    auto& audio = dialog.view->getAudioTarget();
    bench::AimCounter aim (state, 50.0, false);
    for (auto _ : state)
    {
        aim.time ([&]
        {
            audio.onRenderPressed();
            benchmark::DoNotOptimize (audio.getSpinner().isVisible());
        });
        state.PauseTiming();
        // The press starts a render that goes on after the timed part. Messages are dispatched
        // until its thread is gone, so that two renders never overlap.
        while (dialog.exportModel.audioRenderThread != nullptr)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // Each press thus renders with a setting that differs from the last one.
        dialog.exportModel.audioNormalize.setValue (! (bool) dialog.exportModel.audioNormalize.getValue(), nullptr);
        state.ResumeTiming();
    }
}
// The count is fixed because the wait for each render is paused time, which the library would not
// count when choosing how many iterations to run.
BENCHMARK (BM_RenderPressToSpinner)->Unit (benchmark::kMillisecond)->Iterations (10);

void BM_DragOverTheChannelList (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Dialog dialog;
    dialog.open();
    dialog.stage.settle();
    auto& overlay = dialog.view->getSelectionOverlay();
    juce::Image image (juce::Image::ARGB, 500, 570, true);
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> start { 200.0f, 5.0f };
    // Starts the drag once; no mouse-up follows, so every event in the loop continues this same
    // press.
    overlay.mouseDown ({ source, start, juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, &overlay, &overlay, now, start, now, 1, false });
    const auto list = dialog.view->getChannelListBounds();
    const auto band = (float) list.getHeight() / 16.0f;
    int row = 0;
    const bench::AimCounter aim (state, 2.0);
    for (auto _ : state)
    {
        // Down the list and back up, one row per event.
        const auto previous = row;
        // Rows 0 to 15 go down and 16 to 31 come back up as 31 - row, so row 20 is channel 11. At
        // the turns, 15 to 16 and 31 to 0, the channel stays the same for two events.
        row = (row + 1) % 32;
        const auto k = row < 16 ? row : 31 - row;
        const juce::Point<float> at { 200.0f, ((float) k + 0.5f) * band };
        overlay.mouseDrag ({ source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, &overlay, &overlay, now, start, now, 1, true });
        dialog.stage.step (0.033f);

        // What the event repaints: the band it entered and the one it left.
        const auto before = previous < 16 ? previous : 31 - previous;
        // With the list at y 100, bands of 20 and a move from channel 3 to 4, top is 160 and
        // bottom 201. The extra pixel covers the fraction lost when the band edge is cut to an
        // integer.
        const auto top = list.getY() + (int) ((float) std::min (k, before) * band);
        const auto bottom = list.getY() + (int) ((float) (std::max (k, before) + 1) * band) + 1;
        juce::Graphics g (image);
        g.reduceClipRegion ({ list.getX(), top, list.getWidth(), bottom - top });
        dialog.view->paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_DragOverTheChannelList)->Unit (benchmark::kMillisecond);
} // namespace
