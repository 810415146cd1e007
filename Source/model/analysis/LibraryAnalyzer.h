#pragma once

#include "model/analysis/LibraryData.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <set>

namespace analysis
{
/** The thread that brings one map's analysed data from its stored stage to complete:
    0 collect the sample files, 1 analyse every sample on a pool, 2 lay the map out,
    3 tidy up. Each stage advances the stored stage when it ends, so a stopped analysis
    resumes where it was. The data belongs to the owner, who leaves it alone while the
    thread runs; stopping the thread is the owner's task too.

    A thread of its own, not a job of data::JobThreads: it runs for minutes, pauses on its own
    event, and drives a pool of one thread per core for its samples and its layout, which the
    two threads of the shared compute lane could not give it. Its owner asks it to stop and
    never waits for it on the message thread beyond the stop deadline: a stop thread joins it. */
class LibraryAnalyzer final : public juce::Thread
{
public:
    using ProgressCallback = std::function<void (float, const juce::String&)>;

    LibraryAnalyzer (const juce::String& rootFolders, const juce::String& wildcardPattern,
                     bool onlyDrums, bool useFileNameHints, bool allowAll, LibraryData& data, bool rescan);
    ~LibraryAnalyzer() override;

    void run() override;

    float getProgress() const noexcept { return progress.load(); }
    void setPaused (bool shouldPause) noexcept { paused.store (shouldPause); }
    bool isPaused() const noexcept { return paused.load(); }

    /** The newest message that could be handed over; the reading side never waits. */
    juce::String takeCurrentMessage();
    void setProgressMessage (const juce::String& text);
    void reportStageProgress (float fraction, const juce::String& text);

    /** The last stage's result: empty after success, else what failed or "ASKED_TO_EXIT_THREAD". */
    const juce::String& getResult() const noexcept { return result; }

    juce::String collectSamples (const ProgressCallback&);
    juce::String scanForFileChanges (const juce::String& wildcardPattern);
    juce::String analyseSamples (const ProgressCallback&);
    juce::String layOutSamples (const ProgressCallback&);

    static void addSamplesFromPackFile (const juce::String& rootFolder, const juce::String& packFile,
                                        const juce::String& wildcardPattern, std::set<juce::String>& seenHashes,
                                        int pathId, std::vector<LibrarySample>& records);

    /** A file the analysis leaves out of the map: its path as the file system gives it (not
        necessarily text) and why. */
    struct LeftOutFile
    {
        std::string path;
        juce::String reason;
    };

    /** Every regular, non-hidden file below the folder whose name matches one of the ";"-separated
        wildcards, following links to folders but entering each real folder once; in name order.
        Matching files whose path is no valid UTF-8 are not found but left out, with the reason;
        so are files of a kind a map could take in but the wildcards do not choose. */
    static juce::StringArray findFiles (const juce::String& folder, const juce::String& wildcardPattern,
                                        std::vector<LeftOutFile>* leftOut = nullptr);

    /** The files this run left out so far. Safe to read once the thread has ended. */
    std::vector<LeftOutFile> getLeftOutFiles() const;

    /** How many files were left out and why, in one line ("16 files left out: 16 in a format
        not chosen"); empty when none were. */
    static juce::String describeLeftOut (const std::vector<LeftOutFile>& files);

    /** The files this run read as the audio they hold where their names say another format,
        each with what it holds. Safe to read once the thread has ended. */
    std::vector<LeftOutFile> getFilesReadByContent() const;

    /** Which files were read by their content rather than their name, in one line naming the
        first few ("1 file read by its content: kick.wav, named ".wav" but holds AIFF audio");
        empty when none were. */
    static juce::String describeReadByContent (const std::vector<LeftOutFile>& files);

    static juce::StringArray splitRootFolders (const juce::String& rootFolders);
    static bool isPackFile (const juce::String& path);

    /** The work's own result, or failureMessage and the reason when it throws: a thread or
        pool job must never end silently on an exception. */
    static juce::String callCatchingFailures (const std::function<juce::String()>& work);

    /** Waits while paused; true once the thread was asked to stop. */
    bool waitWhilePaused();

    static constexpr const char* exitMessage = "ASKED_TO_EXIT_THREAD";
    static constexpr const char* missingRootMessage = "Sample root path does not exist.";
    static constexpr const char* missingFolderMessage = "Sample folder not found: ";
    /** A scan that finds nothing fails and leaves the data as it was: an unreadable or emptied
        folder must never turn a map into an empty one. */
    static constexpr const char* noSamplesMessage = "No samples were found in the map's folders; the map is kept as it was.";
    static constexpr const char* failureMessage = "The analysis failed: ";
    static constexpr const char* invalidNameMessage = "file name is not valid UTF-8";
    static constexpr const char* formatNotChosenMessage = "file format not chosen for this map";

    /** Analyzer threads of this process still inside run(): checks that none outlives its owner. */
    static int getNumRunning() noexcept { return numRunning.load(); }

    /** Threads of the analysis pool and of the layout; 0 (the default) is one per core the
        process may run on. */
    void setNumPoolThreads (int numThreads) noexcept { poolThreads = numThreads; }

    /** Seconds each stage took in this run, stages 0 to 3. */
    std::array<double, 4> stageSeconds {};

private:
    juce::String runAll (const ProgressCallback&);
    juce::String runStages (const ProgressCallback&);

    juce::String rootFolders;
    juce::String wildcardPattern;
    bool onlyDrums, useFileNameHints, allowAll;
    LibraryData& data;
    bool rescan;
    int poolThreads = 0;
    static inline std::atomic<int> numRunning { 0 };

    std::atomic<float> progress { 0.0f };
    std::atomic<bool> paused { false };
    std::atomic<int> messageLock { 0 };
    juce::String pendingMessage, currentMessage;
    juce::String result;

    void addLeftOutFiles (std::vector<LeftOutFile>);
    mutable std::mutex leftOutLock;
    std::vector<LeftOutFile> leftOutFiles;
    std::vector<LeftOutFile> filesReadByContent;
};
} // namespace analysis
