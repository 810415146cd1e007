// The open map at scale: a map file of 50,000 analysed samples opened as the open map (read,
// filter records, points and key index), then a text filter and a category filter applied.
// Goals: opening under 1 s, each filter under 20 ms. Prints milliseconds and the ratio to the goal.
#include "model/analysis/LibraryData.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace
{
// Writes a generated map file to a temporary folder, then times reading it back into a map and
// applying two filters in turn. Writing is not timed. The loaded data passes from the reader into
// a library element and on into the map, whose filter model then does the filtering. The timings
// are kept and printed together at the end, after which the map is closed and the folder removed.
constexpr int numSamples = 50000;

double millisecondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

void writeMapFile (const juce::File& file)
{
    static const char* const keys[] = { "kick", "snare", "clap", "hihat_closed", "hihat_open", "shaker", "tom",
                                        "cymbal_ride", "cymbal_crash", "bongoconga", "claverim", "cowbell", "tambourine", "notadrum" };
    analysis::LibraryData data;
    data.pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };
    juce::Random random (3);

    for (int i = 0; i < numSamples; ++i)
    {
        analysis::LibrarySample sample;
        sample.path_id = 1;
        sample.category = keys[i % 14];
        sample.file_name = ("Pack" + juce::String (i % 40) + "/Folder" + juce::String (i % 9) + "/" + sample.category + "_" + juce::String (i) + ".wav").toStdString();
        sample.rating = i % 11 == 0 ? 1 : 0;
        // Every record carries 41 values, 2,050,000 in all, so that the file has the bulk of an
        // analysed map to read.
        for (int d = 0; d < 41; ++d)
            sample.dna.push_back (random.nextDouble());
        sample.tsne_x = random.nextFloat() - 0.5f;
        sample.tsne_y = random.nextFloat() - 0.5f;
        sample.colour_x = random.nextFloat() * 2.0f - 1.0f;
        sample.colour_y = random.nextFloat() * 2.0f - 1.0f;
        data.records.push_back (std::move (sample));
    }

    data.setAnalysisStage (4);
    const auto result = analysis::LibraryData::saveToMapFile (file, data, false);
    if (result.failed())
        std::printf ("writing the map failed: %s\n", result.getErrorMessage().toRawUTF8());
}

void report (const char* what, double ms, double goal)
{
    std::printf ("%-18s %9.2f ms  (aim %6.0f ms, ratio %.3f: %s)\n", what, ms, goal, ms / goal, ms <= goal ? "met" : "missed");
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    // createTempFile only picks an unused name, which is why the folder still has to be created
    // under it.
    const auto folder = juce::File::createTempFile ("quarn-map-bench");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Bench.qnmap2");
    writeMapFile (file);

    model::Map map;
    // The hand-over to the map is timed with the read, since the map's points and filter records
    // belong to the opening. The pointer is local and moved on, so the map ends up owning the
    // records.
    const auto open = millisecondsOf ([&]
    {
        std::unique_ptr<analysis::LibraryData> data;
        const auto result = analysis::LibraryData::loadFromMapFile (file, data, false);
        if (result.failed())
            std::printf ("opening the map failed: %s\n", result.getErrorMessage().toRawUTF8());

        auto element = std::make_unique<model::LibraryElement>();
        element->setLibraryData (std::move (data));
        map.setLibraryElement (std::move (element));
    });

    auto& filters = *map.getFilterModel();
    // Folder3 occurs in the path of each record with i % 9 == 3, which is 5,556 of the 50,000.
    const auto text = millisecondsOf ([&] { filters.addFilter (std::make_unique<model::filter::Filter_TextSearch> ("Folder3", 2), nullptr); });
    // Cleared so that the category filter is measured on the whole map and not on the text
    // filter's matches.
    filters.clearAllFilters();

    juce::BigInteger kickAndSnare;
    // Sets two bits from bit 0, the mask 3, for the first two categories: records with i % 14 of 0
    // or 1, which is 7,144.
    kickAndSnare.setRange (0, 2, true);
    const auto category = millisecondsOf ([&] { filters.addFilter (std::make_unique<model::filter::Filter_Category> (kickAndSnare), nullptr); });

    // The points are counted while the category filter is still set.
    std::printf ("%d samples, %d points\n", numSamples, static_cast<int> (map.getPoints().size()));
    report ("open", open, 1000.0);
    report ("text filter", text, 20.0);
    report ("category filter", category, 20.0);

    // The map lets go of the library before the folder holding its file is deleted.
    map.closeLibrary();
    folder.deleteRecursively();
    return 0;
}
