#pragma once

#include "data/BackgroundJob.h"
#include "model/analysis/LibraryData.h"

#include <functional>
#include <vector>

namespace model
{
/** The analysis of audio files dropped on a pad, beside the message thread: each file is read
    and analysed as PadAssignment::analyseFile does, in the order given. Whoever asks holds it;
    its going, or a cancel, drops the analysis unanswered. Message thread only. */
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

private:
    data::BackgroundJob job { "Analyse dropped files" };

    JUCE_DECLARE_NON_COPYABLE (DroppedFileAnalysis)
};
} // namespace model
