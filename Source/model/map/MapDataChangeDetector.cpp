#include "MapDataChangeDetector.h"

#include "data/ThreadShutdown.h"
#include "model/analysis/LibraryAnalyzer.h"
#include "model/analysis/LibraryData.h"
#include "model/map/LibraryElement.h"

namespace model
{
/** One walk, with copies of all it reads: it may be left to end on its own. */
class MapDataChangeDetector::Check final : public juce::Thread
{
public:
    Check (juce::int64 time, juce::StringArray folderList, juce::StringArray formats)
        : juce::Thread ("AudioFileChangeDetection"), referenceTime (time), folders (std::move (folderList)), fileFormats (std::move (formats))
    {
    }

    void run() override
    {
        const auto unchanged = LibraryElement::areFoldersUnchangedSince (referenceTime, folders, fileFormats, [this] { return threadShouldExit(); });
        result = unchanged ? ModifiedCheckResult::NotModified : ModifiedCheckResult::Modified;

        if (! threadShouldExit())
            resultReady = true;
    }

    std::atomic<bool> resultReady { false };
    std::atomic<ModifiedCheckResult> result { ModifiedCheckResult::NotModified };

private:
    const juce::int64 referenceTime;
    const juce::StringArray folders;
    const juce::StringArray fileFormats;
};

MapDataChangeDetector::MapDataChangeDetector (std::function<void (ModifiedCheckResult)> resultCallback)
    : onResult (std::move (resultCallback))
{
}

MapDataChangeDetector::~MapDataChangeDetector()
{
    stop();
}

void MapDataChangeDetector::start (juce::int64 time, const juce::StringArray& folderList, const juce::StringArray& formats)
{
    endCheck();

    check = std::make_unique<Check> (time, folderList, formats);
    startTimer (250);
    check->startThread();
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
    if (check != nullptr)
        data::stopThreadOrLeaveIt (std::move (check), stopPatienceMilliseconds);
}

void MapDataChangeDetector::timerCallback()
{
    if (check == nullptr)
    {
        stopTimer();
        return;
    }

    if (! check->resultReady)
        return;

    const auto result = check->result.load();
    stopTimer();
    endCheck();

    if (onResult)
        onResult (result);
}
} // namespace model
