// The map library's views at work: a paint of the analysis progress view at 1000 × 700
// (goal 4 ms: it repaints at 15 fps for a whole build); 200 maps built into the browser, laid
// out and painted at 1200 × 750 (goal 100 ms) and a repaint after scrolling (goal 8 ms); a frame
// of the conversion overlay's animation at 1200 × 750, the band a tick repaints (goal 4 ms). Prints milliseconds and the
// ratio to each goal; a figure is the median of several runs. The map create/edit panel: a
// frame of its slide-in and of its advanced column opening (goal 8 ms each) and binding a map
// of 100 folders (goal 20 ms). Pausing, cancelling or deleting a map while it analyses a folder of
// real drum samples gives the message thread back within 100 ms.
#include "model/analysis/LibraryData.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/SampleMapConvertor.h"
#include "model/Settings.h"
#include "view/map/AnalysisProgressView.h"
#include "view/map/LibraryBrowser.h"
#include "view/map/LibraryCreateEditLoad.h"
#include "view/map/QuarnMapConvertorView.h"
#include "view/toolkit/TweenUpdater.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
// Reads the steady clock, so a change of the system time can't distort a figure. The result is
// elapsed time: waits count, and so does the destruction of whatever the work creates in its own
// scope.
double millisecondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Calls the work the given number of times and returns the middle time, so that one slow run, such
// as a first one on cold caches, doesn't set the figure. No run is dropped as a warm-up, and state
// the work captures by reference carries over from one run to the next. The count must be at least
// 1, since an empty list has no middle element.
double medianOf (int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back (millisecondsOf (work));
    std::sort (times.begin(), times.end());
    // With an even count this is the upper of the two middle values: 30 runs give index 15, the
    // sixteenth smallest, while 5 runs give index 2.
    return times[times.size() / 2];
}

void report (const char* what, double ms, double goal)
{
    std::printf ("%-34s %9.2f ms  (aim %6.0f ms, ratio %.3f: %s)\n", what, ms, goal, ms / goal, ms <= goal ? "met" : "missed");
}

// Paints the component and its children into memory, so no window has to be on screen. The image
// isn't cleared beforehand; a later run paints over the picture of the one before.
void paintInto (juce::Component& component, juce::Image& target)
{
    juce::Graphics g (target);
    component.paintEntireComponent (g, false);
}

// Parent component and tween updater in one object, so that a bench can advance the animations by
// hand with step and paint the result in the same timed call.
struct Host : public juce::Component, public view::TweenUpdater
{
};

void progressView()
{
    Host host;
    view::AnalysisProgressView progress;
    host.setSize (1000, 700);
    host.addAndMakeVisible (progress);
    progress.setBounds (0, 0, 1000, 700);
    progress.setTitle ("Acoustic Kits");
    progress.setMessage ("Analysing kick_042.wav");
    progress.setProgress (0.6f, true);
    juce::Image frame (juce::Image::ARGB, 1000, 700, true);
    report ("progress view paint 1000x700", medianOf (30, [&] {
                // The animation advances inside the timed work, so the figure covers a whole tick
                // and successive runs don't paint the same moment.
                progress.step();
                paintInto (progress, frame);
            }),
            4.0);
}

// Measures two costs on the same library: building a browser from nothing, and moving one that
// already exists. The maps are made once, outside the timing.
void browserOf200Maps()
{
    model::Application application;
    model::BrowserModel browser;
    model::Library library;
    for (int i = 0; i < 200; ++i)
    {
        auto map = std::make_unique<model::LibraryElement>();
        map->name.setValue ("Map " + juce::String (i), nullptr);
        map->acronym.setValue ("M" + juce::String (i), nullptr);
        map->uuid.setValue (juce::String::toHexString (i).paddedLeft ('a', 32), nullptr);
        map->colour1.setValue ("ff6f156c", nullptr);
        map->colour2.setValue ("ff00601b", nullptr);
        map->colour3.setValue ("fffd7c00", nullptr);
        // Every tenth map is left half analysed, so 20 of the 200 give the browser an unfinished
        // state to show and the other 180 a finished one.
        map->analysisProgress.setValue (i % 10 == 0 ? 0.5 : 1.0, nullptr);
        library.addChildGroup (std::move (map), nullptr);
    }

    juce::Image frame (juce::Image::ARGB, 1200, 750, true);
    report ("200 maps built, laid out, painted", medianOf (5, [&] {
                // Host and grid are local to the work, so each run pays for construction, layout,
                // paint and destruction. The grid is declared after the host and therefore goes
                // first, while its parent still exists.
                Host host;
                host.setSize (1200, 750);
                view::LibraryBrowser grid (library, browser, application);
                host.addAndMakeVisible (grid);
                grid.setBounds (0, 0, 1200, 750);
                paintInto (host, frame);
            }),
            100.0);

    // A second browser that outlives the runs, so that the scroll figure holds no construction.
    Host host;
    host.setSize (1200, 750);
    view::LibraryBrowser grid (library, browser, application);
    host.addAndMakeVisible (grid);
    grid.setBounds (0, 0, 1200, 750);
    int position = 0;
    report ("scroll repaint 1200x750", medianOf (30, [&] {
                // Each run moves on by 97, so no two show the same position: the 30 runs go from
                // 97 to 2910 and stay below the wrap at 5000.
                position = (position + 97) % 5000;
                grid.setViewPosition (0, position);
                paintInto (host, frame);
            }),
            8.0);
}

