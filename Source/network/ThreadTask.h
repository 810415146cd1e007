#pragma once

#include "data/ThreadShutdown.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace network
{
/** Runs one function once on its own named thread; destroying the task asks the thread to
    exit and waits for it up to the stop time-out, then leaves it to end on its own. The thread
    owns the function, so what the function captures must be copies or shared: its owner may be
    gone before it returns. Owners give a stop time-out longer than any wait their function makes. */
class ThreadTask
{
public:
    struct Options
    {
        int stopTimeoutMilliseconds = data::StopDeadline::instanceMilliseconds;
        juce::Thread::Priority priority = juce::Thread::Priority::normal;
    };

    ThreadTask (const juce::String& threadName, std::function<void()> function, Options options);
    ~ThreadTask();

    bool isRunning() const { return thread != nullptr && thread->isThreadRunning(); }

private:
    class InternalThread : public juce::Thread
    {
    public:
        InternalThread (const juce::String& name, std::function<void()> functionToRun)
            : juce::Thread (name), function (std::move (functionToRun))
        {
        }

        void run() override
        {
            if (function != nullptr)
                function();
        }

        const std::function<void()> function;
    };

    const Options options;
    std::unique_ptr<InternalThread> thread;

    JUCE_DECLARE_NON_COPYABLE (ThreadTask)
};
} // namespace network
