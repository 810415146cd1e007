// The similar-samples panel and the category change on a 50,000-sample map: the map search and
// the feature search of a pad (tiles made), the longest the message thread is held while a pad
// without features is analysed, and saving a new category for a sample of the map.
// Prints milliseconds against each goal.
#include "model/analysis/LibraryData.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/SampleCategoryChange.h"
#include "view/kit/SimilarSamplesView.h"
#include "view/toolkit/TweenUpdater.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
constexpr int numSamples = 50000;
constexpr int runs = 10;
using Clock = std::chrono::steady_clock;

// Reads the steady clock, which doesn't jump when the system time is set, and keeps fractions of a
// millisecond.
double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// The ratio is measured time over goal, so 5 ms against 20 prints 0.250 and "met"; a time equal to
// the goal still counts as met. The verdict is only printed and doesn't change the exit code.
void report (const char* what, double ms, double goal)
{
    std::printf ("%-40s %9.3f ms  (aim %6.1f ms, ratio %.3f: %s)\n", what, ms, goal, ms / goal, ms <= goal ? "met" : "missed");
}

// Builds the whole library in memory with a fixed random seed, so each run searches the same map.
// Record i gets id i + 1 and category keys[i % 14]; main relies on that cycle when it picks new
// categories.
std::unique_ptr<analysis::LibraryData> makeData()
{
    static const char* const keys[] = { "kick", "snare", "clap", "hihat_closed", "hihat_open", "shaker", "tom",
                                        "cymbal_ride", "cymbal_crash", "bongoconga", "claverim", "cowbell", "tambourine", "notadrum" };
    auto data = std::make_unique<analysis::LibraryData>();
    // Key 1 is the path_id given to each sample below.
    data->pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };
    juce::Random random (3);

    for (int i = 0; i < numSamples; ++i)
    {
        analysis::LibrarySample sample;
        sample.id = i + 1;
        sample.path_id = 1;
        sample.category = keys[i % 14];
        // Record 123, for example, has category keys[11] and becomes "Pack3/cowbell_123.wav".
        sample.file_name = ("Pack" + juce::String (i % 40) + "/" + sample.category + "_" + juce::String (i) + ".wav").toStdString();
        for (int d = 0; d < 41; ++d)
            sample.dna.push_back (random.nextDouble());
        // Map positions fall in [-0.5, 0.5), colour positions in [-1, 1).
        sample.tsne_x = random.nextFloat() - 0.5f;
        sample.tsne_y = random.nextFloat() - 0.5f;
        sample.colour_x = random.nextFloat() * 2.0f - 1.0f;
        sample.colour_y = random.nextFloat() * 2.0f - 1.0f;
        sample.analysis_state = 2;
        // Stores the position in records, not the id, which is one higher. It must come before the
        // move below, which may leave the category string empty.
        data->categoryMembers[sample.category].push_back (i);
        data->records.push_back (std::move (sample));
    }
    data->setAnalysisStage (4);
    return data;
}

// Makes 0.3 s of mono audio (13230 samples at 44.1 kHz): an 80 Hz sine whose envelope falls from 1
// to about 0.005 at the end.
audio::ReferenceCountedBuffer::Ptr makeHit()
{
    constexpr double rate = 44100.0;
    constexpr int length = 13230;
    audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("hit", 1, length, rate);
    auto* samples = buffer->getAudio().getWritePointer (0);
    for (int i = 0; i < length; ++i)
        samples[i] = static_cast<float> (std::exp (-i / rate * 18.0) * std::sin (juce::MathConstants<double>::twoPi * 80.0 * i / rate));
    return buffer;
}

struct Stage final : public juce::Component, public view::TweenUpdater
{
};

// Replaces the whole selection with this one pad.
void selectPad (model::DrumKit& kit, int pad)
{
    kit.selectedDrums.setValue (juce::Array<juce::var> { pad }, nullptr);
}
} // namespace

