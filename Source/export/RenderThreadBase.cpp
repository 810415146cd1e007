/*
 * Carries a render from start() on the message thread through run() on its own thread and back. A
 * timer notices that the thread has ended and only then passes result and writtenFiles to the
 * completion. release() cuts this short: it drops the completion and, when the render outlasts the
 * wait, leaves the deletion to the end of run().
 */
#include "RenderThreadBase.h"

model::ExportSequenceModel::RenderThreadBase::RenderThreadBase (const juce::String& threadName)
    : juce::Thread (threadName)
{
}

model::ExportSequenceModel::RenderThreadBase::~RenderThreadBase()
{
    stopTimer();
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void model::ExportSequenceModel::RenderThreadBase::start (Completion onComplete)
{
    if (isTimerRunning() || isThreadRunning())
        return;

    completion = std::move (onComplete);
    startThread();
    startTimer (250);
}

void model::ExportSequenceModel::RenderThreadBase::run()
{
    auto rendered = render (writtenFiles);

    // A render that returned ok after a stop was requested still counts as cancelled, so its files
    // are deleted below.
    if (rendered.wasOk() && threadShouldExit())
        rendered = juce::Result::fail (cancelledMessage);

    if (rendered.failed())
    {
        for (const auto& path : writtenFiles)
            juce::File (path).deleteFile();

        writtenFiles.clear();
    }

    result = rendered;

    // Under this lock either release() sees runEnded and deletes the object itself, or this thread
    // sees orphaned and posts the deletion, whose destructor waits for this thread to finish.
    const std::lock_guard lock (endLock);
    runEnded = true;
    if (orphaned)
        juce::MessageManager::callAsync ([this] { delete this; });
}

void model::ExportSequenceModel::RenderThreadBase::release (std::unique_ptr<RenderThreadBase> render)
{
    if (render == nullptr)
        return;

    render->stopTimer();
    render->completion = nullptr;
    render->signalThreadShouldExit();
    render->waitForThreadToExit (data::StopDeadline::limit (stopTimeoutMilliseconds));

    {
        const std::lock_guard lock (render->endLock);
        if (render->isThreadRunning() && ! render->runEnded)
        {
            // A render stuck in one long step: it goes when that step ends.
            render->orphaned = true;
            render.release();
            return;
        }
    }

    render.reset();
}

void model::ExportSequenceModel::RenderThreadBase::timerCallback()
{
    if (isThreadRunning())
        return;

    stopTimer();

    // Copies, because the callback may delete this object.
    if (auto onComplete = std::move (completion))
        onComplete (result, juce::StringArray (writtenFiles));
}
