#pragma once

#include "BackgroundJob.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace data
{
/** Named tasks run one after another, oldest first, on JobThreads in the lane given: for work
    whose steps must not overlap (installs into one folder, builds of one database). cancelAll()
    skips everything queued and raises the running task's cancel flag, which a long task polls;
    the queue never interrupts a task. The tasks are the job threads', not the queue's: the
    queue's end cancels them and returns at once, and a task stuck where the flag cannot reach
    it is left to end on its own, so a task touches only what it holds. Made and destroyed on
    any thread (a model built away from the message thread owns one); used on the message thread. */
class TaskQueue final
{
public:
    /** The flag becomes true when the task is cancelled while it runs. */
    using Body = std::function<void (const std::atomic<bool>& cancelled)>;

    explicit TaskQueue (juce::String name = "Task Queue", JobLane lane = JobLane::reads);
    ~TaskQueue();

    TaskQueue (const TaskQueue&) = delete;
    TaskQueue& operator= (const TaskQueue&) = delete;

    void addTask (const juce::String& name, Body body);

    /** Tasks added afterwards run normally. */
    void cancelAll();

private:
    struct Queue;

    const juce::String name;
    const JobLane lane;
    const std::shared_ptr<Queue> queue;
};
} // namespace data
