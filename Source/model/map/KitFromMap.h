#pragma once

#include "audio/ReferenceCountedBuffer.h"
#include "data/BackgroundJob.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace analysis
{
class LibraryData;
}

namespace model
{
class DrumKit;
class Map;

/** Re-derives the file of every pad that came from the open map from the map's analysed
    data, as one undo step; empty on success, else the reason. */
juce::String rebuildDrumKitFromMap (DrumKit& kit, Map& map);

/** Gives every loaded pad the colour of the map sample that sounds most like it, as one
    undo step; analyses pads without features on the calling thread. Empty on success. The
    three steps below do the same with the searching on a worker. */
juce::String reassignDrumColours (DrumKit& kit, Map& map);

/** One loaded pad in the colour pass: its audio and features, then its nearest map sample. */
struct PadColour
{
    int pad = -1;
    juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> buffer;
    std::vector<double> features;
    int nearest = -1;
};

/** The colour pass's first step, on the message thread: the loaded pads and a copy of the
    map's features that a worker may search while the map changes. Empty on success. */
juce::String preparePadColours (DrumKit& kit, const Map& map, std::vector<PadColour>& pads,
                                std::shared_ptr<const analysis::LibraryData>& features);

/** The second, on any thread: analyses the pads without features and finds each one's nearest
    map sample; stops early once cancelled. Reports the share of pads done to progress, if given. */
void findPadColours (std::vector<PadColour>& pads, const analysis::LibraryData& features, const std::atomic<bool>& cancelled,
                     const std::function<void (double)>& progress = {});

/** The last, on the message thread: writes the colours as one undo step and keeps the features
    found. A pad that took another sound meanwhile is left as it is. Empty on success. */
juce::String applyPadColours (DrumKit& kit, const Map& map, const std::vector<PadColour>& pads);
/** The features reassignDrumColours needs of a pad's loaded audio. Any thread, so that the
    message thread can give every pad its features before it asks for the colours. */
std::vector<double> analysePadFeatures (juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> buffer);

/** The colour pass of one kit with its searching beside the message thread: the three steps
    above, the second on a background job. Whoever asks for the pass holds it; its going, or
    a cancel, drops the pass unanswered. Message thread only. */
class PadColourSearch
{
public:
    explicit PadColourSearch (DrumKit& kit);

    /** Starts a pass over the map, cancelling one under way, and gives empty; or gives the
        first step's reason, starting nothing and leaving a pass under way alone. onDone gets
        the last step's result (empty on success) once the search ends. A pass that outlives
        its map must be cancelled when the map goes. */
    juce::String start (const Map& map, std::function<void (const juce::String&)> onDone);
    void cancel();
    bool isRunning() const noexcept { return job.isRunning(); }
    /** The share of pads searched, as BackgroundJob::onProgress reports it. */
    void onProgress (std::function<void (double)> callback) { job.onProgress (std::move (callback)); }

private:
    DrumKit& kit;
    data::BackgroundJob job { "Analyse pads for Map colours" };

    JUCE_DECLARE_NON_COPYABLE (PadColourSearch)
};
} // namespace model
