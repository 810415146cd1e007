#pragma once

#include "model/ExportSequenceModel.h"

#include <juce_events/juce_events.h>

#include <functional>

/** Runs one render on its own thread and reports its end on the message thread, polled every
    250 ms. The completion callback may delete the object. */
class model::ExportSequenceModel::RenderThreadBase : public juce::Thread, private juce::Timer
{
public:
    using Completion = std::function<void (juce::Result, const juce::StringArray&)>;

    explicit RenderThreadBase (const juce::String& threadName);

    /** Waits for the render to end; renders check for the stop request between steps, so
        the wait is short and nothing they use is destroyed under them. */
    ~RenderThreadBase() override;

    /** Ignored while a render runs or waits to be reported. Message thread only. */
    void start (Completion onComplete);

    void run() override;

    static constexpr const char* cancelledMessage = "The render was cancelled.";

protected:
    /** Renders, adding every file it writes; on failure the base deletes those files again. */
    virtual juce::Result render (juce::StringArray& filesWritten) = 0;

private:
    void timerCallback() override;

    juce::Result result = juce::Result::fail ("Incomplete");
    juce::StringArray writtenFiles;
    Completion completion;
};
