#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace network
{
/** Runs one function once on its own named thread; destroying the task asks the thread to
    exit and waits for it. Owners give a stop time-out longer than any wait their function makes. */
class ThreadTask
{
public:
    struct Options
    {
        int stopTimeoutMilliseconds = 7000;
        juce::Thread::Priority priority = juce::Thread::Priority::normal;
    };

    ThreadTask (const juce::String& threadName, std::function<void()> function, Options options);
    ~ThreadTask();

    bool isRunning() const { return thread.isThreadRunning(); }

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
    InternalThread thread;

    JUCE_DECLARE_NON_COPYABLE (ThreadTask)
};
} // namespace network
