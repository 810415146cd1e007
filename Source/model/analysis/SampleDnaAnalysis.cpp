/*
 * Runs one analysis job directly on the caller's thread, without a pool, with no drum or one-shot
 * filter and with silence accepted as a result.
 */
#include "model/analysis/SampleDnaAnalysis.h"

#include "model/analysis/SampleAnalysisJob.h"

namespace analysis
{
DnaOutcome analyseSampleDna (juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> buffer)
{
    DnaOutcome outcome;
    outcome.record.file_name = "temp_sample";

    SampleAnalysisJob job (false, false, true, false, true);
    job.setAudioBuffer (buffer, &outcome.record);
    outcome.message = job.analyse();
    outcome.analysed = outcome.message.isEmpty() && ! outcome.record.dna.empty();
    return outcome;
}
} // namespace analysis
