/*
 * Runs the analysis of a pad's loaded sound on a background job and brings the outcome back, first
 * to the pad and then to the caller.
 */
#include "PadFeatureAnalysis.h"

#include "model/Sample.h"
#include "model/analysis/SampleDnaAnalysis.h"

namespace model
{
PadFeatureAnalysis::PadFeatureAnalysis()
{
    data::assertMessageThread();
}

void PadFeatureAnalysis::start (Sample& pad, std::function<void (bool, const juce::String&)> onDone)
{
    data::assertMessageThread();
    job.start<analysis::DnaOutcome> ([buffer = pad.loadedBuffer] (data::BackgroundJob::Control&) { return analysis::analyseSampleDna (buffer); },
                                     [&pad, onDone = std::move (onDone)] (analysis::DnaOutcome outcome)
                                     {
                                         // A failed analysis leaves the pad's earlier features as
                                         // they were. Features found are stored before onDone
                                         // runs, so it can already read them.
                                         if (outcome.analysed)
                                             pad.featureVector = std::move (outcome.record.dna);
                                         onDone (outcome.analysed, outcome.message);
                                     });
}
} // namespace model
