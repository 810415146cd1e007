/*
 * Links a drum kit's pads to the analysed samples of the open map: one pass sets pad file paths
 * again from stored record indices, another colours pads after their nearest map sample. The
 * colour pass takes a snapshot on the message thread, searches it without touching kit or map, and
 * writes the result back on the message thread. reassignDrumColours runs these steps in a row,
 * while PadColourSearch puts the middle one on a background job.
 */
#include "KitFromMap.h"

#include "model/analysis/LibraryData.h"
#include "model/analysis/SampleAnalysisJob.h"
#include "data/BackgroundJob.h"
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

// The pointer belongs to the map's element, so it must not be kept past this call's caller.
// Whenever it is null, error holds the reason.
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

} // namespace

std::vector<double> analysePadFeatures (juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> buffer)
{
    // Declared before the job, which is given its address, so that the record outlives the job;
    // the features are read from it after analyse().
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

    // Opened only after the map data is known to be there, so a failed call adds no step to the
    // undo history.
    const data::ScopedTransaction transaction (kit.getUndoManager(), "Rebuild drum kit from Map.");
    const auto mapId = map.getLibraryElement()->uuid.getValue().toString();

    for (auto* sample : kit.getChildrenOfType<Sample>())
    {
        // A sample index only means something within the map it came from, so empty pads and pads
        // of other maps are left alone.
        if (sample->samplePath.getValue().toString().isEmpty() || sample->libraryUuid.getValue().toString() != mapId)
            continue;

        const auto index = static_cast<int> (sample->sampleIndex.getValue());
        // An index outside the records leaves the pad's present path as it is.
        if (index >= 0 && index < (int) data->records.size())
            sample->samplePath.setValue (data->getSampleFilePath (data->records[(size_t) index]), kit.getSenderToken());
    }
    return {};
}

juce::String reassignDrumColours (DrumKit& kit, Map& map)
{
    std::vector<PadColour> pads;
    std::shared_ptr<const analysis::LibraryData> features;
    if (const auto error = preparePadColours (kit, map, pads, features); error.isNotEmpty())
        return error;

    // Nothing sets this flag, so the search runs through every pad before the colours are applied.
    const std::atomic<bool> running { false };
    findPadColours (pads, *features, running);
    return applyPadColours (kit, map, pads);
}

juce::String preparePadColours (DrumKit& kit, const Map& map, std::vector<PadColour>& pads,
                                std::shared_ptr<const analysis::LibraryData>& features)
{
    data::assertMessageThread();
    juce::String error;
    const auto* data = loadedData (map, error);
    if (data == nullptr)
        return error;
    if (data->records.empty())
        return "No samples in Map.";

    // Only what the search reads: a record's id and features.
    auto copy = std::make_shared<analysis::LibraryData>();
    // The copy keeps the order of the records, so an index found in it is also valid for the map's
    // own records and points.
    copy->records.resize (data->records.size());
    for (size_t i = 0; i < data->records.size(); ++i)
    {
        copy->records[i].id = data->records[i].id;
        copy->records[i].dna = data->records[i].dna;
    }
    features = std::move (copy);

    pads.clear();
    const auto samples = kit.getChildrenOfType<Sample>();
    // The stored pad number is the position among all Sample children, skipped ones included,
    // because applyPadColours looks the sample up by that position.
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i]->samplePath.getValue().toString().isNotEmpty() && samples[i]->loadedBuffer != nullptr)
            pads.push_back ({ static_cast<int> (i), samples[i]->loadedBuffer, samples[i]->featureVector, -1 });
    return {};
}

void findPadColours (std::vector<PadColour>& pads, const analysis::LibraryData& features, const std::atomic<bool>& cancelled,
                     const std::function<void (double)>& progress)
{
    for (size_t i = 0; i < pads.size(); ++i)
    {
        if (cancelled.load())
            return;
        auto& pad = pads[i];
        // Features already known from the sample are reused; only a pad without them costs an
        // analysis here.
        if (pad.features.empty())
            pad.features = analysePadFeatures (pad.buffer);
        const auto nearest = features.findNearestSamples (pad.features, 1, -1);
        pad.nearest = nearest.empty() ? -1 : nearest.front().index;
        // With four pads the reports are 0.25, 0.5, 0.75 and 1.0; a cancelled search stops before
        // reaching 1.0.
        if (progress != nullptr)
            progress ((double) (i + 1) / (double) pads.size());
    }
}

juce::String applyPadColours (DrumKit& kit, const Map& map, const std::vector<PadColour>& pads)
{
    data::assertMessageThread();
    const data::ScopedTransaction transaction (kit.getUndoManager(), "Reassign drum colours.");
    const auto numPoints = (int) map.getPoints().size();

    for (const auto& found : pads)
    {
        auto* sample = kit.getChildOfTypeAt<Sample> (found.pad);
        // Compares buffer identity, not content. The PadColour entry holds a reference to its
        // buffer, so the address cannot be reused by a newer sound while the search runs.
        if (sample == nullptr || sample->loadedBuffer != found.buffer)
            continue;
        if (sample->featureVector.empty())
            sample->featureVector = found.features;
        if (found.nearest < 0)
            return "Could not find any close samples on Map.";

        // The record index doubles as the point index; with 100 points, index 100 or above has no
        // point and gives the fallback colour.
        const auto colour = found.nearest < numPoints ? map.getPointColour (found.nearest) : noNeighbourColour;
        // Widening from an unsigned 32-bit value keeps the text at eight digits, so 0xffff0000 is
        // written as "ffff0000".
        sample->sampleColour.setValue (juce::String::toHexString ((juce::int64) colour), kit.getSenderToken());
    }
    return {};
}

PadColourSearch::PadColourSearch (DrumKit& kitToColour) : kit (kitToColour)
{
    data::assertMessageThread();
}

juce::String PadColourSearch::start (const Map& map, std::function<void (const juce::String&)> onDone)
{
    data::assertMessageThread();
    auto pads = std::make_shared<std::vector<PadColour>>();
    std::shared_ptr<const analysis::LibraryData> features;
    if (const auto error = preparePadColours (kit, map, *pads, features); error.isNotEmpty())
        return error;

    // The pads and features are held through shared pointers because the job goes on after start()
    // has returned. The worker fills the same list that the closing callback then applies to the
    // kit.
    job.start<std::shared_ptr<std::vector<PadColour>>> (
        [pads, features] (data::BackgroundJob::Control& control)
        {
            findPadColours (*pads, *features, control.getCancelFlag(), [&control] (double done) { control.setProgress (done); });
            return pads;
        },
        [this, &map, onDone = std::move (onDone)] (std::shared_ptr<std::vector<PadColour>> found) { onDone (applyPadColours (kit, map, *found)); });
    return {};
}

void PadColourSearch::cancel()
{
    job.cancel();
}
} // namespace model
