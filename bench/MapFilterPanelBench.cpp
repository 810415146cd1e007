// The filter panel on a 50,000-sample map in 2,000 folders five levels deep: opening it
// (sections built, first paint; the folder tree is built beside it), a category click, a
// favourites toggle and a committed search (filter re-evaluated, map display and list told),
// and ticking and unticking a top folder. Prints milliseconds against each goal.
#include "model/analysis/LibraryData.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "view/map/CollapsibleFilterComponent.h"
#include "view/map/MapFilterView.h"
#include "view/map/MapFilter_Categories.h"
#include "view/map/MapFilter_Favorites.h"
#include "view/map/MapFilter_FolderTree.h"
#include "view/map/MapFilter_TextSearch.h"
#include "view/map/MapPanelView.h"
#include "view/toolkit/IconButton.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace
{
// Builds one synthetic map in memory and drives the filter views on the message thread, timing
// each action. The records pass from makeData into a library element and from there into the map,
// which the panels share. The order matters: short-lived panels are timed first, then one whole
// map panel is made, taken through its list mode and given time to build the folder tree before a
// filter action is timed. Filters live in the map's filter model, so they are cleared between the
// groups or one group's filter would carry over into the next.
constexpr int numSamples = 50000;
constexpr int numLeafFolders = 2000;
// Also indexes the category buttons and the searched words, one per run, so a larger value needs
// more entries in words.
constexpr int runs = 5;

// Counts only what happens before work returns; anything posted for a later turn of the message
// loop is not in the figure.
double millisecondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

void report (const char* what, double ms, double goal)
{
    // Reaching the goal exactly counts as met: 50 ms against 50 ms gives ratio 1.000. The goal is
    // a divisor and must be above zero.
    std::printf ("%-34s %9.2f ms  (aim %5.0f ms, ratio %.3f: %s)\n", what, ms, goal, ms / goal, ms <= goal ? "met" : "missed");
}

/** Leaf folder f lies at Top<f / 400>/A<f / 100 % 4>/B<f / 25 % 4>/C<f / 5 % 5>/D<f % 5>. */
std::unique_ptr<analysis::LibraryData> makeData()
{
    static const char* const keys[] = { "kick", "snare", "clap", "hihat_closed", "hihat_open", "shaker", "tom",
                                        "cymbal_ride", "cymbal_crash", "bongoconga", "claverim", "cowbell", "tambourine", "notadrum" };
    auto data = std::make_unique<analysis::LibraryData>();
    data->pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };
    // The fixed seed gives the same coordinates in each run of the program, so figures can be
    // compared.
    juce::Random random (5);
    for (int i = 0; i < numSamples; ++i)
    {
        // Each leaf folder gets 50,000 / 2,000 = 25 samples and each Top folder 10,000. For i =
        // 1234, f is 1234 and the path starts Top3/A0/B1/C1/D4.
        const auto f = i % numLeafFolders;
        analysis::LibrarySample sample;
        sample.path_id = 1;
        sample.category = keys[i % 14];
        sample.file_name = ("Top" + juce::String (f / 400) + "/A" + juce::String (f / 100 % 4) + "/B" + juce::String (f / 25 % 4)
                            + "/C" + juce::String (f / 5 % 5) + "/D" + juce::String (f % 5) + "/" + sample.category + "_"
                            + juce::String (i) + ".wav").toStdString();
        sample.rating = i % 11 == 0 ? 1 : 0;
        sample.tsne_x = random.nextFloat() - 0.5f;
        sample.tsne_y = random.nextFloat() - 0.5f;
        sample.colour_x = random.nextFloat() * 2.0f - 1.0f;
        sample.colour_y = random.nextFloat() * 2.0f - 1.0f;
        // The member list stores the record's position, which is i because one record is appended
        // per pass. It is filled before the move below, after which sample.category can no longer
        // be relied on.
        data->categoryMembers[sample.category].push_back (i);
        data->records.push_back (std::move (sample));
    }
    data->setAnalysisStage (4);
    return data;
}

void paint (juce::Component& component)
{
    // The canvas takes the component's size, so bounds must be set before painting. Its allocation
    // and clearing are part of a timed paint.
    juce::Image canvas (juce::Image::RGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (canvas);
    component.paintEntireComponent (g, false);
}
} // namespace

