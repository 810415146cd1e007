/*
 * Checks on a background thread whether sample folders have changed since a given time and reports
 * the answer through a callback. The caller's values are stored before the worker starts; the
 * worker leaves a result and raises a ready flag, which a timer polls every 250 ms before it calls
 * back. An abort flag ends a check without a report.
 */
#include "MapDataChangeDetector.h"

#include "analysis/LibraryAnalyzer.h"
#include "data/ThreadShutdown.h"
#include "model/map/LibraryElement.h"

namespace view
{
MapDataChangeDetector::MapDataChangeDetector (std::function<void (ModifiedCheckResult)> resultCallback)
    : juce::Thread ("AudioFileChangeDetection"),
      onResult (std::move (resultCallback))
{
}

MapDataChangeDetector::~MapDataChangeDetector()
{
    stop();
}

void MapDataChangeDetector::start (juce::int64 time, const juce::StringArray& folderList, const juce::StringArray& formats)
{
    // A running check has to end first, because the fields its run copies are about to be
    // overwritten.
    if (isThreadRunning())
    {
        abortFlag = true;
        data::stopThreadAndJoin (*this, 200);
    }

    referenceTime = time;
    folders = folderList;
    fileFormats = formats;
    abortFlag = false;
    resultReady = false;
    startTimer (250);
    startThread();
}

void MapDataChangeDetector::startForMap (const model::LibraryElement& element)
{
    // A map without an analysis date is compared against 0, the start of 1970.
    const auto date = element.analysisDate.getValue().toString();
    const auto time = date.isEmpty() ? juce::int64 (0) : juce::Time::fromISO8601 (date).toMilliseconds();
    start (time, analysis::LibraryAnalyzer::splitRootFolders (element.path.getValue().toString()),
           juce::StringArray::fromTokens (element.fileFormats.getValue().toString(), ",", {}));
}

void MapDataChangeDetector::stop()
{
    abortFlag = true;
    stopTimer();
    data::stopThreadAndJoin (*this, 1000);
}

void MapDataChangeDetector::run()
{
    const auto time = referenceTime;
    const auto folderList = folders;
    const auto formats = fileFormats;

    const auto unchanged = model::LibraryElement::areFoldersUnchangedSince (time, folderList, formats, [this] { return abortFlag.load(); });
    result = unchanged ? ModifiedCheckResult::NotModified : ModifiedCheckResult::Modified;

    // An aborted scan has no meaningful answer, so it is not announced.
    if (! abortFlag)
        resultReady = true;
}

void MapDataChangeDetector::timerCallback()
{
    if (abortFlag)
    {
        stopTimer();
        return;
    }

    if (! resultReady)
        return;

    // Flag and timer are settled before the callback, so that a callback which calls start again
    // keeps its new timer.
    resultReady = false;
    stopTimer();

    if (onResult)
        onResult (result);
}
} // namespace view
