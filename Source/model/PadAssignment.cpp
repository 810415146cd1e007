#include "PadAssignment.h"

#include "data/RegularFile.h"
#include "model/analysis/LibraryData.h"
#include "model/analysis/SampleAnalysisJob.h"
#include "model/DrumCategory.h"
#include "model/DrumKit.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"

#include <algorithm>
#include <array>

namespace model
{
namespace
{
constexpr int analysedState = 2;
constexpr int fullQuality = 0;
constexpr int previewQuality = 1;
constexpr const char* failedAnalysis = "Sample failed analysis";

juce::String toText (const std::string& s)
{
    return juce::String::fromUTF8 (s.c_str());
}
} // namespace

bool PadAssignment::isCloudSample (const juce::String& path)
{
    return ResourcePath::getTypeOfText (path) == ResourcePath::downloadable;
}

bool PadAssignment::isPlayingPreview (const Sample& pad)
{
    return isCloudSample (pad.samplePath.getValue().toString()) && static_cast<int> (pad.quality.getValue()) == previewQuality;
}

PadSample PadAssignment::fromMap (const Map& map, const analysis::LibrarySample& record, int mapSampleIndex)
{
    const auto* element = map.getLibraryElement();
    const auto* data = element != nullptr ? element->getLibraryData() : nullptr;

    PadSample sample;
    sample.libraryUuid = map.library.getValue().toString();
    sample.sampleIndex = mapSampleIndex;
    sample.path = data != nullptr ? data->getSampleFilePath (record) : toText (record.file_name);
    sample.colour = juce::String::toHexString (static_cast<juce::int64> (map.getPointColour (mapSampleIndex)));
    sample.category = toText (record.category);
    return sample;
}

PadSample PadAssignment::fromAnalysedFile (const juce::String& path, const analysis::LibrarySample& analysed)
{
    PadSample sample;
    sample.libraryUuid = externalLibraryId;
    sample.sampleIndex = externalSampleIndex;
    sample.path = path;
    sample.colour = externalColourText;
    sample.category = toText (analysed.category);
    sample.features = analysed.dna;
    return sample;
}

PadSample PadAssignment::fromBrowser (const juce::String& path, const juce::String& category, const juce::String& colour)
{
    PadSample sample;
    sample.libraryUuid = externalLibraryId;
    sample.sampleIndex = externalSampleIndex;
    sample.path = path;
    sample.colour = colour;
    sample.category = category;
    return sample;
}

void PadAssignment::assign (Sample& pad, const PadSample& sample, Options options, const void* sender)
{
    const auto keptGain = pad.gain.getValue();

    pad.featureVector = sample.features;
    if (options.audition)
        pad.playSelectedSoundOnChange.setValue (true, sender);
    pad.libraryUuid.setValue (sample.libraryUuid, sender);
    pad.sampleIndex.setValue (sample.sampleIndex, sender);
    // The quality goes before the path: the path's subscribers load the rendition it names.
    pad.quality.setValue (isCloudSample (sample.path) ? previewQuality : fullQuality, sender);
    pad.samplePath.setValue (sample.path, sender);
    pad.sampleColour.setValue (sample.colour, sender);
    pad.sampleCategory.setValue (sample.category, sender);
    if (options.audition)
        pad.playSelectedSoundOnChange.setValue (false, sender);

    if (! static_cast<bool> (pad.lockControlsDuringRandomize.getValue()))
    {
        pad.resetSoundToDefaults (sender);
        pad.resetRegionToDefaults (sender);
        if (options.gain == Gain::categoryDefault)
            pad.gain.setValue (static_cast<double> (getCategoryDefaultGain (sample.category)), sender);
    }

    if (options.gain == Gain::keep)
        pad.gain.setValue (keptGain, sender);
}

juce::String PadAssignment::analyseFile (const juce::String& path, analysis::LibrarySample& record)
{
    if (path.isEmpty() || ! data::isRegularFile (juce::File (path)))
        return "Not a valid file";

    record = analysis::LibrarySample {};
    record.file_name = path.toStdString();

    analysis::SampleAnalysisJob job (false, false, true, true, true);
    job.setSource (path, &record);
    if (const auto error = job.analyse(); error.isNotEmpty())
        return error;
    return record.analysis_state == analysedState ? juce::String() : failedAnalysis;
}

juce::String PadAssignment::assignFile (const juce::String& path, Sample& pad, bool autoGain,
                                        const analysis::LibrarySample& analysed, const void* sender)
{
    if (analysed.analysis_state != analysedState)
        return failedAnalysis;

    const auto inKit = dynamic_cast<DrumKit*> (pad.getParentGroup()) != nullptr;
    assign (pad, fromAnalysedFile (path, analysed), { autoGain && inKit ? Gain::categoryDefault : Gain::reset, false }, sender);
    return {};
}

void PadAssignment::copyPad (const Sample& source, Sample& target, const void* sender)
{
    static const std::array<juce::Identifier, 4> padStates { "solo_state", "mute", "load_progress",
                                                             "play_selected_sound_on_change" };

    for (auto* value : target.getValues())
    {
        const auto id = value->getIdentifier();
        if (std::find (padStates.begin(), padStates.end(), id) != padStates.end())
            continue;
        if (auto* from = source.getDataValue (id))
            value->setValue (from->getValue(), sender);
    }
    target.featureVector = source.featureVector;
}

void PadAssignment::swapPads (Sample& first, Sample& second, const void* sender)
{
    Sample firstBefore;
    firstBefore.copyValuesFrom (&first, false, sender);
    const auto firstFeatures = first.featureVector;

    first.copyValuesFrom (&second, false, sender);
    first.featureVector = second.featureVector;
    second.copyValuesFrom (&firstBefore, false, sender);
    second.featureVector = firstFeatures;
}
} // namespace model
