#include "ThreadTask.h"

#include "data/ThreadShutdown.h"

namespace network
{
ThreadTask::ThreadTask (const juce::String& threadName, std::function<void()> function, Options optionsToUse)
    : options (optionsToUse), thread (threadName, std::move (function))
{
    if (thread.function != nullptr)
        thread.startThread (options.priority);
}

ThreadTask::~ThreadTask()
{
    data::stopThreadAndJoin (thread, options.stopTimeoutMilliseconds);
}
} // namespace network
