/*
 * Changes which sample a drum pad holds and makes the change undoable. A PadSample is built from a
 * map point, an analysed file or a browser entry, and assign writes it into the pad; copying,
 * swapping, restoring and relocating write to the pads directly. An operation that changes values
 * and features creates its PadAssignmentUndoStep first and its PadFeaturesChange second. C++
 * destroys locals in reverse order, so the closing feature record still lands inside the open
 * step.
 */
#include "PadAssignment.h"

#include "data/UndoManager.h"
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
constexpr const char* failedAnalysis = "Sample failed analysis";

// Reads the bytes as UTF-8, so names with accents survive. The text ends at the first zero byte.
juce::String toText (const std::string& s)
{
    return juce::String::fromUTF8 (s.c_str());
}

/** Opens an undo step for one pad operation unless a caller holds one open, whose step the
    writes then join; closes only the step it opened. */
class PadAssignmentUndoStep
{
public:
    // A null manager and a refused beginTransaction both leave the member null, and the destructor
    // then ends nothing.
    PadAssignmentUndoStep (data::UndoManager* manager, const juce::String& name)
        : undoManager (manager != nullptr && manager->beginTransaction (name, false) ? manager : nullptr)
    {
    }

    ~PadAssignmentUndoStep()
    {
        if (undoManager != nullptr)
            undoManager->endTransaction();
    }

private:
    data::UndoManager* undoManager;
    JUCE_DECLARE_NON_COPYABLE (PadAssignmentUndoStep)
};

/** The undo step of a pad's features. Holds the pad's id, not the pad, like the steps of its
    values, so that an undo after the pad is gone does nothing. */
class PadFeaturesUndoAction : public data::UndoAction
{
public:
    PadFeaturesUndoAction (const Sample& pad, std::vector<double> featuresBefore, std::vector<double> featuresAfter)
        : registry (pad.getRegistry()),
          padId (pad.getID()),
          padGeneration (pad.getGeneration()),
          before (std::move (featuresBefore)),
          after (std::move (featuresAfter))
    {
        description = "Sample features";
    }

    void undo (const void*) override { write (before); }
    void redo (const void*) override { write (after); }
    // Merging would fold the two records of one operation into one, which could then stand on just
    // one side of the path's write.
    bool mergeWith (data::UndoAction*) override { return false; }

private:
    void write (const std::vector<double>& features) const
    {
        if (auto* pad = registry->find<Sample> (padId, padGeneration))
            pad->featureVector = features;
    }

    // A plain pointer, so the registry has to outlive the undo history that holds this action.
    data::DataIDRegistry* registry;
    std::uint64_t padId, padGeneration;
    std::vector<double> before, after;
};

/** Gives the pad new features for the length of an operation. The change is recorded on
    both sides of the operation's other writes, so that whoever reacts to the pad's path
    finds the features of the sound it names, on undo as on redo. */
class PadFeaturesChange
{
public:
    PadFeaturesChange (Sample& padToChange, std::vector<double> newFeatures)
        : pad (padToChange), before (pad.featureVector), after (std::move (newFeatures))
    {
        // The step becomes features, path, features. Undo runs it backwards, so the record made by
        // the destructor restores the old features before the old path returns; redo runs
        // forwards, where this first record does the same for the new path.
        record();
        pad.featureVector = after;
    }

    ~PadFeaturesChange() { record(); }

    const std::vector<double>& previous() const noexcept { return before; }

private:
    void record() const
    {
        auto* manager = pad.getUndoManager();
        // Writes made by an undo or redo must not be recorded again, and without a registry the
        // action could not find its pad later. Equal vectors would only add an action that changes
        // nothing.
        if (manager != nullptr && pad.getRegistry() != nullptr && ! manager->isUndoingOrRedoing() && before != after)
            manager->perform (std::make_unique<PadFeaturesUndoAction> (pad, before, after));
    }

    Sample& pad;
    // Must stay below `pad`: members are initialised in the order of declaration, and `before` is
    // read through that reference.
    const std::vector<double> before, after;
    JUCE_DECLARE_NON_COPYABLE (PadFeaturesChange)
};
} // namespace

bool PadAssignment::holdsSample (const Sample& pad)
{
    return static_cast<int> (pad.sampleIndex.getValue()) != -1 || pad.samplePath.getValue().toString().isNotEmpty();
}

// Being in range is not enough, since an index from another library may fit too: 40 is valid in
// every map with more than 40 points. The map must also confirm that it contains the pad's sample;
// otherwise the answer is -1.
int PadAssignment::pointOnMap (const Sample& pad, const Map& map)
{
    const auto index = static_cast<int> (pad.sampleIndex.getValue());
    const auto isPoint = index >= 0 && static_cast<size_t> (index) < map.getPoints().size();
    return isPoint && map.containsSample (pad) ? index : -1;
}

// pointOnMap answers -1 for a pad that is not on the map. Without the first test, asking for point
// -1 would match each such pad.
bool PadAssignment::holdsPoint (const Sample& pad, const Map& map, int pointIndex)
{
    return pointIndex != -1 && pointOnMap (pad, map) == pointIndex;
}

bool PadAssignment::isCloudSample (const juce::String& path)
{
    return ResourcePath::getTypeOfText (path) == ResourcePath::downloadable;
}

bool PadAssignment::isPlayingPreview (const Sample& pad)
{
    return isCloudSample (pad.samplePath.getValue().toString())
           && static_cast<int> (pad.quality.getValue()) == Sample::previewQuality;
}

