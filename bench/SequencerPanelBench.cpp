// The sequencer panel with 16 channels of notes at resolution 64 over 16 beats, one row
// expanded: a full paint at 1200 x 458 (aim: under 4 ms) and maximised at 1920 x 1040 (aim:
// under 8 ms); the paint one playhead step causes (aim: under 1 ms, lanes only); and a row
// click to its first painted frame (aim: under 16 ms); and "Load Random Sequence" on 16 selected
// channels with 5,000 stored sequences in the content browser, the longest the message thread is
// held from the click to the applied result (aim: under 50 ms), beside the same action done in
// one go on the message thread as it was before its files were read in the background.

#include "Aims.h"
#include "data/DataGroupFactory.h"
#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceTypes.h"
#include "model/Settings.h"
#include "model/SequenceData.h"
#include "model/content/BrowserModel.h"
#include "model/content/ContentItemHandlers.h"
#include "model/content/ContentObject.h"
#include "view/sequencer/SequenceView.h"
#include "view/toolkit/TweenUpdater.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int beats = 16;
constexpr int resolution = 64;
constexpr int stepsPerBeat = resolution / 4;
constexpr int storedSequences = 5000;
const char* const categories[] = { "kick", "snare", "clap", "hihat_closed", "hihat_open", "tom", "tom", "cymbal_ride",
                                   "cymbal_crash", "cowbell", "claverim", "snare", "hihat_closed", "cymbal_crash",
                                   "cowbell", "cymbal_ride" };

struct Stage final : public juce::Component, public view::TweenUpdater
{
    void settle()
    {
        for (int i = 0; i < 40; ++i)
            step (0.05f);
    }
};

struct Panel
{
    Panel()
    {
        model::registerSequenceTypes (registry.getFactory());
        core.registerIDs (registry);
        core.addChildGroup (std::make_unique<model::Settings>(), nullptr);
        browser = core.addChildGroup (std::make_unique<model::BrowserModel>(), nullptr);
        auto app = std::make_unique<model::Application>();
        auto newKit = std::make_unique<model::DrumKit>();
        for (int i = 0; i < model::DrumKit::numPads; ++i)
            newKit->addChildGroup (std::make_unique<model::Sample>(), nullptr);
        kit = app->addChildGroup (std::move (newKit), nullptr);
        player = app->addChildGroup (std::make_unique<model::ClipPlayer>(), nullptr);
        clip = player->addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);
        clip->lengthBeats.setValue ((double) beats, nullptr);
        clip->stepResolution.setValue (resolution, nullptr);
        application = core.addChildGroup (std::move (app), nullptr);
        for (int c = 0; c < 16; ++c)
        {
            auto* channel = clip->addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
            channel->target.setValue (c, nullptr);
            channel->lengthBeats.setValue ((double) beats, nullptr);
            kit->getChildOfTypeAt<model::Sample> (c)->sampleColour.setValue ("ffe0a030", nullptr);
            kit->getChildOfTypeAt<model::Sample> (c)->sampleCategory.setValue (categories[c], nullptr);
            for (int step = 0; step < beats * stepsPerBeat; ++step)
            {
                const int start = step * 960 / stepsPerBeat;
                channel->addNote (0, start, start + 960 / stepsPerBeat - 1, 0.2f + (float) (step % 5) * 0.2f, nullptr);
            }
        }
        application->setUndoManager (&application->getInstanceUndoManager());

        view = std::make_unique<view::SequenceView> (*application, *player, *clip, *kit, *browser,
                                                     application->getInstanceUndoManager());
        stage.addAndMakeVisible (*view);
    }

    void layOut (int width, int height)
    {
        stage.setBounds (0, 0, width, height);
        view->setBounds (0, 0, width, height);
        stage.settle();
    }

    data::DataIDRegistry registry;
    model::Core core;
    model::BrowserModel* browser = nullptr;
    model::Application* application = nullptr;
    model::DrumKit* kit = nullptr;
    model::ClipPlayer* player = nullptr;
    model::SequenceClip* clip = nullptr;
    Stage stage;
    std::unique_ptr<view::SequenceView> view;
};

