#pragma once

#include "data/BackgroundJob.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace network
{
/** Fetches one file into "<target>.partial" and renames it to the target only when it arrived
    whole with a success status; otherwise the target is never touched. Any thread. */
void downloadWholeFile (const juce::URL& url, const juce::File& target, const std::function<bool()>& shouldCancel);

/** Downloads a list of files, five at a time on the job threads' downloads lane, reporting the
    fraction done on the message thread. Nothing here is ever waited for: a cancelled or
    destroyed download whose connection stalls is left to end on its own, each file's job
    holding all it needs. */
class DownloadManager_FileList : private juce::Timer
{
public:
    struct FileEntry
    {
        juce::URL url;
        juce::File target;
    };

    static constexpr int numPoolThreads = data::JobThreads::numDownloadThreads;

    DownloadManager_FileList();
    ~DownloadManager_FileList() override;

    void setProgressCallback (std::function<void (float)> callback);
    /** Message thread. Ignored while a download runs. */
    void startDownload (std::vector<FileEntry>& files);
    /** Message thread. Asks the workers to stop and reports progress 0 at once; a stalled
        connection never holds the message thread. */
    void cancelDownload();

    /** Any thread. */
    float getProgress() const noexcept { return progress.load(); }
    /** Message thread. */
    bool isDownloading() const { return batch != nullptr; }

private:
    /** One list's state, shared with its files' jobs, which may outlive this manager. */
    struct Batch
    {
        std::atomic<bool> cancelled { false };
        std::atomic<int> remaining { 0 };
    };

    void timerCallback() override;
    void report (float value);
    /** Cancels the list's files still queued or running; none is waited for. */
    void dropBatch();

    std::atomic<float> progress { -1.0f };
    float lastReportedProgress = -1.0f;
    int total = 0;
    std::function<void (float)> progressCallback;
    std::shared_ptr<Batch> batch;
};
} // namespace network
