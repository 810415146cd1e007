#pragma once

#include "data/BackgroundJob.h"
#include "model/analysis/LibraryData.h"

#include <functional>
#include <vector>

namespace data
{
class UndoManager;
}

namespace model
{
class DrumKit;
class Sample;

/** Audio files dropped on a pad: their analysis beside the message thread, each file read and
    analysed as PadAssignment::analyseFile does, in the order given, then their placing on the
    kit's pads. Whoever asks holds it; its going, or a cancel, drops the analysis unanswered.
    Message thread only. */
class DroppedFileAnalysis
{
public:
    /** One dropped file as analysed: its record, or why it cannot be placed. */
    struct DroppedFile
    {
        juce::String path;
        analysis::LibrarySample record;
        juce::String error;
    };

    /** Files a drop could not place, each with its reason. */
    using Refusals = std::vector<std::pair<juce::String, juce::String>>;

    /** How a drop places its files. */
    struct Placement
    {
        /** Each file onto the first pad of its category (or the pad named so) not yet given one. */
        bool byCategory = false;
        /** Several files dropped: the pads from the dropped-on one onward, one file each. */
        bool several = false;
        bool autoGain = false;
    };

    DroppedFileAnalysis();

    /** Analyses the files, cancelling an analysis under way, and hands the results, in the
        order of the files, to onAnalysed on the message thread. */
    void start (const juce::StringArray& files, std::function<void (std::vector<DroppedFile>)> onAnalysed);
    void cancel() { job.cancel(); }
    bool isRunning() const noexcept { return job.isRunning(); }
    /** The share of files analysed, as BackgroundJob::onProgress reports it. */
    void onProgress (std::function<void (double)> callback) { job.onProgress (std::move (callback)); }

    /** Any thread: the analysis itself, stopping before the next file once cancelled. */
    static std::vector<DroppedFile> analyse (const juce::StringArray& files, data::BackgroundJob::Control& control);

    /** The pads a drop may fill: those of the kit's active layout. */
    static int getPadLimit (const DrumKit& kit);

    /** Message thread: puts the analysed files on the kit's pads as dropped on the pad at
        padIndex, several as one undo step; adds each file not placed, with why, to refused.
        Gives the pad to select afterwards, or -1 when none took a file. */
    static int place (DrumKit& kit, int padIndex, const std::vector<DroppedFile>& analysed, Placement placement,
                      data::UndoManager* undoManager, Refusals& refused);

    /** Puts an audio file on the target pad, analysing it unless the analysis is given, as one
        undo step of the manager when there is one; empty on success, else the reason. */
    static juce::String assignFile (const juce::String& path, Sample& target, bool autoGain, const analysis::LibrarySample* record,
                                    data::UndoManager* undoManager);

private:
    data::BackgroundJob job { "Analyse dropped files" };

    JUCE_DECLARE_NON_COPYABLE (DroppedFileAnalysis)
};
} // namespace model
