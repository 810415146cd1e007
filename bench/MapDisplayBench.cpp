// The map display at scale, on the 50,000-sample map of MapOpenFilterBench: a frame after a zoom
// change (grid rebuilt, labels laid out, painted at 1200x750) in Earth and Galaxy, a frame after a
// one-cell pan, the hover lookups, the worst arrow-key step, and the tile memory at 2560x1440.
// Prints milliseconds (mean of several runs) against each goal.
#include "model/analysis/LibraryData.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "view/map/DataView.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>

namespace
{
constexpr int numSamples = 50000;
constexpr int frameWidth = 1200;
constexpr int frameHeight = 750;
constexpr int runs = 10;

double meanMilliseconds (int count, const std::function<void (int)>& work)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        work (i);
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count() / count;
}

void report (const char* what, double ms, double goal)
{
    std::printf ("%-28s %9.3f ms  (goal %5.1f ms, ratio %.3f)\n", what, ms, goal, ms / goal);
}

/** The same samples as MapOpenFilterBench writes, kept in memory, with a label per category. */
std::unique_ptr<analysis::LibraryData> makeData()
{
    static const char* const keys[] = { "kick", "snare", "clap", "hihat_closed", "hihat_open", "shaker", "tom",
                                        "cymbal_ride", "cymbal_crash", "bongoconga", "claverim", "cowbell", "tambourine", "notadrum" };
    auto data = std::make_unique<analysis::LibraryData>();
    data->pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };
    juce::Random random (3);
    std::map<std::string, std::pair<juce::Point<float>, int>> sums;

    for (int i = 0; i < numSamples; ++i)
    {
        analysis::LibrarySample sample;
        sample.path_id = 1;
        sample.category = keys[i % 14];
        sample.file_name = ("Pack" + juce::String (i % 40) + "/Folder" + juce::String (i % 9) + "/" + sample.category + "_" + juce::String (i) + ".wav").toStdString();
        sample.rating = i % 11 == 0 ? 1 : 0;
        for (int d = 0; d < 41; ++d)
            sample.dna.push_back (random.nextDouble());
        sample.tsne_x = random.nextFloat() - 0.5f;
        sample.tsne_y = random.nextFloat() - 0.5f;
        sample.colour_x = random.nextFloat() * 2.0f - 1.0f;
        sample.colour_y = random.nextFloat() * 2.0f - 1.0f;
        auto& sum = sums[sample.category];
        sum.first += { sample.tsne_x, sample.tsne_y };
        ++sum.second;
        data->categoryMembers[sample.category].push_back (i);
        data->records.push_back (std::move (sample));
    }

    for (const auto& [key, sum] : sums)
        data->categoryLabels[key] = { sum.second, sum.first.x / (float) sum.second, sum.first.y / (float) sum.second };
    data->setAnalysisStage (4);
    return data;
}

juce::MouseEvent moveEvent (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods, juce::Point<float> down)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, down, now, 1, at != down };
}

void paintFrame (view::DataView& view, juce::Image& canvas)
{
    juce::Graphics g (canvas);
    view.paintEntireComponent (g, false);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    model::Map map;
    auto element = std::make_unique<model::LibraryElement>();
    element->uuid.setValue ("bench", nullptr);
    element->setLibraryData (makeData());
    map.library.setValue ("bench", nullptr);
    map.setLibraryElement (std::move (element));

    model::Settings settings;
    model::DrumKit kit;
    for (int i = 0; i < model::DrumKit::numPads; ++i)
        kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);

    std::printf ("%d points\n", static_cast<int> (map.getPoints().size()));
    juce::Image canvas (juce::Image::RGB, frameWidth, frameHeight, true);

    for (const auto mode : { 0, 1 })
    {
        map.mapMode.setValue (mode, nullptr);
        map.hasPerformedInitialZoom.setValue (false, nullptr);
        view::DataView view (map, kit, settings);
        view.setBounds (0, 0, frameWidth, frameHeight);
        paintFrame (view, canvas);

        const auto fit = view.getFitZoom();
        const auto zoomFrame = meanMilliseconds (runs, [&] (int i)
        {
            map.dataViewZoom.setValue (fit * (1.0f + 0.1f * (float) (i % 5)), nullptr);
            paintFrame (view, canvas);
        });
        report (mode == 0 ? "Earth zoom frame" : "Galaxy zoom frame", zoomFrame, 16.0);
        const auto layoutOnly = meanMilliseconds (runs, [&] (int i)
        {
            map.dataViewZoom.setValue (fit * (1.0f + 0.1f * (float) (i % 5)), nullptr);
            view.updateLayoutIfNeeded();
        });
        std::printf ("  of which the layout        %9.3f ms\n", layoutOnly);

        map.dataViewZoom.setValue (fit * 2.0f, nullptr);
        paintFrame (view, canvas);
        juce::Point<float> mouse (600.0f, 375.0f);
        const juce::ModifierKeys altDrag (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
        const auto panFrame = meanMilliseconds (runs, [&] (int i)
        {
            const auto down = mouse;
            const auto step = (i % 2 == 0 ? 1.0f : -1.0f) * view::DataView::cellSize;
            mouse += { step, step };
            view.mouseDown (moveEvent (view, down, altDrag, down));
            view.mouseDrag (moveEvent (view, mouse, altDrag, down));
            view.mouseUp (moveEvent (view, mouse, {}, down));
            paintFrame (view, canvas);
        });
        report (mode == 0 ? "Earth one-cell pan frame" : "Galaxy one-cell pan frame", panFrame, 4.0);

        juce::Random random (9);
        const auto hover = meanMilliseconds (1000, [&] (int)
        {
            const juce::Point<float> at (random.nextFloat() * frameWidth, random.nextFloat() * frameHeight);
            if (mode == 1)
                (void) view.hitTestGalaxy (at);
            else
                view.mouseMove (moveEvent (view, at, {}, at));
        });
        report (mode == 0 ? "Earth hover lookup" : "Galaxy hover lookup", hover, 1.0);

        // The worst step: no sample further right, so every point is searched.
        auto rightmost = 0;
        for (size_t i = 0; i < map.getPoints().size(); ++i)
            if (map.getPoints()[i].x > map.getPoints()[(size_t) rightmost].x)
                rightmost = (int) i;
        view.selectMapSample (rightmost, false, true);
        const auto arrow = meanMilliseconds (runs, [&] (int) { view.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)); });
        report (mode == 0 ? "Earth worst arrow step" : "Galaxy worst arrow step", arrow, 5.0);
    }

    {
        model::Map empty;
        view::DataView blank (empty, kit, settings);
        blank.setBounds (0, 0, frameWidth, frameHeight);
        paintFrame (blank, canvas);
        std::printf ("  background and watermark   %9.3f ms\n", meanMilliseconds (runs, [&] (int) { blank.repaint(); paintFrame (blank, canvas); }));
    }

    map.mapMode.setValue (1, nullptr);
    view::DataView large (map, kit, settings);
    large.setBounds (0, 0, 2560, 1440);
    large.updateLayoutIfNeeded();
    juce::int64 bytes = 0;
    for (int i = 0; i < large.getColumns(); ++i)
        for (int j = 0; j < large.getRows(); ++j)
            if (const auto& tile = large.getCell (i, j).tileImage; tile.isValid())
                bytes += (juce::int64) tile.getWidth() * tile.getHeight() * 4;
    std::printf ("tile memory at 2560x1440: %d x %d cells, %.1f MB\n", large.getColumns(), large.getRows(), (double) bytes / (1024.0 * 1024.0));
    return 0;
}
