#pragma once

#include "model/analysis/LibraryData.h"
#include "audio/ReferenceCountedBuffer.h"
#include "data/LifetimeGuard.h"
#include "data/TaskQueue.h"

#include <functional>

namespace analysis
{
using DnaSuccess = std::function<void (juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer>, LibrarySample)>;
using DnaFailure = std::function<void (bool cancelled, juce::String message)>;

/** Analyses audio in memory on the queue's thread as the task "DNA analyze", after cancelling
    every earlier task of the queue. The outcome reaches one of the functions on the message
    thread, and only while the guard's owner is alive. */
void queueSampleDnaAnalysis (data::TaskQueue& queue, const data::LifetimeGuardRAII& guard,
                             juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> buffer,
                             DnaSuccess onSuccess, DnaFailure onFailure);

/** The task's body: analyses the buffer and posts the outcome. */
void analyseBufferTask (const std::atomic<bool>& cancelled, std::weak_ptr<void> guard,
                        juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> buffer,
                        const DnaSuccess& onSuccess, const DnaFailure& onFailure);
} // namespace analysis