void paintInto (juce::Component& component, juce::Image& image, juce::Rectangle<int> area)
{
    juce::Graphics g (image);
    g.reduceClipRegion (area);
    component.paintEntireComponent (g, true);
}

void BM_FullPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Panel panel;
    const int width = (int) state.range (0), height = (int) state.range (1);
    panel.layOut (width, height);
    panel.view->channelClicked (panel.view->getRow (0), {});
    panel.stage.settle();
    juce::Image image (juce::Image::ARGB, width, height, true);
    const bench::AimCounter aim (state, width > 1200 ? 8.0 : 4.0);
    for (auto _ : state)
        paintInto (*panel.view, image, image.getBounds());
}
BENCHMARK (BM_FullPaint)->Args ({ 1200, 458 })->Args ({ 1920, 1040 })->Unit (benchmark::kMillisecond);

void BM_PlayheadStepPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Panel panel;
    panel.layOut (1200, 458);
    juce::Image image (juce::Image::ARGB, 1200, 458, true);
    double beat = 0.0;
    const double step = 1.0 / stepsPerBeat;
    const bench::AimCounter aim (state, 1.0);
    for (auto _ : state)
    {
        beat = std::fmod (beat + step, (double) beats);
        panel.player->playheadBeats.setValue (beat, nullptr);
        // What a step repaints: the old and the new column, over every lane.
        const auto& editor = panel.view->getRow (0).getNoteEditor();
        const float u = (float) editor.getWidth() / (float) (beats * stepsPerBeat);
        const int laneX = panel.view->getLocalPoint (&editor, juce::Point<int>()).x;
        const int x = laneX + (int) ((float) (editor.getPlayheadStep() - 1) * u);
        const auto area = panel.view->getChannelArea();
        paintInto (*panel.view, image, { x, area.getY(), 2 * (int) u + 2, area.getHeight() });
    }
}
BENCHMARK (BM_PlayheadStepPaint)->Unit (benchmark::kMillisecond);

void BM_RowClickToFirstFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Panel panel;
    panel.layOut (1200, 458);
    juce::Image image (juce::Image::ARGB, 1200, 458, true);
    const bench::AimCounter aim (state, 16.0);
    for (auto _ : state)
    {
        panel.view->channelClicked (panel.view->getRow (3), {});
        panel.stage.step (0.033f);
        paintInto (*panel.view, image, image.getBounds());
    }
}
BENCHMARK (BM_RowClickToFirstFrame)->Unit (benchmark::kMillisecond);

/** A content folder of stored sequences, each of 16 channels of eight notes, written once and
    listed in the browser's content tree as the database loader leaves it. */
struct StoredSequences
{
    StoredSequences()
    {
        folder.createDirectory();
        juce::ValueTree root (model::ids::content::rootType, { { model::ids::content::resourcePath, folder.getFullPathName() } });
        juce::ValueTree sequences (model::ids::content::folderType, { { model::ids::content::name, "Sequences" } });
        folder.getChildFile ("Sequences").createDirectory();

        juce::Random random (57);
        for (int i = 0; i < storedSequences; ++i)
        {
            model::SequenceClip clip;
            clip.lengthBeats.setValue (4.0, nullptr);
            clip.name.setValue ("Groove " + juce::String (i), nullptr);
            for (int c = 0; c < 16; ++c)
            {
                auto* channel = clip.addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
                channel->targetCategory.setValue (categories[c], nullptr);
                channel->lengthBeats.setValue (4.0, nullptr);
                for (int n = 0; n < 8; ++n)
                {
                    const int start = random.nextInt (16) * 240;
                    channel->addNote (0, start, start + 239, 0.5f + 0.5f * random.nextFloat(), nullptr);
                }
            }
            const auto name = clip.name.getValue().toString();
            const auto file = folder.getChildFile ("Sequences").getChildFile (name + ".qnd");
            if (model::writeSequenceFile (clip, file, nullptr).isNotEmpty())
                std::abort();
            auto node = model::makeSequenceContentNode (clip, false);
            node.setProperty (model::ids::content::sourceFile, file.getFileName(), nullptr);
            sequences.appendChild (node, nullptr);
        }
        root.appendChild (sequences, nullptr);
        tree = root;
    }

