#pragma once

#include "model/analysis/LibraryData.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quarn_test
{
inline const char* categoryKeyOfNumber (int category)
{
    static const char* const keys[] = { "kick", "snare", "clap", "hihat_closed", "hihat_open", "shaker", "tom",
                                        "cymbal_ride", "cymbal_crash", "bongoconga", "claverim", "cowbell",
                                        "tambourine", "notadrum" };
    return keys[category % 14];
}

/** Analysed data of n samples under the absolute folder /samples: sample i lies in
    "Folder<i % 7>/Sub", has category i % 14, is liked when i % 5 is 0, and has a random
    41-value feature vector and layout position from the seed. */
inline std::unique_ptr<analysis::LibraryData> makeLibraryData (int n, juce::int64 seed = 1)
{
    auto data = std::make_unique<analysis::LibraryData>();
    data->pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };
    juce::Random random (seed);

    for (int i = 0; i < n; ++i)
    {
        analysis::LibrarySample sample;
        sample.id = i + 1;
        sample.path_id = 1;
        sample.category = categoryKeyOfNumber (i % 14);
        sample.file_name = ("Folder" + juce::String (i % 7) + "/Sub/" + juce::String (sample.category) + "_" + juce::String (i) + ".wav").toStdString();
        sample.rating = i % 5 == 0 ? 1 : 0;
        sample.analysis_state = 2;

        for (int d = 0; d < 41; ++d)
            sample.dna.push_back (random.nextDouble());

        sample.tsne_x = random.nextFloat() - 0.5f;
        sample.tsne_y = random.nextFloat() - 0.5f;
        sample.colour_x = random.nextFloat() * 2.0f - 1.0f;
        sample.colour_y = random.nextFloat() * 2.0f - 1.0f;
        data->categoryMembers[sample.category].push_back (i);
        data->records.push_back (std::move (sample));
    }

    data->setAnalysisStage (4);
    return data;
}

inline std::unique_ptr<model::LibraryElement> makeElement (std::unique_ptr<analysis::LibraryData> data, const juce::String& uuid = "0123456789abcdef0123456789abcdef")
{
    auto element = std::make_unique<model::LibraryElement>();
    element->uuid.setValue (uuid, nullptr);
    // Data read from a map file is saved back there, as an element opened from it would.
    if (data != nullptr && data->getMapFile() != juce::File())
        element->setResourcePath (model::ResourcePath (model::ResourcePath::escapeField (data->getMapFile().getFullPathName())));
    element->setLibraryData (std::move (data));
    return element;
}

/** A map showing the data, with "library" set to the element's uuid as opening does. */
inline std::unique_ptr<model::Map> makeOpenMap (std::unique_ptr<analysis::LibraryData> data)
{
    auto map = std::make_unique<model::Map>();
    auto element = makeElement (std::move (data));
    map->library.setValue (element->uuid.getValue(), nullptr);
    map->setLibraryElement (std::move (element));
    return map;
}
} // namespace quarn_test
