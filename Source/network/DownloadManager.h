#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace network
{
/** Fetches one file into "<target>.partial" and renames it to the target only when it arrived
    whole with a success status; otherwise the target is never touched. */
class DownloadJob : public juce::ThreadPoolJob
{
public:
    DownloadJob (juce::URL url, juce::File target);
    JobStatus runJob() override;

private:
    const juce::URL url;
    const juce::File target;
};

/** Downloads a list of files, five at a time, reporting the fraction done on the message thread. */
class DownloadManager_FileList : private juce::Thread, private juce::Timer
{
public:
    struct FileEntry
    {
        juce::URL url;
        juce::File target;
    };

    static constexpr int numPoolThreads = 5;
    static constexpr int jobStopTimeoutMilliseconds = 10000;
    /** Longer than the pool's own wait for its jobs. */
    static constexpr int stopTimeoutMilliseconds = 11000;

    DownloadManager_FileList();
    ~DownloadManager_FileList() override;

    void setProgressCallback (std::function<void (float)> callback);
    /** Message thread. Ignored while a download runs. */
    void startDownload (std::vector<FileEntry>& files);
    /** Message thread. Asks the workers to stop and reports progress 0 at once; they are
        joined later (by the next start, the timer or the destructor), so a stalled
        connection never holds the message thread. */
    void cancelDownload();

    float getProgress() const noexcept { return cancelled ? -1.0f : progress.load(); }
    bool isDownloading() const { return isThreadRunning() && ! cancelled; }

private:
    void run() override;
    void timerCallback() override;
    void report (float value);
    /** Joins the pool's threads before it goes, so that none is killed under its jobs. */
    void releasePool();

    std::atomic<float> progress { -1.0f };
    /** Set by a cancel until its workers have ended; message thread only. */
    bool cancelled = false;
    float lastReportedProgress = -1.0f;
    std::function<void (float)> progressCallback;
    std::unique_ptr<juce::ThreadPool> pool;
    std::vector<FileEntry> fileList;
};
} // namespace network
