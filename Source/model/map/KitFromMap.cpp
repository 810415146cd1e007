#include "KitFromMap.h"

#include "model/analysis/LibraryData.h"
#include "model/analysis/SampleAnalysisJob.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"

namespace model
{
namespace
{
/** The colour of a pad whose sample has no point on the map: a warning red. */
constexpr juce::uint32 noNeighbourColour = 0xffff0000;

const analysis::LibraryData* loadedData (const Map& map, juce::String& error)
{
    const auto* element = map.getLibraryElement();
    if (element == nullptr)
    {
        error = "No open Map.";
        return nullptr;
    }

    const auto* data = element->getLibraryData();
    if (data == nullptr)
        error = "Map data not loaded.";
    return data;
}

std::vector<double> featuresOf (Sample& sample)
{
    if (sample.featureVector.empty())
        sample.featureVector = analysePadFeatures (sample.loadedBuffer);
    return sample.featureVector;
}
} // namespace

std::vector<double> analysePadFeatures (juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> buffer)
{
    analysis::LibrarySample record;
    record.file_name = "temp_sample";
    analysis::SampleAnalysisJob job (false, false, true, false, false);
    job.setAudioBuffer (buffer, &record);
    job.analyse();
    return record.dna;
}

juce::String rebuildDrumKitFromMap (DrumKit& kit, Map& map)
{
    juce::String error;
    const auto* data = loadedData (map, error);
    if (data == nullptr)
        return error;

    const data::ScopedTransaction transaction (kit.getUndoManager(), "Rebuild drum kit from Map.");
    const auto mapId = map.getLibraryElement()->uuid.getValue().toString();

    for (auto* sample : kit.getChildrenOfType<Sample>())
    {
        if (sample->samplePath.getValue().toString().isEmpty() || sample->libraryUuid.getValue().toString() != mapId)
            continue;

        const auto index = static_cast<int> (sample->sampleIndex.getValue());
        if (index >= 0 && index < (int) data->records.size())
            sample->samplePath.setValue (data->getSampleFilePath (data->records[(size_t) index]), kit.getSenderToken());
    }
    return {};
}

juce::String reassignDrumColours (DrumKit& kit, Map& map)
{
    juce::String error;
    const auto* data = loadedData (map, error);
    if (data == nullptr)
        return error;
    if (data->records.empty())
        return "No samples in Map.";

    const data::ScopedTransaction transaction (kit.getUndoManager(), "Reassign drum colours.");
    const auto numPoints = (int) map.getPoints().size();

    for (auto* sample : kit.getChildrenOfType<Sample>())
    {
        if (sample->samplePath.getValue().toString().isEmpty() || sample->loadedBuffer == nullptr)
            continue;

        const auto nearest = data->findNearestSamples (featuresOf (*sample), 1, -1);
        if (nearest.empty())
            return "Could not find any close samples on Map.";

        const auto index = nearest.front().index;
        const auto colour = index >= 0 && index < numPoints ? map.getPointColour (index) : noNeighbourColour;
        sample->sampleColour.setValue (juce::String::toHexString ((juce::int64) colour), kit.getSenderToken());
    }
    return {};
}
} // namespace model