void conversionFrame()
{
    model::BrowserModel browser;
    model::SampleMapConvertor convertor (juce::File::getSpecialLocation (juce::File::tempDirectory), &browser);
    Host host;
    host.setSize (1200, 750);
    view::QuarnMapConvertorView overlay (convertor);
    host.addAndMakeVisible (overlay);
    overlay.setBounds (0, 0, 1200, 750);
    // The state is set before the timing starts, so the change itself isn't part of any measured
    // frame.
    convertor.state.setValue (model::SampleMapConvertor::converting, nullptr);
    overlay.setProgress (0.4f);
    overlay.setStatusText ("Converting map 2 of 5...");
    juce::Image frame (juce::Image::ARGB, 1200, 750, true);
    report ("conversion frame 1200x750", medianOf (30, [&] {
                overlay.step();
                juce::Graphics g (frame);
                // Clipping to the animation area limits the paint to what a tick invalidates;
                // without it the figure would be that of the whole overlay.
                g.reduceClipRegion (overlay.getAnimationArea());
                overlay.paintEntireComponent (g, false);
            }),
            4.0);
    // Puts the state back while the overlay and the convertor both still exist; at the end of the
    // scope the overlay is destroyed before the convertor it refers to.
    convertor.state.setValue (model::SampleMapConvertor::idle, nullptr);
}
// Runs its three measurements on one panel, in an order that matters: binding leaves a map
// focused, the slide-in needs the panel closed first, and the advanced column opens on the panel
// that the slide-in left showing.
void editPanel()
{
    model::Application application;
    model::BrowserModel browser;
    model::Library library;
    model::Settings settings;
    juce::StringArray folders;
    for (int i = 0; i < 100; ++i)
        folders.add ("/samples/Pack " + juce::String (i) + "/Drums");
    // Two maps are needed because the binding bench switches between them; setting the focus to
    // the value it already has would be no change and bind nothing.
    for (int i = 0; i < 2; ++i)
    {
        auto map = std::make_unique<model::LibraryElement>();
        map->name.setValue ("Map " + juce::String (i), nullptr);
        map->uuid.setValue (juce::String::toHexString (i).paddedLeft ('a', 32), nullptr);
        map->path.setValue (folders.joinIntoString (";"), nullptr);
        map->analysisProgress.setValue (1.0, nullptr);
        library.addChildGroup (std::move (map), nullptr);
    }

    Host host;
    host.setSize (1200, 750);
    view::LibraryCreateEditLoad panel (application, library, browser, settings);
    host.addChildComponent (panel);
    panel.setBounds (0, 0, 1200, 750);
    juce::Image frame (juce::Image::ARGB, 1200, 750, true);

    int next = 0;
    report ("bind a map of 100 folders", medianOf (9, [&] {
                // Setting the focus is the whole timed work. It alternates 0, 1, 0 and so on, and
                // after nine runs rests on map 0.
                library.libraryFocus.setValue (next, nullptr);
                next = 1 - next;
            }),
            20.0);

    // Calls start untimed, then times 12 successive frames of the animation it set off and returns
    // their median, index 6. It can't use medianOf, because the frames are consecutive moments of
    // one animation and the start must happen once only.
    const auto framesOf = [&] (const std::function<void()>& start)
    {
        std::vector<double> times;
        start();
        for (int i = 0; i < 12; ++i)
            times.push_back (millisecondsOf ([&] {
                // Advancing the tweens and painting count together as one frame. Twelve steps of
                // 0.033 cover about 0.4 of the animation's time.
                host.step (0.033f);
                paintInto (host, frame);
            }));
        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    };
    report ("slide-in frame 1200x750", framesOf ([&] {
                // Clears the focus and runs the closing animation on by 30 steps of 0.05, 1.5 in
                // all, so that the focus set next starts a fresh slide-in. None of this is timed.
                library.libraryFocus.setValue (-1, nullptr);
                for (int i = 0; i < 30; ++i)
                    host.step (0.05f);
                library.libraryFocus.setValue (0, nullptr);
            }),
            8.0);
    report ("advanced column frame 1200x750", framesOf ([&] { panel.toggleAdvanced(); }), 8.0);
    library.libraryFocus.setValue (-1, nullptr);
    for (int i = 0; i < 30; ++i)
        host.step (0.05f);
}
} // namespace