int main()
{
    // Declared first so that JUCE is up before any model or view is made and shuts down after they
    // are destroyed.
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

    auto open = 0.0;
    for (int i = 0; i < runs; ++i)
        open += millisecondsOf ([&]
        {
            // The panel is local to the timed work, so its destruction is counted along with
            // construction and paint.
            view::MapFilterView panel (map, map.getFilterModel());
            panel.setBounds (0, 0, 260, 750);
            paint (panel);
        });
    report ("opening the filter panel", open / runs, 100.0);

    // The whole map panel, so that the display and the list hear every filter change.
    view::MapPanelView mapPanel (map, kit, settings);
    mapPanel.setBounds (0, 0, 1200, 750);
    // Mode 2 is the list. Passing through it once has the list made before the timed filter
    // changes, and 0 then returns to the starting mode.
    map.mapMode.setValue (2, nullptr);
    map.mapMode.setValue (0, nullptr);
    map.mapFiltersShowHide.setValue (true, nullptr);
    paint (mapPanel);
    auto& filters = mapPanel.getFilterView();
    // The indexes follow the panel's section order: 0 search, 1 favourites, 2 categories, 3 folder
    // tree. A change of that order must be carried over here.
    auto& categories = *dynamic_cast<view::MapFilter_Categories*> (filters.getSection (2)->getContent());
    auto& favourites = *dynamic_cast<view::MapFilter_Favorites*> (filters.getSection (1)->getContent());
    auto& search = *dynamic_cast<view::MapFilter_TextSearch*> (filters.getSection (0)->getContent());
    auto& folders = *dynamic_cast<view::MapFilter_FolderTree*> (filters.getSection (3)->getContent());
    // The folder tree is built beside the message thread once the section is drawn: a closed
    // section is never drawn within the panel, so it is drawn here as opening it would.
    if (folders.getWidth() == 0 || folders.getHeight() == 0)
        folders.setSize (260, 400);
    // The clock starts before the paint because drawing the section is what sets the build going.
    const auto treeStart = std::chrono::steady_clock::now();
    paint (folders);
    const auto giveUp = juce::Time::getMillisecondCounter() + 60000;
    // The loop is pumped in 5 ms slices so that the finished tree can be delivered to this thread;
    // sleeping instead would keep it from arriving. The figure is therefore only accurate to about
    // one slice.
    while (! folders.isTreeBuilt() && juce::Time::getMillisecondCounter() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    if (folders.isTreeBuilt())
        std::printf ("%-34s %9.2f ms  (beside the message thread)\n", "folder tree built",
                     std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - treeStart).count());
    else
        std::printf ("the folder tree was not built within 60 s: ticking a folder is not measured\n");

    auto category = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        auto& button = *categories.getCategoryButtons()[(size_t) i];
        category += millisecondsOf ([&]
        {
            // A click played by hand: the state is flipped silently first, so that it is already
            // in place when clicked runs, and the handler runs once. Each run takes another
            // button, so the chosen categories add up over the five runs.
            button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
            button.clicked ({});
        });
    }
    report ("category click", category / runs, 50.0);
    map.getFilterModel()->clearAllFilters();

    auto favourite = 0.0;
    // Runs 0, 2 and 4 switch the filter on, 1 and 3 switch it off, so the average mixes both
    // directions.
    for (int i = 0; i < runs; ++i)
        favourite += millisecondsOf ([&] { favourites.getShowToggle().setToggleState (i % 2 == 0, true, true); });
    report ("favourites toggle", favourite / runs, 50.0);
    map.getFilterModel()->clearAllFilters();

    auto searching = 0.0;
    // Each word occurs in the generated paths: Top3 and B2 in folders, hat in both hihat
    // categories, snare_1 in the names of records 1 and 15. The text is set with a synchronous
    // notification so that the filtering falls inside the timed call.
    const char* words[] = { "kick", "Top3", "snare_1", "B2", "hat" };
    for (int i = 0; i < runs; ++i)
        searching += millisecondsOf ([&] { search.getSearchField().setText (words[i], juce::sendNotificationSync); });
    report ("committed search", searching / runs, 50.0);
    map.getFilterModel()->clearAllFilters();

    // The figures so far are already printed; the exit code 1 tells a script that the last row is
    // absent.
    if (! folders.isTreeBuilt())
        return 1;

    auto ticking = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        // The remainder stays within Top0 to Top4. Unticking and then ticking the same folder
        // leaves the tree as it was for the next run.
        const auto top = folders.getTree().getChild (0).getChild (i % 5);
        ticking += millisecondsOf ([&] { folders.setChecked (top, false); });
        ticking += millisecondsOf ([&] { folders.setChecked (top, true); });
    }
    // Each run adds two timings, so the sum is divided by 10 for five runs.
    report ("ticking or unticking a top folder", ticking / (2 * runs), 50.0);
    return 0;
}
