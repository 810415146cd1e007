/*
 * Downloads a list of files as separate jobs and reports progress from a timer. The manager and
 * its jobs share only a batch, which holds a cancel flag and a count of files left; the jobs lower
 * the count and the timer reads it, so the callback never runs on a worker thread. Dropping the
 * batch sets the flag and lets go of it, while each job keeps it alive for as long as it needs.
 */
#include "DownloadManager.h"

#include "data/BackgroundJob.h"
#include "FileDownload.h"
#include "platform/WholeFileWriter.h"

#include <mutex>

namespace network
{
namespace
{
constexpr int reportIntervalMilliseconds = 500;

// Catches an error page delivered with a success status. A file shorter than five bytes is never
// taken for one.
bool isXmlErrorDocument (const juce::File& file)
{
    juce::FileInputStream input (file);
    char head[5] = {};
    return input.openedOk() && input.read (head, 5) == 5 && juce::String (head, 5) == "<?xml";
}
} // namespace

void downloadWholeFile (const juce::URL& url, const juce::File& target, const std::function<bool()>& shouldCancel)
{
    {
        // One at a time: two jobs making the same folders side by side would each see the
        // other's half-made parent and give up on the rest.
        static std::mutex folderMaking;
        const std::lock_guard<std::mutex> guard (folderMaking);
        target.getParentDirectory().createDirectory();
    }
    // "a.bin" is fetched as "a.bin.partial" in the same folder and takes the final name only after
    // the checks below.
    const auto side = juce::File (target.getFullPathName() + ".partial");
    const auto response = downloadToFile (url, side, shouldCancel, {});
    if (! response.isSuccess() || shouldCancel() || side.getSize() < 4 || isXmlErrorDocument (side))
        return;
    platform::commitWholeFile (side, target);
}

DownloadManager_FileList::DownloadManager_FileList() = default;

DownloadManager_FileList::~DownloadManager_FileList()
{
    stopTimer();
    dropBatch();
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

    // Empties the caller's list, whereas a call ignored above leaves it as it was.
    std::vector<FileEntry> fileList;
    std::swap (fileList, files);
    total = (int) fileList.size();
    batch = std::make_shared<Batch>();
    // Set before the first job starts, since a quick job would otherwise lower a count that is not
    // there yet.
    batch->remaining = total;
    for (const auto& entry : fileList)
        data::JobThreads::getInstance()->run ("Download_Job", [list = batch, url = entry.url, target = entry.target]
                                              {
                                                  const auto shouldCancel = [&list] { return list->cancelled.load() || juce::Thread::currentThreadShouldExit(); };
                                                  if (! shouldCancel())
                                                      downloadWholeFile (url, target, shouldCancel);
                                                  // Counts down for failed and skipped files too, so
                                                  // the progress tells how many are finished, not how
                                                  // many arrived.
                                                  --list->remaining;
                                              },
                                              data::JobLane::downloads);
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

    // Queued files are skipped and running ones asked to stop; none is waited for.
    stopTimer();
    dropBatch();
    // getProgress() gives -1 from here on, while the callback is told 0. The report comes last,
    // when the manager is idle and the callback can start a new list.
    progress = -1.0f;
    lastReportedProgress = -1.0f;
    report (0.0f);
}

void DownloadManager_FileList::dropBatch()
{
    if (batch != nullptr)
        batch->cancelled = true;
    batch.reset();
}

void DownloadManager_FileList::timerCallback()
{
    const auto remaining = batch != nullptr ? batch->remaining.load() : 0;
    // An empty list also ends here, at the first tick. The batch is released before the report, so
    // the callback can already start the next download.
    if (remaining == 0)
    {
        stopTimer();
        batch.reset();
        progress = 1.0f;
        lastReportedProgress = 1.0f;
        report (1.0f);
        return;
    }
    // With 10 files and 4 remaining this gives 0.6. Ticks without a change report nothing.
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