/** Runs the message loop until the condition holds or the time is up; whether it held. */
bool pumpUntil (const std::function<bool()>& condition, int milliseconds)
{
    // The condition is tested between slices of the message loop of 10 ms, so the wait can overrun
    // its limit by about a slice. This must be called on the message thread.
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    while (! condition() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Tests once more, so that a condition fulfilled during the last slice still counts as held.
    return condition();
}

void analysisControls()
{
    const juce::File kit ("/usr/share/hydrogen/data/drumkits/GMRockKit");
    // The bench depends on a drum kit installed on the machine. Without it this part prints that
    // it was skipped, and the program still ends normally.
    if (! kit.isDirectory())
    {
        std::printf ("analysis controls: skipped, no %s\n", kit.getFullPathName().toRawUTF8());
        return;
    }

    // Copies of a real kit, so that the analysis is still running when the controls are used.
    juce::TemporaryFile scratch;
    const auto root = scratch.getFile();
    const auto samples = root.getChildFile ("samples");
    for (int copy = 0; copy < 8; ++copy)
    {
        const auto folder = samples.getChildFile ("copy" + juce::String (copy));
        folder.createDirectory();
        for (const auto& entry : juce::RangedDirectoryIterator (kit, false, "*.wav"))
            entry.getFile().copyFileTo (folder.getChildFile (entry.getFile().getFileName()));
    }

    model::Application application;
    model::BrowserModel browser;
    model::Library library;
    model::Settings settings;
    // Writes a map file to disk, then adds an element for it to the library, which owns it from
    // then on; the caller gets a plain pointer, or null if either save fails.
    const auto makeMap = [&] (const juce::String& uuid)
    {
        const auto file = root.getChildFile ("Maps").getChildFile (uuid + ".qnmap2");
        file.getParentDirectory().createDirectory();
        analysis::LibraryData data;
        // The cast keeps the return type the same on each path, which a lambda without a declared
        // return type requires; a bare nullptr wouldn't compile.
        if (analysis::LibraryData::saveToMapFile (file, data, false).failed())
            return static_cast<model::LibraryElement*> (nullptr);
        auto map = std::make_unique<model::LibraryElement>();
        map->setResourcePath (model::ResourcePath (model::ResourcePath::escapeField (file.getFullPathName())));
        map->uuid.setValue (uuid, nullptr);
        map->name.setValue (uuid, nullptr);
        map->path.setValue (samples.getFullPathName(), nullptr);
        if (map->saveToMapFile().failed())
            return static_cast<model::LibraryElement*> (nullptr);
        return library.addChildGroup (std::move (map), nullptr);
    };
    // Starts the analysis and pumps messages until progress passes 5 percent, so that the controls
    // act on work truly under way. False means that a minute went by without that.
    const auto startBuilding = [&] (model::LibraryElement& map)
    {
        map.analysisRunning.setValue (true, nullptr);
        map.beginAnalysis();
        return pumpUntil ([&] { return static_cast<double> (map.analysisProgress.getValue()) > 0.05; }, 60000);
    };

    auto* map = makeMap ("paused");
    Host host;
    host.setSize (1200, 750);
    view::LibraryCreateEditLoad panel (application, library, browser, settings);
    host.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 1200, 750);
    library.libraryFocus.setValue (0, nullptr);
    if (map == nullptr || ! startBuilding (*map))
    {
        std::printf ("analysis controls: the analysis did not start\n");
        return;
    }

    report ("pause during analysis", millisecondsOf ([&] { panel.pauseAnalysis(); }), 100.0);
    // A condition that never holds makes this a plain wait of 300 ms with the message loop
    // running, which separates the pause from the cancel.
    pumpUntil ([] { return false; }, 300);
    report ("cancel during analysis", millisecondsOf ([&] { panel.cancelAnalysis(); }), 100.0);
    // Lets the first analysis wind down, for up to 10 s, before the second one starts. This wait
    // is outside the cancel figure, which covers the call alone.
    pumpUntil ([&] { return ! static_cast<bool> (map->analysisRunning.getValue()); }, 10000);

    library.libraryFocus.setValue (-1, nullptr);
    auto* doomed = makeMap ("deleted");
    if (doomed == nullptr || ! startBuilding (*doomed))
    {
        std::printf ("analysis controls: the second analysis did not start\n");
        return;
    }
    // The library owns the map being deleted, so the pointer must not be used after this call.
    report ("delete during analysis", millisecondsOf ([&] {
                juce::ignoreUnused (model::Library::deleteMap (library, *doomed, nullptr, &browser));
            }),
            100.0);
}

int main()
{
    // Has to come first and outlive the benches, since components and the message loop need JUCE
    // initialised.
    juce::ScopedJuceInitialiser_GUI gui;
    progressView();
    browserOf200Maps();
    conversionFrame();
    editPanel();
    analysisControls();
    return 0;
}
