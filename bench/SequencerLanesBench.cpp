// The sequencer's lanes and context actions on the message thread: a note-editor paint at
// 1600 x 60 with 256 columns of notes (aim: under 0.5 ms), one paint-drag event with
// mirroring (aim: under 1 ms), an LFO lane repaint at rate 1/16 (aim: under 0.5 ms), and
// "New Sequence" on 16 channels at resolution 64 over 16 beats for Random Chaos, Variation
// and From Browser picking among 5,000 stored sequences (aim: no stall over 50 ms).
//
// The paint-drag and LFO lane counters are processor time of this thread: "cpu_ms" per drag
// event or playhead step with what the lane then repaints (the areas it asks a window for),
// beside "aim_ms", and "reference_cpu_ms" the same with the whole lane drawn afresh, as every
// event and step was painted before ("drag_cpu_ms": the drag event alone).
// For a quiet figure pin it to one core: taskset -c N bench_SequencerLanesBench.

#include "Aims.h"
#include "data/DataGroupFactory.h"
#include "data/UndoManager.h"
#include "model/Automation.h"
#include "model/ClipPlayer.h"
#include "model/Core.h"
#include "model/SequenceData.h"
#include "model/SequenceGeneration.h"
#include "model/SequenceTypes.h"
#include "view/sequencer/LFOLane.h"
#include "view/sequencer/PianoRollEditor.h"
#include "support/RepaintRecorder.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
constexpr int ticksPerBeat = 960;
constexpr int beats = 16;
constexpr int resolution = 64;
constexpr int stepsPerBeat = resolution / 4;

/** A live clip of 16 channels, each with a note on every step at varied velocities. */
struct LiveClip
{
    LiveClip()
    {
        model::registerSequenceTypes (registry.getFactory());
        core.registerIDs (registry);
        core.setUndoManager (&undo);
        player = core.addChildGroup (std::make_unique<model::ClipPlayer>(), nullptr);
        clip = player->addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);
        clip->lengthBeats.setValue ((double) beats, nullptr);
        clip->stepResolution.setValue (resolution, nullptr);
        for (int c = 0; c < 16; ++c)
        {
            auto* channel = clip->addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
            channel->lengthBeats.setValue ((double) beats, nullptr);
            for (int step = 0; step < beats * stepsPerBeat; ++step)
            {
                const int start = step * ticksPerBeat / stepsPerBeat;
                channel->addNote (0, start, start + ticksPerBeat / stepsPerBeat - 1, 0.2f + (float) (step % 5) * 0.2f, nullptr);
            }
        }
    }

    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::Core core;
    model::ClipPlayer* player = nullptr;
    model::SequenceClip* clip = nullptr;
};

void setUpEditor (view::PianoRollEditor& editor, int width)
{
    editor.setBounds (0, 0, width, 60);
    editor.setColour (juce::Colour (0xffe0a030));
    editor.setStepsPerBeat (stepsPerBeat);
    editor.setVisibleLength ((double) beats);
    editor.setDisplayMode (2);
    editor.setValueName ("velocity");
    editor.setPlayhead (5.3);
}

void BM_NoteEditorPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    LiveClip live;
    view::PianoRollEditor editor (*live.clip->getChannels()[0], &live.undo);
    setUpEditor (editor, 1600);
    juce::Image image (juce::Image::ARGB, 1600, 60, true);

    const bench::AimCounter aim (state, 0.5);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_NoteEditorPaint)->Unit (benchmark::kMillisecond);

juce::MouseEvent dragEvent (juce::Component& target, juce::Point<float> position, juce::Point<float> down)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, down, now, 1, position != down };
}

double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e3 + (double) now.tv_nsec / 1.0e6;
}

