#include "ThreadTask.h"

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
    thread.stopThread (options.stopTimeoutMilliseconds);
}
} // namespace network
