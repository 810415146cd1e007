#include "TaskQueue.h"

#include "data/ThreadShutdown.h"

namespace data
{
class TaskQueue::Worker final : public juce::Thread
{
public:
    Worker() : juce::Thread ("Task Queue") {}

    void addTask (const juce::String& name, Body body)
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

    void cancelAll()
    {
        const juce::ScopedLock sl (lock);
        currentCancelled = true;
        for (auto& task : tasks)
            task.cancelled = true;
    }

    void run() override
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

private:
    struct Task
    {
        juce::String name;
        Body body;
        bool cancelled = false;
    };

    /** Moves the oldest task into the current-task fields; false when none is queued. */
    bool takeNextTask()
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

    std::deque<Task> tasks;
    juce::String currentName;
    Body currentBody;
    std::atomic<bool> currentCancelled { false };
    juce::CriticalSection lock;
};

TaskQueue::TaskQueue() : worker (std::make_unique<Worker>())
{
    worker->startThread();
}

TaskQueue::~TaskQueue()
{
    worker->cancelAll();
    stopThreadOrLeaveIt (std::move (worker), stopPatienceMilliseconds);
}

void TaskQueue::addTask (const juce::String& name, Body body)
{
    worker->addTask (name, std::move (body));
}

void TaskQueue::cancelAll()
{
    worker->cancelAll();
}
} // namespace data
