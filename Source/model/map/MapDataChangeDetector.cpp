#include "MapDataChangeDetector.h"

#include "model/analysis/LibraryAnalyzer.h"
#include "model/analysis/LibraryData.h"
#include "model/map/LibraryElement.h"

namespace model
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
    endCheck();

    referenceTime = time;
    folders = folderList;
    fileFormats = formats;
    abortFlag = false;
    resultReady = false;
    startTimer (250);
    startThread();
}

void MapDataChangeDetector::startForMap (const LibraryElement& element)
{
    const auto date = element.analysisDate.getValue().toString();
    const auto time = date.isEmpty() ? juce::int64 (0) : juce::Time::fromISO8601 (date).toMilliseconds();
    // Folders kept beside the map are named relative to it, so that the map travels with them.
    analysis::LibraryData mapFolders;
    mapFolders.setMapFile (getLocalFileOfResource (element.getResourcePath()));
    auto roots = analysis::LibraryAnalyzer::splitRootFolders (element.path.getValue().toString());

    for (auto& root : roots)
        root = mapFolders.resolveRootFolder (root);

    start (time, roots,
           juce::StringArray::fromTokens (element.fileFormats.getValue().toString(), ",", {}));
}

void MapDataChangeDetector::stop()
{
    stopTimer();
    endCheck();
}

void MapDataChangeDetector::endCheck()
{
    // The walk answers a stop at its next entry; a thread killed mid-walk could keep locks.
    abortFlag = true;
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void MapDataChangeDetector::run()
{
    const auto time = referenceTime;
    const auto folderList = folders;
    const auto formats = fileFormats;

    const auto unchanged = LibraryElement::areFoldersUnchangedSince (time, folderList, formats, [this] { return abortFlag.load() || threadShouldExit(); });
    result = unchanged ? ModifiedCheckResult::NotModified : ModifiedCheckResult::Modified;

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

    resultReady = false;
    stopTimer();

    if (onResult)
        onResult (result);
}
} // namespace model
