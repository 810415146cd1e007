/*
 * Supplies what the tests of the similar-samples panel stand on: library data with chosen map
 * places, a synthetic drum sound, and a panel over a kit and a map. A test hands library data to
 * the fixture, which opens it as a map, then fills pads and selects one to make the panel search.
 * Fill the pad first, since selecting it starts the search. The pad values are written with a null
 * undo manager, so preparing a pad adds no undo steps.
 */
#pragma once

#include "KitTestFixtures.h"

#include "model/analysis/LibraryData.h"
#include "audio/ReferenceCountedBuffer.h"
#include "model/Settings.h"
#include "model/map/MapFixtures.h"
#include "support/TestHelpers.h"
#include "view/kit/SimilarSamplesView.h"

namespace similar_test
{
// A pad with this id and an index inside the map is searched by map place; the same index under
// another id leads to the search by features.
inline constexpr const char* openLibrary = "0123456789abcdef0123456789abcdef";

/** Analysed samples at the given map places, without feature vectors. */
inline std::unique_ptr<analysis::LibraryData> makePlacedData (const std::vector<juce::Point<float>>& places)
{
    auto data = std::make_unique<analysis::LibraryData>();
    data->pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };
    for (size_t i = 0; i < places.size(); ++i)
    {
        analysis::LibrarySample sample;
        // Ids count from 1, while categoryMembers below holds positions from 0, so the record at
        // position 0 has id 1.
        sample.id = static_cast<int> (i) + 1;
        sample.path_id = 1;
        sample.category = quarn_test::categoryKeyOfNumber (static_cast<int> (i % 14));
        sample.file_name = sample.category + "_" + std::to_string (i) + ".wav";
        sample.analysis_state = 2;
        sample.tsne_x = places[i].x;
        sample.tsne_y = places[i].y;
        // Has to come before the move below, which may leave sample.category empty.
        data->categoryMembers[sample.category].push_back (static_cast<int> (i));
        data->records.push_back (std::move (sample));
    }
    data->setAnalysisStage (4);
    return data;
}

/** A short decaying tone with a noisy attack, like a small drum. */
inline audio::ReferenceCountedBuffer::Ptr makeDrumHit (double frequency)
{
    constexpr double rate = 44100.0;
    // 13230 samples at 44100 Hz last 0.3 s, by when the decay has fallen to exp (-5.4), under one
    // percent.
    constexpr int length = 13230;
    audio::ReferenceCountedBuffer::Ptr buffer = new audio::ReferenceCountedBuffer ("hit", 1, length, rate);
    // The fixed seed makes the noise, and so the sound, the same on each call.
    juce::Random random (7);
    auto* samples = buffer->getAudio().getWritePointer (0);
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        // The noise lies between -0.5 and 0.5 and covers the first 400 samples, about 9 ms.
        const auto noise = i < 400 ? (random.nextFloat() * 2.0f - 1.0f) * 0.5f : 0.0f;
        samples[i] = static_cast<float> (std::exp (-t * 18.0) * std::sin (juce::MathConstants<double>::twoPi * frequency * t)) * 0.8f + noise;
    }
    return buffer;
}

/** The panel on a stage that steps its animations, over a kit and a map of its own. */
struct PanelFixture
{
    explicit PanelFixture (std::unique_ptr<analysis::LibraryData> data, int width = 40, int height = 700, bool open = true)
    {
        map = quarn_test::makeOpenMap (std::move (data));
        // Set before the view is built, so that the view starts out open or closed instead of
        // being switched later.
        root.application->showSimilarSamplesPanel.setValue (open, nullptr);
        view = std::make_unique<view::SimilarSamplesView> (*map, *root.kit, settings, root.undo(),
                                                           root.application->showSimilarSamplesPanel);
        stage.addAndMakeVisible (*view);
        view->setBounds (0, 0, width, height);
        stage.finishAnimations();
    }

    ~PanelFixture() { view.reset(); }

    /** Loads map sample index into the pad as the kit would, its audio loaded. */
    model::Sample& holdMapSample (int pad, int index, const char* library = openLibrary)
    {
        auto& sample = root.pad (pad);
        sample.libraryUuid.setValue (library, nullptr);
        sample.sampleIndex.setValue (index, nullptr);
        sample.samplePath.setValue ("/samples/pad" + juce::String (pad) + ".wav", nullptr);
        sample.sampleColour.setValue ("ff3366cc", nullptr);
        sample.sampleCategory.setValue ("snare", nullptr);
        sample.loadProgress.setValue (1.0, nullptr);
        return sample;
    }

    // The index and id lie outside the map, so the panel has to go by the sound. The buffer is set
    // last; select the pad after this call.
    model::Sample& holdExternalFile (int pad, audio::ReferenceCountedBuffer::Ptr buffer)
    {
        auto& sample = holdMapSample (pad, 1000000, "EXTERNAL");
        sample.loadedBuffer = buffer;
        return sample;
    }

    std::vector<int> tileIndices() const
    {
        std::vector<int> result;
        for (const auto& tile : view->getSimilarTiles())
            result.push_back (tile->getMapSampleIndex());
        return result;
    }

    void click (view::SimilarSample& tile)
    {
        const auto centre = tile.getLocalBounds().getCentre().toFloat();
        // Just the release is sent, without a press before it.
        tile.mouseUp (kit_test::mouseEvent (tile, kit_test::left, centre));
    }

    kit_test::KitRoot root;
    kit_test::Stage stage;
    model::Settings settings;
    std::unique_ptr<model::Map> map;
    std::unique_ptr<view::SimilarSamplesView> view;
};
} // namespace similar_test
