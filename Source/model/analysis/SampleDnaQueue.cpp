/*
 * Runs the analysis of a buffer as a queue task and carries its outcome to the message thread.
 * queueSampleDnaAnalysis packs buffer, callbacks and a weak guard into the task, and
 * analyseBufferTask runs the job, then posts one callback at most. The guard is tested when the
 * posted call runs, because the owner may go away while it waits.
 */
#include "model/analysis/SampleDnaQueue.h"

#include "model/analysis/SampleAnalysisJob.h"

namespace analysis
{
void analyseBufferTask (const std::atomic<bool>& cancelled, std::weak_ptr<void> guard,
                        juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> buffer,
                        const DnaSuccess& onSuccess, const DnaFailure& onFailure)
{
    LibrarySample record;
    record.file_name = "temp_sample";

    juce::String message;
    {
        // The job holds a pointer to record and a reference to the buffer; this scope ends both
        // before the outcome is posted.
        SampleAnalysisJob job (false, false, true, false, true);
        job.setAudioBuffer (buffer, &record);
        message = job.analyse();
    }

    // Cancellation is looked at only once the analysis has ended, so a cancelled task still runs
    // through, and even a good result is then reported as cancelled.
    if (cancelled.load())
    {
        if (onFailure)
            juce::MessageManager::callAsync ([guard, onFailure]
                                             {
                                                 if (! guard.expired())
                                                     onFailure (true, "Canceled");
                                             });
    }
    else if (message.isEmpty() && ! record.dna.empty())
    {
        // Everything is captured by value, since the locals are gone by the time the message
        // thread makes the call.
        if (onSuccess)
            juce::MessageManager::callAsync ([guard, onSuccess, buffer, record]
                                             {
                                                 if (! guard.expired())
                                                     onSuccess (buffer, record);
                                             });
    }
    else if (onFailure)
    {
        juce::MessageManager::callAsync ([guard, onFailure, message]
                                         {
                                             if (! guard.expired())
                                                 onFailure (false, message);
                                         });
    }
}

void queueSampleDnaAnalysis (data::TaskQueue& queue, const data::LifetimeGuardRAII& guard,
                             juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> buffer,
                             DnaSuccess onSuccess, DnaFailure onFailure)
{
    // Must come before addTask, or the new task would be cancelled with the old ones.
    queue.cancelAll();
    queue.addTask ("DNA analyze",
                   [weakGuard = std::weak_ptr<void> (guard.getWeakPtr()), buffer = std::move (buffer),
                    onSuccess = std::move (onSuccess), onFailure = std::move (onFailure)] (const std::atomic<bool>& cancelled) mutable
                   {
                       analyseBufferTask (cancelled, weakGuard, std::move (buffer), onSuccess, onFailure);
                   });
}
} // namespace analysis
