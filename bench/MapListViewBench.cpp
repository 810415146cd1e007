// The map panel's list mode on a 50,000-sample map: the first switch to List (list model,
// table, first paint at 1200x750), later switches, a filter change re-reading and repainting
// the table, and a sort by each column. Prints milliseconds against each goal.
#include "model/analysis/LibraryData.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"
#include "view/map/MapListView.h"
#include "view/map/MapPanelView.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace
{
// Fills a map with generated records, shows it in one map panel and times each change together
// with the repaint it causes, all drawn into one shared canvas. The steps depend on each other:
// the panel is painted before the first switch, the first switch makes the list that the later
// steps use, and the filters are cleared before sorting so that the sorts cover the whole map.
// Mode 2 is the list and mode 0 the view it is switched back to.
constexpr int numSamples = 50000;
constexpr int frameWidth = 1200;
constexpr int frameHeight = 750;
constexpr int runs = 5;

// Work must do its painting itself: a repaint merely requested would wait for the message loop and
// be missed.
double millisecondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

void report (const char* what, double ms, double goal)
{
    std::printf ("%-34s %9.2f ms  (aim %5.0f ms, ratio %.3f: %s)\n", what, ms, goal, ms / goal, ms <= goal ? "met" : "missed");
}

std::unique_ptr<analysis::LibraryData> makeData()
{
    static const char* const keys[] = { "kick", "snare", "clap", "hihat_closed", "hihat_open", "shaker", "tom",
                                        "cymbal_ride", "cymbal_crash", "bongoconga", "claverim", "cowbell", "tambourine", "notadrum" };
    auto data = std::make_unique<analysis::LibraryData>();
    data->pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };
    // Seeded, so that names and positions, and with them the sorting work, are the same in each
    // run.
    juce::Random random (3);
    for (int i = 0; i < numSamples; ++i)
    {
        analysis::LibrarySample sample;
        sample.path_id = 1;
        sample.category = keys[i % 14];
        // The random number keeps name order apart from record order, so a sort by name has rows
        // to move. Names may repeat. For i = 1234 the path starts Pack34/Folder1/clap_.
        sample.file_name = ("Pack" + juce::String (i % 40) + "/Folder" + juce::String (i % 9) + "/" + sample.category + "_"
                            + juce::String (random.nextInt (1000000)) + ".wav").toStdString();
        sample.rating = i % 11 == 0 ? 1 : 0;
        sample.tsne_x = random.nextFloat() - 0.5f;
        sample.tsne_y = random.nextFloat() - 0.5f;
        sample.colour_x = random.nextFloat() * 2.0f - 1.0f;
        sample.colour_y = random.nextFloat() * 2.0f - 1.0f;
        // The index i is where the record lands in the next line; the category is read here,
        // before the record is moved away.
        data->categoryMembers[sample.category].push_back (i);
        data->records.push_back (std::move (sample));
    }
    data->setAnalysisStage (4);
    return data;
}

void paint (juce::Component& component, juce::Image& canvas)
{
    // The caller's canvas is reused, so no image allocation enters the timings.
    juce::Graphics g (canvas);
    component.paintEntireComponent (g, false);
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

    juce::Image canvas (juce::Image::RGB, frameWidth, frameHeight, true);
    view::MapPanelView panel (map, kit, settings);
    panel.setBounds (0, 0, frameWidth, frameHeight);
    // An untimed paint in the starting mode, so that the panel's own first drawing is not charged
    // to the first switch.
    paint (panel, canvas);

    // Measured once, without an average, because the list is only made the first time.
    report ("first switch to List", millisecondsOf ([&]
    {
        map.mapMode.setValue (2, nullptr);
        paint (panel, canvas);
    }), 100.0);

    auto later = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        // Going back and painting stays outside the timing, so each run measures a full change
        // from the other mode.
        map.mapMode.setValue (0, nullptr);
        paint (panel, canvas);
        later += millisecondsOf ([&]
        {
            map.mapMode.setValue (2, nullptr);
            paint (panel, canvas);
        });
    }
    report ("later switch to List", later / runs, 20.0);

    auto& filters = *map.getFilterModel();
    auto filterChange = 0.0;
    for (int i = 0; i < runs; ++i)
        filterChange += millisecondsOf ([&]
        {
            // Removing and adding are both timed. Without the removal, the category filters of
            // earlier runs would pile up.
            filters.removeFilters<model::filter::Filter_Category> (false, nullptr);
            // The number is a bit mask with one bit per category: runs 0 to 4 give 1, 2, 3, 4 and
            // 5, so the third picks categories 0 and 1 and the fifth 0 and 2. No run repeats the
            // mask before it.
            filters.addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (1 + i)), nullptr);
            paint (panel, canvas);
        });
    report ("filter change, table repainted", filterChange / runs, 50.0);
    filters.clearAllFilters();

    auto* list = map.getListModel();
    for (int column = 1; column <= 5; ++column)
    {
        const auto ms = millisecondsOf ([&]
        {
            // Columns 2 and 4 sort forwards, 1, 3 and 5 backwards. Each sort starts from the order
            // the previous column left.
            list->sortOrderChanged (column, column % 2 == 0);
            paint (panel, canvas);
        });
        const auto name = "sort by column " + juce::String (column);
        report (name.toRawUTF8(), ms, 100.0);
    }
    return 0;
}