PadSample PadAssignment::fromMap (const Map& map, const analysis::LibrarySample& record, int mapSampleIndex)
{
    const auto* element = map.getLibraryElement();
    const auto* data = element != nullptr ? element->getLibraryData() : nullptr;

    PadSample sample;
    sample.libraryUuid = map.library.getValue().toString();
    sample.sampleIndex = mapSampleIndex;
    // Without library data the full path cannot be worked out, so the record's bare file name
    // stands in.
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

void PadAssignment::assign (Sample& pad, const PadSample& sample, Options options)
{
    const PadAssignmentUndoStep step (pad.getUndoManager(), "Change drum sample");
    const auto* sender = pad.getSenderToken();
    // Taken before the resets below. With Gain::keep, a pad at 0.8 is written back to 0.8 at the
    // end, whatever happened to the gain in between.
    const auto keptGain = pad.gain.getValue();

    const PadFeaturesChange features (pad, sample.features);
    if (options.audition)
        pad.playSelectedSoundOnChange.setValue (true, sender);
    // Library and index are already the new sample's when the path is written, while colour and
    // category are still the old one's. Code that reacts to the path should not rely on those two.
    pad.libraryUuid.setValue (sample.libraryUuid, sender);
    pad.sampleIndex.setValue (sample.sampleIndex, sender);
    // The quality goes before the path: the path's subscribers load the rendition it names.
    pad.quality.setValue (isCloudSample (sample.path) ? Sample::previewQuality : Sample::fullQuality, sender);
    pad.samplePath.setValue (sample.path, sender);
    pad.sampleColour.setValue (sample.colour, sender);
    pad.sampleCategory.setValue (sample.category, sender);
    if (options.audition)
        pad.playSelectedSoundOnChange.setValue (false, sender);

    // On a locked pad Gain::categoryDefault has no effect, since the category's gain is written
    // inside this branch. It comes after the resets so that they cannot overwrite it.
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

// Gives an empty text on success and the error otherwise. A path that is not a regular file
// returns before the record is touched; past that check the old contents are cleared, even if the
// analysis then fails.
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
    // A job without an error text is not yet a success: the record's state must say so too.
    return record.analysis_state == analysis::LibrarySample::analysed ? juce::String() : failedAnalysis;
}

// Leaves the pad as it was when the record is not analysed. The category's gain needs both
// autoGain and a DrumKit as the pad's parent; a pad outside a kit gets a plain reset.
juce::String PadAssignment::assignFile (const juce::String& path, Sample& pad, bool autoGain,
                                        const analysis::LibrarySample& analysed)
{
    if (analysed.analysis_state != analysis::LibrarySample::analysed)
        return failedAnalysis;

    const auto inKit = dynamic_cast<DrumKit*> (pad.getParentGroup()) != nullptr;
    assign (pad, fromAnalysedFile (path, analysed), { autoGain && inKit ? Gain::categoryDefault : Gain::reset, false });
    return {};
}

void PadAssignment::copyPad (const Sample& source, Sample& target)
{
    static const std::array<juce::Identifier, 4> padStates { ids::sample::soloState, ids::sample::mute, ids::sample::loadProgress,
                                                             ids::sample::playSelectedSoundOnChange };

    const PadAssignmentUndoStep step (target.getUndoManager(), "Copy drum");
    const PadFeaturesChange features (target, source.featureVector);

    // Walks the target's values and looks each up in the source by identifier, so a value the
    // source lacks keeps what the target had.
    for (auto* value : target.getValues())
    {
        const auto id = value->getIdentifier();
        if (std::find (padStates.begin(), padStates.end(), id) != padStates.end())
            continue;
        if (auto* from = source.getDataValue (id))
            value->setValue (from->getValue(), target.getSenderToken());
    }
}

void PadAssignment::swapPads (Sample& first, Sample& second)
{
    // Opened on the first pad's manager, so both pads must share that manager for the swap to undo
    // as one step.
    const PadAssignmentUndoStep step (first.getUndoManager(), "Swap drums");
    const PadFeaturesChange firstFeatures (first, second.featureVector);
    // The first pad already carries the second's features by now, so its old ones have to come
    // from previous().
    const PadFeaturesChange secondFeatures (second, firstFeatures.previous());

    // Holds the first pad's values while that pad is overwritten; without it the second pad would
    // get its own values back.
    Sample firstBefore;
    firstBefore.copyValuesFrom (&first, false, firstBefore.getSenderToken());
    first.copyValuesFrom (&second, false, first.getSenderToken());
    second.copyValuesFrom (&firstBefore, false, second.getSenderToken());
}

void PadAssignment::restore (Sample& pad, const Sample& backup)
{
    const PadAssignmentUndoStep step (pad.getUndoManager(), "Set similar Sample");
    const PadFeaturesChange features (pad, backup.featureVector);
    pad.restoreFrom (backup, pad.getSenderToken());
}

// Changes where the sound is read from and its quality, and leaves index, library, colour,
// category, features and sound settings alone. A cloud pad moved to a local file thus goes from
// preview to full quality.
void PadAssignment::relocate (Sample& pad, const juce::String& path)
{
    const PadAssignmentUndoStep step (pad.getUndoManager(), "Relocate samples");
    const auto* sender = pad.getSenderToken();
    pad.quality.setValue (isCloudSample (path) ? Sample::previewQuality : Sample::fullQuality, sender);
    pad.samplePath.setValue (path, sender);
}

void PadAssignment::setFeatures (Sample& pad, const std::vector<double>& features)
{
    // The constructor does the work and the destructor records the same change once more. Both
    // records carry the same vectors, so undoing both ends at the old features.
    const PadFeaturesChange change (pad, features);
}
} // namespace model
