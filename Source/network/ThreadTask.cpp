/*
 * Starts a named thread for one function and, on destruction, hands it over for a bounded stop.
 */
#include "ThreadTask.h"

#include "data/ThreadShutdown.h"

namespace network
{
ThreadTask::ThreadTask (const juce::String& threadName, std::function<void()> function, Options optionsToUse)
    : options (optionsToUse), thread (std::make_unique<InternalThread> (threadName, std::move (function)))
{
    // An empty function starts no thread, so isRunning() stays false.
    if (thread->function != nullptr)
        thread->startThread (options.priority);
}

ThreadTask::~ThreadTask()
{
    data::stopThreadOrLeaveIt (std::move (thread), options.stopTimeoutMilliseconds);
}
} // namespace network
