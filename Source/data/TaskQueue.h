#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <functional>

namespace data
{
/** A background thread that runs named tasks one after another, oldest first.
    cancelAll() skips everything queued and raises the running task's cancel flag,
    which a long task polls; the queue never interrupts a task. */
class TaskQueue final : private juce::Thread
{
public:
    /** The flag becomes true when the task is cancelled while it runs. */
    using Body = std::function<void (const std::atomic<bool>& cancelled)>;

    TaskQueue();
    ~TaskQueue() override;

    TaskQueue (const TaskQueue&) = delete;
    TaskQueue& operator= (const TaskQueue&) = delete;

    /** Message thread. */
    void addTask (const juce::String& name, Body body);

    /** Message thread. Tasks added afterwards run normally. */
    void cancelAll();

private:
    struct Task
    {
        juce::String name;
        Body body;
        bool cancelled = false;
    };

    void run() override;

    /** Moves the oldest task into the current-task fields; false when none is queued. */
    bool takeNextTask();

    std::deque<Task> tasks;
    juce::String currentName;
    Body currentBody;
    std::atomic<bool> currentCancelled { false };
    juce::CriticalSection lock;
};
} // namespace data