int main()
{
    // Comes first so that it is destroyed last, after the components and models that use JUCE's
    // message thread.
    juce::ScopedJuceInitialiser_GUI juce;

    model::Map map;
    auto element = std::make_unique<model::LibraryElement>();
    element->uuid.setValue ("bench", nullptr);
    element->setLibraryData (makeData());
    // The same string as the element's uuid above.
    map.library.setValue ("bench", nullptr);
    map.setLibraryElement (std::move (element));

    data::UndoManager undo;
    model::Settings settings;
    model::DrumKit kit;
    for (int i = 0; i < model::DrumKit::numPads; ++i)
        kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);
    kit.setUndoManager (&undo);
    data::DataValue show ("show_similar_samples_panel", true, 1);

    Stage stage;
    stage.setSize (40, 700);
    auto view = std::make_unique<view::SimilarSamplesView> (map, kit, settings, undo, show);
    stage.addAndMakeVisible (*view);
    view->setBounds (0, 0, 40, 700);

    auto& mapPad = *kit.getPad (0);
    map.assignSampleToDrum (mapPad, *map.getLibrarySample (123), 123, nullptr);
    mapPad.loadProgress.setValue (1.0, nullptr);
    selectPad (kit, 0);

    auto start = Clock::now();
    // Calls the search directly, so the figure is the mean of ten complete searches, without the
    // cost of selecting the pad.
    for (int i = 0; i < runs; ++i)
        view->runSearch (mapPad);
    report ("map search (10 tiles)", millisecondsSince (start) / runs, 20.0);

    auto& featurePad = *kit.getPad (1);
    featurePad.libraryUuid.setValue ("EXTERNAL", nullptr);
    // Lies beyond the 50,000 records, so the pad can't be taken for a sample of the map; the
    // search has to go by the feature vector copied from record 4567.
    featurePad.sampleIndex.setValue (1000000, nullptr);
    featurePad.samplePath.setValue ("/elsewhere/hit.wav", nullptr);
    featurePad.featureVector = map.getLibrarySample (4567)->dna;
    featurePad.loadProgress.setValue (1.0, nullptr);
    selectPad (kit, 1);

    start = Clock::now();
    for (int i = 0; i < runs; ++i)
        view->runSearch (featurePad);
    report ("feature search (10 tiles)", millisecondsSince (start) / runs, 50.0);

    start = Clock::now();
    // Repeats the scan alone with the same vector and result count, to show its share of the time
    // above.
    for (int i = 0; i < runs; ++i)
        map.getLibraryElement()->getLibraryData()->findNearestSamples (featurePad.featureVector, 10, -1);
    std::printf ("  of which the nearest-feature scan      %9.3f ms\n", millisecondsSince (start) / runs);

    // The message thread while a pad without features is analysed: the search that queues the
    // analysis, then every message until its tiles are shown.
    auto longest = 0.0;
    // Takes a fresh pad, with its own path and no feature vector, each round; longest keeps the
    // worst stall of all three.
    for (int i = 0; i < 3; ++i)
    {
        auto& pad = *kit.getPad (2 + i);
        pad.libraryUuid.setValue ("EXTERNAL", nullptr);
        pad.sampleIndex.setValue (1000000, nullptr);
        pad.samplePath.setValue ("/elsewhere/hit" + juce::String (i) + ".wav", nullptr);
        pad.loadedBuffer = makeHit();
        // Holds the pad short of fully loaded while it is selected, so that the step to 1.0 inside
        // the timed section is what starts the search.
        pad.loadProgress.setValue (0.5, nullptr);
        selectPad (kit, 2 + i);

        start = Clock::now();
        pad.loadProgress.setValue (1.0, nullptr);
        longest = std::max (longest, millisecondsSince (start));

        // Ends the wait after 30 s if no tiles arrive.
        const auto deadline = Clock::now() + std::chrono::seconds (30);
        while (view->getSimilarTiles().empty() && Clock::now() < deadline)
        {
            start = Clock::now();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            // Takes off the 1 ms the loop is asked to run for, so a turn of 4 ms counts as 3. A
            // result below zero can't lower the maximum.
            longest = std::max (longest, millisecondsSince (start) - 1.0);
        }
        if (view->getSimilarTiles().empty())
            std::printf ("the analysis of pad %d brought no tiles\n", 2 + i);
    }
    report ("message thread held while analysing", longest, 10.0);

    // Destroys the view first, so that its reactions to pad changes don't count towards the save
    // times.
    view.reset();

    auto& correctedPad = *kit.getPad (10);
    auto total = 0.0;
    auto worst = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        // Steps through ten different records: 1000, 1017, up to 1153.
        const auto index = 1000 + 17 * i;
        map.assignSampleToDrum (correctedPad, *map.getLibrarySample (index), index, nullptr);
        // One past the record's own place in keys, wrapping at 14: record 1000 has place 6 and
        // gets 7, record 1119 has place 13 and gets 0.
        const auto category = (index + 1) % 14;
        start = Clock::now();
        const auto error = model::updateSampleCategory (map, correctedPad, &undo, category, nullptr);
        // Read before the error is looked at, so printing a failure adds nothing to the time.
        const auto ms = millisecondsSince (start);
        if (error.isNotEmpty())
            std::printf ("category change failed: %s\n", error.toRawUTF8());
        total += ms;
        worst = std::max (worst, ms);
    }
    report ("save a new category (mean)", total / runs, 100.0);
    report ("save a new category (worst)", worst, 100.0);
    return 0;
}
