#include "DownloadManager.h"

#include "data/BackgroundJob.h"
#include "data/ThreadShutdown.h"
#include "FileDownload.h"
#include "platform/WholeFileWriter.h"

#include <mutex>

namespace network
{
namespace
{
constexpr int reportIntervalMilliseconds = 500;

bool isXmlErrorDocument (const juce::File& file)
{
    juce::FileInputStream input (file);
    char head[5] = {};
    return input.openedOk() && input.read (head, 5) == 5 && juce::String (head, 5) == "<?xml";
}
} // namespace

DownloadJob::DownloadJob (juce::URL urlToFetch, juce::File targetFile)
    : juce::ThreadPoolJob ("Download_Job"), url (std::move (urlToFetch)), target (std::move (targetFile))
{
}

juce::ThreadPoolJob::JobStatus DownloadJob::runJob()
{
    {
        // One at a time: two jobs making the same folders side by side would each see the
        // other's half-made parent and give up on the rest.
        static std::mutex folderMaking;
        const std::lock_guard<std::mutex> guard (folderMaking);
        target.getParentDirectory().createDirectory();
    }
    const auto side = juce::File (target.getFullPathName() + ".partial");
    const auto response = downloadToFile (url, side, [this] { return shouldExit(); }, {});
    if (! response.isSuccess() || shouldExit() || side.getSize() < 4 || isXmlErrorDocument (side))
        return jobHasFinished;
    platform::commitWholeFile (side, target);
    return jobHasFinished;
}

DownloadManager_FileList::DownloadManager_FileList() = default;

DownloadManager_FileList::~DownloadManager_FileList()
{
    cancelDownload();
    stopTimer();
    releasePool();
}

void DownloadManager_FileList::setProgressCallback (std::function<void (float)> callback)
{
    progressCallback = std::move (callback);
}

void DownloadManager_FileList::startDownload (std::vector<FileEntry>& files)
{
    data::assertMessageThread();
    if (isDownloading())
        return;

    // Only a download cancelled a moment ago can still be winding down here.
    releasePool();
    cancelled = false;
    std::vector<FileEntry> fileList;
    std::swap (fileList, files);
    total = (int) fileList.size();
    pool = std::make_unique<juce::ThreadPool> (numPoolThreads, 0, juce::Thread::Priority::low);
    for (const auto& entry : fileList)
        pool->addJob (new DownloadJob (entry.url, entry.target), true);
    progress = 0.0f;
    lastReportedProgress = 0.0f;
    report (0.0f);
    startTimer (reportIntervalMilliseconds);
}

void DownloadManager_FileList::cancelDownload()
{
    data::assertMessageThread();
    if (! isDownloading())
        return;

    cancelled = true;
    // Queued files are dropped and running ones asked to stop; none is waited for.
    pool->removeAllJobs (true, 0);
    progress = -1.0f;
    lastReportedProgress = -1.0f;
    report (0.0f);
}

void DownloadManager_FileList::releasePool()
{
    // A download stuck in a read is left to end on its own: each job holds all it needs.
    data::stopPoolOrLeaveIt (std::move (pool), data::StopDeadline::instanceMilliseconds);
}

void DownloadManager_FileList::timerCallback()
{
    const auto remaining = pool != nullptr ? pool->getNumJobs() : 0;
    if (remaining == 0)
    {
        stopTimer();
        releasePool();
        if (std::exchange (cancelled, false))
            return;
        progress = 1.0f;
        lastReportedProgress = 1.0f;
        report (1.0f);
        return;
    }
    if (cancelled)
        return;
    progress = total > 0 ? (float) (total - remaining) / (float) total : 1.0f;
    if (progress != lastReportedProgress)
    {
        lastReportedProgress = progress;
        report (lastReportedProgress);
    }
}

void DownloadManager_FileList::report (float value)
{
    if (progressCallback != nullptr)
        progressCallback (value);
}
} // namespace network
