#pragma once

#include "data/BackgroundJob.h"

#include <functional>

namespace model
{
class Sample;

/** The analysis of a pad's loaded sound for the features a similarity search compares, beside
    the message thread. Whoever asks holds it; its going, or a cancel, drops the analysis
    unanswered. Message thread only. */
class PadFeatureAnalysis
{
public:
    PadFeatureAnalysis();

    /** Analyses the pad's loaded audio, cancelling an analysis under way. On the message
        thread the features found become the pad's and onDone gets true, or onDone gets false
        and why there are none. A pad that goes first must have its analysis cancelled. */
    void start (Sample& pad, std::function<void (bool analysed, const juce::String& reason)> onDone);
    void cancel() { job.cancel(); }
    bool isRunning() const noexcept { return job.isRunning(); }

private:
    data::BackgroundJob job { "DNA analyze", data::JobLane::compute };

    JUCE_DECLARE_NON_COPYABLE (PadFeatureAnalysis)
};
} // namespace model
