#include "TaskQueue.h"

#include <deque>

namespace data
{
/** Shared by the queue and the job that runs its tasks, which may outlive it. */
struct TaskQueue::Queue
{
    struct Task
    {
        juce::String name;
        Body body;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };

    /** Runs the tasks until none is left; only one such run at a time. */
    void runAll()
    {
        for (;;)
        {
            Task task;
            {
                const juce::ScopedLock sl (lock);
                if (tasks.empty())
                {
                    running = false;
                    return;
                }
                task = std::move (tasks.front());
                tasks.pop_front();
                current = task.cancelled;
            }

            // The body runs outside the lock, so cancelAll can raise its flag meanwhile.
            if (! task.cancelled->load() && task.body != nullptr)
                task.body (*task.cancelled);

            const juce::ScopedLock sl (lock);
            current.reset();
        }
    }

    void cancelAll()
    {
        const juce::ScopedLock sl (lock);
        if (current != nullptr)
            *current = true;
        for (auto& task : tasks)
            *task.cancelled = true;
    }

    juce::CriticalSection lock;
    std::deque<Task> tasks;
    std::shared_ptr<std::atomic<bool>> current;
    bool running = false;
};

TaskQueue::TaskQueue (juce::String queueName, JobLane laneToUse)
    : name (std::move (queueName)), lane (laneToUse), queue (std::make_shared<Queue>())
{
}

TaskQueue::~TaskQueue()
{
    queue->cancelAll();
    // What never ran goes here, with what it holds, rather than on the job thread later.
    std::deque<Queue::Task> dropped;
    const juce::ScopedLock sl (queue->lock);
    std::swap (dropped, queue->tasks);
}

void TaskQueue::addTask (const juce::String& taskName, Body body)
{
    assertMessageThread();
    {
        const juce::ScopedLock sl (queue->lock);
        queue->tasks.push_back ({ taskName, std::move (body), std::make_shared<std::atomic<bool>> (false) });
        // A run going on finds the new task on its next round.
        if (queue->running)
            return;
        queue->running = true;
    }
    JobThreads::getInstance()->run (name, [q = queue] { q->runAll(); }, lane);
}

void TaskQueue::cancelAll()
{
    assertMessageThread();
    queue->cancelAll();
}
} // namespace data
