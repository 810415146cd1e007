// The longest time each user action holds the message thread, at 50,000 samples on the map,
// against 50 ms. Beside it, the earlier path measured in this same run where that path still
// exists; where it is gone, or where the action was not moved yet, the figure filed with the
// issue (range from a loaded machine) is printed instead and marked so. Prints the machine's
// load, since the figures only hold on a quiet one.
#include "data/BackgroundJob.h"
#include "model/analysis/LibraryData.h"
#include "model/content/ExpansionInstaller.h"
#include "model/map/FolderTreeModelBuilder.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "view/map/CollapsibleFilterComponent.h"
#include "view/map/MapFilterView.h"
#include "view/map/MapFilter_FolderTree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace
{
constexpr int numSamples = 50000;
constexpr int numLeafFolders = 2000;
constexpr int runs = 5;
constexpr double goalMs = 50.0;
constexpr int packFiles = 200;
constexpr int packFileBytes = 256 * 1024;

double millisecondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

void printHeader()
{
    juce::StringArray load;
    load.addTokens (juce::File ("/proc/loadavg").loadFileAsString(), " ", "");
    std::printf ("machine load (1 min): %s on %d cores\n\n", load[0].toRawUTF8(), juce::SystemStats::getNumCpus());
    std::printf ("%-44s %10s %8s   %s\n", "action", "hold now", "ratio", "earlier");
}

void printMeasured (const char* action, double nowMs, double earlierMs)
{
    std::printf ("%-44s %7.1f ms %8.3f   %.1f ms, old path in this run\n", action, nowMs, nowMs / goalMs, earlierMs);
}

void printFiled (const char* action, const char* filedFigure, const char* why)
{
    std::printf ("%-44s %10s %8s   %s (filed figure; %s)\n", action, "-", "-", filedFigure, why);
}

/** Leaf folder f lies at Top<f / 400>/A<f / 100 % 4>/B<f / 25 % 4>/C<f / 5 % 5>/D<f % 5>. */
std::unique_ptr<analysis::LibraryData> makeMapData()
{
    static const char* const keys[] = { "kick", "snare", "clap", "hihat_closed", "hihat_open", "shaker", "tom" };
    auto data = std::make_unique<analysis::LibraryData>();
    data->pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };
    juce::Random random (5);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto f = i % numLeafFolders;
        analysis::LibrarySample sample;
        sample.path_id = 1;
        sample.category = keys[i % 7];
        sample.file_name = ("Top" + juce::String (f / 400) + "/A" + juce::String (f / 100 % 4) + "/B" + juce::String (f / 25 % 4)
                            + "/C" + juce::String (f / 5 % 5) + "/D" + juce::String (f % 5) + "/" + sample.category + "_"
                            + juce::String (i) + ".wav").toStdString();
        sample.tsne_x = random.nextFloat() - 0.5f;
        sample.tsne_y = random.nextFloat() - 0.5f;
        data->categoryMembers[sample.category].push_back (i);
        data->records.push_back (std::move (sample));
    }
    data->setAnalysisStage (4);
    return data;
}

void paint (juce::Component& component)
{
    juce::Image canvas (juce::Image::RGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (canvas);
    component.paintEntireComponent (g, false);
}

/** Opening the filter panel: built and drawn, then the folder tree's arrival as its own
    turn of the message loop. The old constructor built the tree in place. */
void openingTheFilterPanel (model::Map& map)
{
    double longestNow = 0.0, longestBefore = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        std::unique_ptr<view::MapFilterView> panel;
        longestNow = std::max (longestNow, millisecondsOf ([&]
        {
            panel = std::make_unique<view::MapFilterView> (map, map.getFilterModel());
            panel->setBounds (0, 0, 260, 750);
            paint (*panel);
        }));

        auto& folders = *dynamic_cast<view::MapFilter_FolderTree*> (panel->getSection (3)->getContent());
        while (! folders.isTreeBuilt())
        {
            // Each turn of the loop is one hold; the tree's arrival is one of them.
            longestNow = std::max (longestNow, millisecondsOf ([] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }));
        }
        panel.reset();

        longestBefore = std::max (longestBefore, millisecondsOf ([&]
        {
            view::MapFilterView old (map, map.getFilterModel());
            old.setBounds (0, 0, 260, 750);
            model::FolderTreeModelBuilder builder;
            juce::String error;
            juce::ValueTree tree;
            builder.buildFromMap (error, map, tree);
            paint (old);
        }));
    }
    printMeasured ("opening the map filter panel", longestNow, longestBefore);
}

/** Closing the pack form while it saves: the form's job is destroyed mid-save. Before, the
    form's destructor joined its worker, so the close held the thread for the whole save. */
void closingThePackFormWhileItSaves()
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_holds_bench", "");
    const auto source = root.getChildFile ("Pack");
    const auto output = root.getChildFile ("Out");
    output.createDirectory();
    juce::HeapBlock<char> bytes (packFileBytes);
    juce::Random random (3);
    for (int i = 0; i < packFileBytes; ++i)
        bytes[i] = (char) random.nextInt (256);
    for (int i = 0; i < packFiles; ++i)
        source.getChildFile ("Sub" + juce::String (i % 10) + "/s" + juce::String (i) + ".wav").replaceWithData (bytes, packFileBytes);
    const juce::ValueTree node ("Folder", { { "name", "Bench" } });

    double longestNow = 0.0, longestBefore = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        auto job = std::make_unique<data::BackgroundJob> ("Create pack installer");
        job->start<juce::String> (
            [source, output, node] (data::BackgroundJob::Control& control)
            {
                juce::String path;
                return model::createExpansionInstaller (source, node, output, path, {}, [&control] { return control.isCancelled(); });
            },
            [] (juce::String) {});
        juce::Thread::sleep (20);
        longestNow = std::max (longestNow, millisecondsOf ([&] { job.reset(); }));
        while (data::JobThreads::getInstance()->getNumRunning() > 0)
            juce::Thread::sleep (1);

        longestBefore = std::max (longestBefore, millisecondsOf ([&]
        {
            juce::String path;
            model::createExpansionInstaller (source, node, output, path);
        }));
        output.deleteRecursively();
        output.createDirectory();
    }
    root.deleteRecursively();
    printMeasured ("closing the pack form while it saves", longestNow, longestBefore);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    model::Map map;
    auto element = std::make_unique<model::LibraryElement>();
    element->uuid.setValue ("bench", nullptr);
    element->setLibraryData (makeMapData());
    map.library.setValue ("bench", nullptr);
    map.setLibraryElement (std::move (element));

    std::printf ("Message-thread holds at %d samples (goal %.0f ms; ratio = hold / goal)\n", numSamples, goalMs);
    printHeader();
    openingTheFilterPanel (map);
    closingThePackFormWhileItSaves();

    const char* notYet = "not moved yet";
    printFiled ("\"New Sequence\"", "55-319 ms", notYet);
    printFiled ("advanced sample panel on a 10 s sample", "38-78 ms", notYet);
    printFiled ("building the 64-pad panel", "118-201 ms", notYet);
    printFiled ("indexing a 200,000-item content tree", "181-411 ms", notYet);
    printFiled ("first channel pick in that tree", "178-623 ms", notYet);
    return 0;
}
