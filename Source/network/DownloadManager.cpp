#include "DownloadManager.h"

#include "data/ThreadShutdown.h"
#include "FileDownload.h"
#include "platform/WholeFileWriter.h"

namespace network
{
namespace
{
constexpr int pollMilliseconds = 20;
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
    const auto side = juce::File (target.getFullPathName() + ".partial");
    const auto response = downloadToFile (url, side, [this] { return shouldExit(); }, {});
    if (! response.isSuccess() || shouldExit() || side.getSize() < 4 || isXmlErrorDocument (side))
        return jobHasFinished;
    platform::commitWholeFile (side, target);
    return jobHasFinished;
}

DownloadManager_FileList::DownloadManager_FileList()
    : juce::Thread ("Download manager")
{
}

DownloadManager_FileList::~DownloadManager_FileList()
{
    cancelDownload();
    stopTimer();
    data::stopThreadAndJoin (*this, stopTimeoutMilliseconds);
    releasePool();
}

void DownloadManager_FileList::setProgressCallback (std::function<void (float)> callback)
{
    progressCallback = std::move (callback);
}

void DownloadManager_FileList::startDownload (std::vector<FileEntry>& files)
{
    if (isDownloading())
        return;

    // Only a download cancelled a moment ago can still be winding down here.
    data::stopThreadAndJoin (*this, stopTimeoutMilliseconds);
    cancelled = false;
    std::swap (fileList, files);
    releasePool();
    pool = std::make_unique<juce::ThreadPool> (numPoolThreads, 0, juce::Thread::Priority::low);
    progress = 0.0f;
    lastReportedProgress = 0.0f;
    report (0.0f);
    startTimer (reportIntervalMilliseconds);
    startThread();
}

void DownloadManager_FileList::cancelDownload()
{
    if (! isDownloading())
        return;

    cancelled = true;
    signalThreadShouldExit();
    notify();
    progress = -1.0f;
    lastReportedProgress = -1.0f;
    report (0.0f);
}

void DownloadManager_FileList::releasePool()
{
    // A download stuck in a read is left to end on its own: each job holds all it needs.
    data::stopPoolOrLeaveIt (std::move (pool), jobStopTimeoutMilliseconds);
}

void DownloadManager_FileList::run()
{
    const auto total = (int) fileList.size();
    size_t next = 0;
    while (next < fileList.size() || pool->getNumJobs() > 0)
    {
        if (threadShouldExit())
        {
            pool->removeAllJobs (true, jobStopTimeoutMilliseconds);
            return;
        }
        while (pool->getNumJobs() < 2 * numPoolThreads && next < fileList.size())
        {
            const auto& entry = fileList[next++];
            entry.target.getParentDirectory().createDirectory();
            pool->addJob (new DownloadJob (entry.url, entry.target), true);
        }
        const auto remaining = (int) (fileList.size() - next) + pool->getNumJobs();
        if (! threadShouldExit())
            progress = total > 0 ? (float) (total - remaining) / (float) total : 1.0f;
        wait (pollMilliseconds);
    }
    fileList.clear();
    progress = 1.0f;
}

void DownloadManager_FileList::timerCallback()
{
    if (! isThreadRunning())
    {
        stopTimer();
        releasePool();
        if (std::exchange (cancelled, false))
            return;
        lastReportedProgress = progress;
        report (lastReportedProgress);
        return;
    }
    if (cancelled)
        return;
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