void BM_PaintDragWithMirroring (benchmark::State& state)
{
    constexpr double aimMs = 1.0;
    const juce::ScopedJuceInitialiser_GUI juce;
    LiveClip live;
    quarn_test::RepaintRecorder window;
    window.setBounds (0, 0, 1600, 60);
    view::PianoRollEditor editor (*live.clip->getChannels()[0], &live.undo);
    window.addAndMakeVisible (editor);
    setUpEditor (editor, 1600);
    editor.setEditMode (1);
    editor.setMirrorPeriod (1);
    juce::Image image (juce::Image::ARGB, 1600, 60, true);

    const juce::Point<float> down (3.0f, 30.0f);
    // A click empties the first step; pressing there again starts a painting drag.
    editor.mouseDown (dragEvent (editor, down, down));
    editor.mouseUp (dragEvent (editor, down, down));
    editor.mouseDown (dragEvent (editor, down, down));
    int step = 0;
    double dragMs = 0.0, totalMs = 0.0, referenceMs = 0.0;
    for (auto _ : state)
    {
        // Every event moves to another step of the first beat and paints it in all 16 beats;
        // the window then paints what the editor asked for.
        step = (step + 1) % stepsPerBeat;
        const auto start = threadCpuMilliseconds();
        editor.mouseDrag (dragEvent (editor, { 6.25f * (float) step + 3.0f, 30.0f }, down));
        const auto dragged = threadCpuMilliseconds();
        {
            juce::Graphics g (image);
            window.paintAsked (editor, g);
        }
        const auto painted = threadCpuMilliseconds();

        // The reference: the whole lane drawn again, as every edit repainted it before.
        editor.setColour (juce::Colour (0xffe0a030));
        window.take();
        {
            juce::Graphics g (image);
            editor.paintEntireComponent (g, true);
        }
        const auto wholePaintMs = threadCpuMilliseconds() - painted;

        dragMs += dragged - start;
        totalMs += painted - start;
        referenceMs += dragged - start + wholePaintMs;
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    editor.mouseUp (dragEvent (editor, { 3.0f, 30.0f }, down));

    const auto events = (double) state.iterations();
    state.counters["cpu_ms"] = totalMs / events;
    state.counters["aim_ms"] = aimMs;
    state.counters["aim_met"] = totalMs / events <= aimMs ? 1.0 : 0.0;
    state.counters["drag_cpu_ms"] = dragMs / events;
    state.counters["reference_cpu_ms"] = referenceMs / events;
}
BENCHMARK (BM_PaintDragWithMirroring)->Unit (benchmark::kMillisecond);

void BM_LFOLaneRepaint (benchmark::State& state)
{
    constexpr double aimMs = 0.5;
    const juce::ScopedJuceInitialiser_GUI juce;
    LiveClip live;
    model::AutomationModulator_LFO lfo;
    lfo.frequencyBeats.setValue (0.0625, nullptr);
    quarn_test::RepaintRecorder window;
    window.setBounds (0, 0, 1600, 60);
    view::LFOLane lane (*live.player, lfo);
    window.addAndMakeVisible (lane);
    lane.setBounds (window.getLocalBounds());
    const juce::Colour colours[] { juce::Colour (0xff4fc3f7), juce::Colour (0xff4fc3f6) };
    lane.setColour (colours[0]);
    juce::Image image (juce::Image::ARGB, 1600, 60, true);
    double beat = 0.0, stepMs = 0.0, referenceMs = 0.0;
    int flip = 0;

    for (auto _ : state)
    {
        // The reference: a new colour makes the lane draw its wave afresh, over its whole area.
        auto start = threadCpuMilliseconds();
        lane.setColour (colours[++flip % 2]);
        window.take();
        {
            juce::Graphics g (image);
            lane.paintEntireComponent (g, true);
        }
        referenceMs += threadCpuMilliseconds() - start;

        start = threadCpuMilliseconds();
        beat = std::fmod (beat + 0.25, 8.0);
        live.player->playheadBeats.setValue (beat, nullptr);
        {
            juce::Graphics g (image);
            window.paintAsked (lane, g);
        }
        stepMs += threadCpuMilliseconds() - start;
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }

    const auto steps = (double) state.iterations();
    state.counters["cpu_ms"] = stepMs / steps;
    state.counters["aim_ms"] = aimMs;
    state.counters["aim_met"] = stepMs / steps <= aimMs ? 1.0 : 0.0;
    state.counters["reference_cpu_ms"] = referenceMs / steps;
}
BENCHMARK (BM_LFOLaneRepaint)->Unit (benchmark::kMillisecond);

void BM_NewSequence (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    LiveClip live;
    live.clip->generateSequenceOption.setValue ((int) state.range (0), nullptr);
    const bench::AimCounter aim (state, 50.0);
    for (auto _ : state)
        benchmark::DoNotOptimize (live.clip->generateSequence (nullptr));
}
BENCHMARK (BM_NewSequence)->Arg (model::generateRandomChaosOption)->Arg (model::generateVariationOption)->Unit (benchmark::kMillisecond);

/** Five thousand stored sequences to pick from, each a real file of 16 full channels. */
struct StoredSequences final : public model::RandomSequenceSource
{
    StoredSequences()
    {
        LiveClip stored;
        folder.createDirectory();
        for (int i = 0; i < 5000; ++i)
        {
            const auto file = folder.getChildFile ("Stored " + juce::String (i) + ".qnd");
            if (i < 8)
                model::writeSequenceFile (*stored.clip, file, nullptr);
            paths.add (folder.getChildFile ("Stored " + juce::String (i % 8) + ".qnd").getFullPathName());
        }
    }

    ~StoredSequences() override { folder.deleteRecursively(); }

    model::ResourcePath getRandomSequence() override
    {
        return model::ResourcePath (paths[random.nextInt (paths.size())]);
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn-bench", {});
    juce::StringArray paths;
    juce::Random random;
};

void BM_NewSequenceFromBrowser (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    LiveClip live;
    StoredSequences source;
    const bench::AimCounter aim (state, 50.0);
    for (auto _ : state)
    {
        const auto message = live.clip->generateFromBrowser (&source, nullptr);
        if (message.isNotEmpty())
        {
            state.SkipWithError (message.toRawUTF8());
            break;
        }
    }
}
BENCHMARK (BM_NewSequenceFromBrowser)->Unit (benchmark::kMillisecond);
} // namespace
