#include "TaskQueue.h"

#include "data/ThreadShutdown.h"

namespace data
{
namespace
{
constexpr int stopTimeoutMilliseconds = 8000;
} // namespace

TaskQueue::TaskQueue() : juce::Thread ("Task Queue")
{
    startThread();
}

TaskQueue::~TaskQueue()
{
    if (isThreadRunning())
    {
        cancelAll();
        stopThreadAndJoin (*this, stopTimeoutMilliseconds);
    }
}

void TaskQueue::addTask (const juce::String& name, Body body)
{
    bool wasEmpty = false;
    {
        const juce::ScopedLock sl (lock);
        wasEmpty = tasks.empty();
        tasks.push_back ({ name, std::move (body), false });
    }

    // A thread busy with a task finds the new one on its next round without a wake-up.
    if (wasEmpty)
        notify();
}

void TaskQueue::cancelAll()
{
    const juce::ScopedLock sl (lock);
    currentCancelled = true;
    for (auto& task : tasks)
        task.cancelled = true;
}

bool TaskQueue::takeNextTask()
{
    const juce::ScopedLock sl (lock);
    if (tasks.empty())
        return false;

    auto& next = tasks.front();
    currentName = std::move (next.name);
    currentBody = std::move (next.body);
    currentCancelled = next.cancelled;
    tasks.pop_front();
    return true;
}

void TaskQueue::run()
{
    while (! threadShouldExit())
    {
        if (! takeNextTask())
        {
            wait (-1);
            continue;
        }

        // The body runs outside the lock, so cancelAll can raise its flag meanwhile.
        if (! currentCancelled && currentBody)
            currentBody (currentCancelled);

        const juce::ScopedLock sl (lock);
        currentBody = nullptr;
        currentName.clear();
        currentCancelled = false;
    }
}
} // namespace data
