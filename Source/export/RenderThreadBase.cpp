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

    if (rendered.wasOk() && threadShouldExit())
        rendered = juce::Result::fail (cancelledMessage);

    if (rendered.failed())
    {
        for (const auto& path : writtenFiles)
            juce::File (path).deleteFile();

        writtenFiles.clear();
    }

    result = rendered;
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
