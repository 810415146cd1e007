#pragma once

#include "data/ThreadShutdown.h"
#include "export/ExportSequenceModel.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <mutex>

/** Runs one render on its own thread and reports its end on the message thread, polled every
    250 ms. The completion callback may delete the object. A thread of its own, not a job
    thread: a render runs for minutes at full speed, and the job threads' lanes would be held
    for as long. */
class model::ExportSequenceModel::RenderThreadBase : public juce::Thread, private juce::Timer
{
public:
    using Completion = std::function<void (juce::Result, const juce::StringArray&)>;

    explicit RenderThreadBase (const juce::String& threadName);

    /** Waits for the render to end, so that nothing it uses is destroyed under it. Owners
        give a render that may still run to release() instead. */
    ~RenderThreadBase() override;

    /** How long release() waits for a render to stop. */
    static constexpr int stopTimeoutMilliseconds = data::StopDeadline::instanceMilliseconds;

    /** Asks the render to stop and waits up to stopTimeoutMilliseconds; a render that ended
        is deleted at once. One that still runs reports nothing, keeps everything it uses and
        is deleted on the message thread when it ends. Message thread only. */
    static void release (std::unique_ptr<RenderThreadBase> render);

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

    // Decides, between release() and the end of run(), which of them deletes an orphan.
    std::mutex endLock;
    bool runEnded = false;
    bool orphaned = false;
};
