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

/** Downloads a list of files, five at a time, reporting the fraction done on the message thread.
    The files are fetched by a pool of its own; no thread coordinates them, so nothing here is
    ever waited for: a cancelled or destroyed download whose connection stalls is left to end
    on its own, each job holding all it needs. */
class DownloadManager_FileList : private juce::Timer
{
public:
    struct FileEntry
    {
        juce::URL url;
        juce::File target;
    };

    static constexpr int numPoolThreads = 5;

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
    bool isDownloading() const { return pool != nullptr && ! cancelled; }

private:
    void timerCallback() override;
    void report (float value);
    /** Ends the pool within the stop deadline, or leaves it to end on its own: none of its threads is killed. */
    void releasePool();

    std::atomic<float> progress { -1.0f };
    /** Set by a cancel until its workers have ended; message thread only. */
    bool cancelled = false;
    float lastReportedProgress = -1.0f;
    int total = 0;
    std::function<void (float)> progressCallback;
    std::unique_ptr<juce::ThreadPool> pool;
};
} // namespace network