    ~StoredSequences() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("quarn_sequencer_bench_", "");
    juce::ValueTree tree;
};

/** The action as it ran before its files were read in the background, all of it on the
    message thread: the reference the background load is measured against. */
void loadRandomSequenceInOneGo (Panel& panel)
{
    const juce::String name ("Load Random Sequences");
    auto& undo = panel.application->getInstanceUndoManager();
    undo.beginTransaction (name, false);
    for (auto* channel : panel.clip->getChannels())
    {
        auto* pad = panel.kit->getChildOfTypeAt<model::Sample> ((int) channel->target.getValue());
        const auto pick = panel.browser->getRandomSequenceChannel (pad->sampleCategory.getValue().toString());
        if (pick.channelIndex >= 0 && pick.sequence.isValid())
            model::loadSequenceChannel (pick.sequence, pick.channelIndex, *channel);
    }
    undo.endTransaction();
}

/** Runs the action from the click to its applied result and gives the longest time the message
    thread was held in one go: the click itself, or any one message it dispatched meanwhile (an
    idle turn of the loop counts its 1 ms sleep). */
double longestStallOfRandomLoad (Panel& panel)
{
    auto* messages = juce::MessageManager::getInstance();
    auto start = juce::Time::getMillisecondCounterHiRes();
    panel.view->loadRandomSequence (true, panel.view->getRow (0).getModelChannel());
    double longest = juce::Time::getMillisecondCounterHiRes() - start;
    while (panel.view->isLoadingRandomSequence())
    {
        start = juce::Time::getMillisecondCounterHiRes();
        messages->runDispatchLoopUntil (0);
        longest = std::max (longest, juce::Time::getMillisecondCounterHiRes() - start);
    }
    return longest;
}

void undoLoad (Panel& panel)
{
    auto& undo = panel.application->getInstanceUndoManager();
    if (undo.getUndoDescription() == nullptr || *undo.getUndoDescription() != "Load Random Sequences")
        std::abort();
    undo.undo();
}

void BM_LoadRandomSequenceOnSixteenChannels (benchmark::State& state)
{
    constexpr double aimMs = 50.0;
    const juce::ScopedJuceInitialiser_GUI juce;
    static const StoredSequences stored;
    Panel panel;
    panel.browser->getContentTree() = stored.tree.createCopy();
    panel.clip->generatePatternOption.setValue (1, nullptr);
    panel.layOut (1200, 458);
    panel.view->channelClicked (panel.view->getRow (0), {});
    panel.view->channelClicked (panel.view->getRow (15), juce::ModifierKeys::shiftModifier);
    if (panel.view->getSelectedRows().size() != 16)
        std::abort();

    // The first pick after the content changed waits for the stored channels to be listed, a
    // slice per turn of the message loop.
    const double firstStallMs = longestStallOfRandomLoad (panel);
    undoLoad (panel);

    double worstMs = 0.0, totalMs = 0.0, referenceMs = 0.0;
    for (auto _ : state)
    {
        const double stall = longestStallOfRandomLoad (panel);
        state.SetIterationTime (stall / 1000.0);
        worstMs = std::max (worstMs, stall);
        totalMs += stall;
        undoLoad (panel);

        const double start = juce::Time::getMillisecondCounterHiRes();
        loadRandomSequenceInOneGo (panel);
        referenceMs += juce::Time::getMillisecondCounterHiRes() - start;
        undoLoad (panel);
    }
    const auto runs = (double) state.iterations();
    state.counters["stall_ms"] = totalMs / runs;
    state.counters["worst_stall_ms"] = worstMs;
    state.counters["first_stall_ms"] = firstStallMs;
    state.counters["aim_ms"] = aimMs;
    state.counters["worst_to_aim"] = worstMs / aimMs;
    state.counters["aim_met"] = worstMs <= aimMs ? 1.0 : 0.0;
    state.counters["in_one_go_ms_reference"] = referenceMs / runs;
    state.counters["stall_to_reference"] = (totalMs / runs) / (referenceMs / runs);
}
BENCHMARK (BM_LoadRandomSequenceOnSixteenChannels)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (20);
} // namespace
