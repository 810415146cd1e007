/*
 * Changes the category of samples in the map's data, recolours their points and tells the map's
 * listeners. The pad variant asks the map first and then writes the pad inside a transaction; the
 * list variant changes map data only and has no undo step. Both share one helper for the points
 * and announce the changed indices in a single call after the data has been changed.
 */
#include "SampleCategoryChange.h"

#include "analysis/AnalysisCategories.h"
#include "model/analysis/CategoryNames.h"
#include "model/analysis/LibraryData.h"
#include "data/UndoManager.h"
#include "model/Sample.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"

namespace model
{
namespace
{
// Written so that every subscriber hears it, the writer's own views included.
const char broadcastSender = 0;

// Recomputes the map point from the record and, when a pad is given, stores the point's colour
// there as hexadecimal text. An index past the records is ignored, and a null pad means only the
// map is updated.
void refreshPoint (Map& map, const analysis::LibraryData& data, juce::uint64 index, Sample* pad)
{
    if (index >= data.records.size())
        return;

    if (const auto* point = map.updatePointFromSample (&data.records[index], index); point != nullptr && pad != nullptr)
        pad->sampleColour.setValue (juce::String::toHexString (static_cast<juce::int64> (point->colour)), &broadcastSender);
}
} // namespace

juce::String updateSampleCategory (Map& map, Sample& sample, data::UndoManager* undoManager, int categoryId,
                                   const void* sender)
{
    if (sample.samplePath.getValue().toString().isEmpty())
        return "No sample set";

    const auto name = analysis::getCategoryName (categoryId);

    // Choosing the present category ends here, before the map is asked, so it causes no undo step
    // and no broadcast.
    if (sample.sampleCategory.getValue().toString() == name)
        return {};

    auto* element = map.getLibraryElement();
    const auto inMap = map.containsSample (sample);
    const auto index = static_cast<int> (sample.sampleIndex.getValue());

    // The map is asked first: when it refuses, the pad keeps its category and no empty
    // step is left in the history.
    if (inMap)
        if (auto* data = element->getLibraryDataForEditing())
            if (const auto error = data->changeSampleCategory (index, name.toStdString()); error.isNotEmpty())
                return error;

    const data::ScopedTransaction step (undoManager, "Update sample category");

    sample.sampleCategory.setValue (name, sender);

    // A negative index has to be stopped before the casts below: -1 would become the largest
    // unsigned value and be announced to listeners.
    if (inMap && index >= 0)
        if (const auto* data = element->getLibraryData())
        {
            refreshPoint (map, *data, static_cast<juce::uint64> (index), &sample);
            std::vector<juce::uint64> changed { static_cast<juce::uint64> (index) };
            map.onSamplesChanged.call (changed, &broadcastSender);
        }

    return {};
}

juce::String setMapSampleCategories (Map& map, const std::vector<juce::uint64>& indices, int categoryId)
{
    const auto name = analysis::getCategoryName (categoryId).toStdString();
    auto* element = map.getLibraryElement();

    if (element == nullptr || ! element->hasLibraryData())
        return "No Map open.";

    auto* data = element->getLibraryDataForEditing();

    if (data == nullptr)
        return "Could not open map data for writing.";

    juce::String firstError;
    auto accepted = 0;

    for (const auto index : indices)
    {
        // The range is checked on the unsigned 64-bit index before it is narrowed to int.
        const auto error = index < data->records.size() ? data->changeSampleCategory (static_cast<int> (index), name)
                                                        : juce::String ("Invalid sample ID");
        if (error.isNotEmpty())
        {
            // Only the first reason is kept, and the loop goes on so that one refusal does not
            // hold back the rest.
            if (firstError.isEmpty())
                firstError = error;
            continue;
        }

        ++accepted;
        refreshPoint (map, *data, index, nullptr);
    }

    // The whole request is announced, refused indices included, so listeners must not assume that
    // each of them changed.
    auto changed = indices;
    map.onSamplesChanged.call (changed, &broadcastSender);

    // With three indices and one refused, accepted is 2 and the result is empty; with all three
    // refused, the first reason is returned.
    return accepted == 0 && ! indices.empty() ? firstError : juce::String();
}
} // namespace model
