// The map display at scale, on the 50,000-sample map of MapOpenFilterBench, painted at 1200x750 in
// Earth and Galaxy: the frames of a zoom, of one-cell pans and of a 5-pixel drag (each sequence's
// first frame included), the Galaxy frame that shows the tiles a worker drew for a zoom (the
// message thread's time from the zoom frame on, its polling of the wait included), the hover
// lookups, the worst arrow-key step, and the tile memory at 2560x1440. Frames print their worst and mean processor milliseconds,
// each the median of five runs of the sequence, against the aims (the worst
// frame against one frame's 8 ms, the mean against the goal of its kind), beside the same frames
// in the same run laid out and drawn whole, as a change of data draws them; the rest print the
// mean of several runs against each goal.
#include "data/BackgroundJob.h"
#include "model/analysis/LibraryData.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "view/map/DataView.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <vector>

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
    std::printf ("%-28s %9.3f ms  (aim %5.1f ms, ratio %.3f: %s)\n", what, ms, goal, ms / goal, ms <= goal ? "met" : "missed");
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

/** The processor time of this thread: a frame's cost on one core, without the time this
    thread waits (the framework's timer thread, without a message loop here, holds up the stop
    of a pan's inertia timer for tens of milliseconds) or other programs' turns. */
double threadMilliseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) * 1000.0 + static_cast<double> (now.tv_nsec) / 1.0e6;
}

struct Frames
{
    double worst = 0.0, mean = 0.0;
};

/** Times `frames` frames, each a change and the paint that shows it; the first frame after
    the change of sequence counts like any other. The reference draws every frame afresh, as
    a change of data does. The host's speed moves from one moment to the next by more than a
    frame's margin (the same binary's Galaxy pan mean took 2.8 to 4.0 ms on one machine within
    a minute): the sequence runs five times, each from its start, and its worst and mean frames
    are the medians of the five runs'. */
Frames measureFrames (view::DataView& view, juce::Image& canvas, const std::function<void()>& setUp,
                      const std::function<void (int)>& change, bool fullRedraw);

constexpr double frameAim = 8.0;

void report (const char* what, Frames frames, Frames reference, double meanAim)
{
    std::printf ("%-28s worst %8.3f ms (aim %4.1f: %s)  mean %8.3f ms (aim %4.1f: %s)  | full redraw: worst %8.3f, mean %8.3f ms\n", what,
                 frames.worst, frameAim, frames.worst <= frameAim ? "met" : "missed", frames.mean, meanAim,
                 frames.mean <= meanAim ? "met" : "missed", reference.worst, reference.mean);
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

Frames measureFrames (view::DataView& view, juce::Image& canvas, const std::function<void()>& setUp,
                      const std::function<void (int)>& change, bool fullRedraw)
{
    constexpr int frames = 20;
    constexpr int runsOfSequence = 5;
    std::vector<double> worsts, means;
    for (int run = 0; run < runsOfSequence; ++run)
    {
        Frames result;
        setUp();
        paintFrame (view, canvas);
        for (int i = 0; i < frames; ++i)
        {
            const auto start = threadMilliseconds();
            change (i);
            if (fullRedraw)
                view.redrawEverything();
            paintFrame (view, canvas);
            const auto ms = threadMilliseconds() - start;
            result.worst = std::max (result.worst, ms);
            result.mean += ms / frames;
        }
        worsts.push_back (result.worst);
        means.push_back (result.mean);
    }
    const auto median = [] (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    };
    return { median (worsts), median (means) };
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    // In the program the desktop (which asks the system for its dark mode, in a child process),
    // the framework's timer thread and the job threads (which the loader and the content
    // database start on) exist long before the first pan or zoom; here the first pan's mouse
    // event and inertia timer, and the first zoom's tile redraw, would make them, and pay for it.
    juce::Desktop::getInstance();
    data::JobThreads::getInstance();
    struct Idle : juce::Timer
    {
        void timerCallback() override {}
    } idle;
    idle.startTimer (1000);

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
        const auto* name = mode == 0 ? "Earth" : "Galaxy";
        const auto zoomStep = [&] (int i) { map.dataViewZoom.setValue (fit * (1.0f + 0.1f * (float) (i % 5)), nullptr); };
        // Each sequence starts on a settled picture, its tiles drawn for its zoom.
        const auto settleAt = [&] (float z)
        {
            return [&, z]
            {
                map.dataViewZoom.setValue (fit * z, nullptr);
                view.updateLayoutIfNeeded();
            };
        };
        Frames zoomReference;
        {
            const auto frames = measureFrames (view, canvas, settleAt (0.9f), zoomStep, false);
            zoomReference = measureFrames (view, canvas, settleAt (0.9f), zoomStep, true);
            report ((juce::String (name) + " zoom frame").toRawUTF8(), frames, zoomReference, 16.0);
        }
        if (mode == 1)
        {
            // The frame that shows the tiles drawn for a zoom once the worker hands them over:
            // the wait for the worker is the message thread's idle time, not counted.
            settleAt (0.9f)();
            paintFrame (view, canvas);
            Frames settled;
            double redrawWall = 0.0;
            constexpr int settles = 20;
            for (int i = 0; i < settles; ++i)
            {
                zoomStep (i);
                paintFrame (view, canvas);
                const auto asked = std::chrono::steady_clock::now();
                const auto start = threadMilliseconds();
                while (view.isShowingScaledTiles())
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
                paintFrame (view, canvas);
                const auto ms = threadMilliseconds() - start;
                redrawWall += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - asked).count() / settles;
                settled.worst = std::max (settled.worst, ms);
                settled.mean += ms / settles;
            }
            report ("Galaxy zoom settle frame", settled, zoomReference, 16.0);
            std::printf ("  tiles drawn on the worker  %9.3f ms from the zoom frame to the settled one (wall clock)\n", redrawWall);
        }
        std::printf ("  the layout drawn whole     %9.3f ms\n", meanMilliseconds (runs, [&] (int i)
        {
            zoomStep (i);
            view.updateLayoutIfNeeded();
        }));

        // Each sequence starts on a frame just zoomed and settled, so that its first frame is
        // the first pan after a zoom.
        juce::Point<float> mouse (600.0f, 375.0f);
        const juce::ModifierKeys altDrag (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
        const auto panBy = [&] (float pixels)
        {
            return [&, pixels] (int i)
            {
                const auto down = mouse;
                const auto step = (i % 2 == 0 ? 1.0f : -1.0f) * pixels;
                mouse += { step, step };
                view.mouseDown (moveEvent (view, down, altDrag, down));
                view.mouseDrag (moveEvent (view, mouse, altDrag, down));
                view.mouseUp (moveEvent (view, mouse, {}, down));
            };
        };
        for (const auto pixels : { view::DataView::cellSize, 5.0f })
        {
            const auto frames = measureFrames (view, canvas, settleAt (2.0f), panBy (pixels), false);
            const auto reference = measureFrames (view, canvas, settleAt (2.0f), panBy (pixels), true);
            const auto what = juce::String (name) + (pixels == view::DataView::cellSize ? " one-cell pan frame" : " 5-pixel drag frame");
            report (what.toRawUTF8(), frames, reference, 4.0);
        }
        settleAt (2.0f)();
        paintFrame (view, canvas);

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
