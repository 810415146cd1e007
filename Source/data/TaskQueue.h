#pragma once

#include "ThreadShutdown.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace data
{
/** A background thread that runs named tasks one after another, oldest first.
    cancelAll() skips everything queued and raises the running task's cancel flag,
    which a long task polls; the queue never interrupts a task. The thread owns the tasks, so
    a task stuck where the flag cannot reach it is left to end on its own when the queue goes. */
class TaskQueue final
{
public:
    /** The flag becomes true when the task is cancelled while it runs. */
    using Body = std::function<void (const std::atomic<bool>& cancelled)>;

    /** How long the queue's end waits for the running task before leaving it to end on its own. */
    static inline int stopPatienceMilliseconds = StopDeadline::instanceMilliseconds;

    TaskQueue();
    ~TaskQueue();

    TaskQueue (const TaskQueue&) = delete;
    TaskQueue& operator= (const TaskQueue&) = delete;

    /** Message thread. */
    void addTask (const juce::String& name, Body body);

    /** Message thread. Tasks added afterwards run normally. */
    void cancelAll();

private:
    class Worker;

    std::unique_ptr<Worker> worker;
};
} // namespace data
