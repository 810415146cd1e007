#pragma once

#include "model/analysis/LibraryData.h"
#include "model/map/MapWrite.h"
#include "model/ResourcePath.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace model
{
class LibraryElement;
}

namespace analysis
{
class LibraryAnalyzer;

/** Writes a finished analysis into its map file: all records, then a copy of the element's
    model marked with the final progress. Works on a copy of the model taken on the message
    thread, so that the live element is never read from this thread; the data belongs to
    the controller, which leaves it alone until this thread has ended, or hands it over with
    the thread when it goes first. A thread of its own rather than a job of data::JobThreads:
    a write to a hung disk lasts as long as the disk does, and on the shared read lane it would
    hold back every read queued behind it. */
class LibrarySaveThread final : public juce::Thread
{
public:
    LibrarySaveThread (const juce::File& mapFile, LibraryData& data, const juce::ValueTree& elementModel,
                       const model::ResourcePath& reference, double finalProgress);
    /** Joins the thread: the data it writes must outlive it. The message thread deletes only a
        save that has ended; one still running is left to the controller's timer, the joiner of
        deleted maps or the application's keeper, never waited for there. */
    ~LibrarySaveThread() override;

    void run() override;

    void markStarted() noexcept { started = true; }
    bool hasStarted() const noexcept { return started.load(); }
    bool isDone() const noexcept { return done.load(); }

    /** The map is being deleted: nothing more reaches its path. Returns at once. */
    void cancelWrite() { write.withdraw(); }

    /** The first failure, or ok after a complete save. Read once the thread has ended. */
    const juce::Result& getResult() const noexcept { return result; }

private:
    [[nodiscard]] juce::Result saveElementCopy();

    const juce::File mapFile;
    model::MapWrite write;
    LibraryData& data;
    const juce::ValueTree elementModel;
    const model::ResourcePath reference;
    const double finalProgress;
    std::atomic<bool> started { false }, done { false };
    juce::Result result = juce::Result::ok();
};

/** Ends an analysis away from the message thread: waits for a stop or a save still writing the
    data or the map file and for the samples the analyzer has in flight, frees the analyzer,
    then writes the records analysed so far, or no records at all when the analysis is cleared.
    The model is written afterwards, on the message thread. Owns what it works on until it has
    ended. Like the save, a thread of its own rather than a job of data::JobThreads: it waits
    for an analyzer stuck in a read, or a save stuck in a write, for as long as that lasts,
    which on the shared read lane would hold back every read queued behind it. */
class LibraryStopThread final : public juce::Thread
{
public:
    /** previousStop: a stop still writing the same file, which this one follows (its records,
        when this clears the map, must not land after the empty map). */
    LibraryStopThread (const juce::File& mapFile, std::unique_ptr<LibraryAnalyzer> analyzer, std::unique_ptr<LibraryData> data,
                       std::unique_ptr<LibrarySaveThread> pendingSave, bool keepRecords,
                       std::unique_ptr<LibraryStopThread> previousStop = nullptr);
    ~LibraryStopThread() override;

    void run() override;

    /** The map is being deleted: nothing more reaches its path, from this stop or from the save
        it waits for. Returns at once. */
    void cancelWrite();

    bool isDone() const noexcept { return done.load(); }
    bool keepsRecords() const noexcept { return keepRecords; }

    /** Read once the thread has ended. */
    const juce::Result& getResult() const noexcept { return result; }
    std::unique_ptr<LibraryData> takeData() noexcept { return std::move (data); }

private:
    const juce::File mapFile;
    const bool keepRecords;
    model::MapWrite write;
    // The save and the analyzer work on the data: they are declared after it, to go first.
    std::unique_ptr<LibraryData> data;
    std::unique_ptr<LibrarySaveThread> pendingSave;
    std::unique_ptr<LibraryStopThread> previousStop;
    std::mutex pendingSaveLock;
    std::unique_ptr<LibraryAnalyzer> analyzer;
    std::atomic<bool> done { false };
    juce::Result result = juce::Result::ok();
};

/** Lets analyses of deleted maps run down away from the message thread: each analyzer, already
    asked to stop, finishes the samples it has in flight while this thread waits for it, then
    frees it with its data. Nothing of them is stored: a save or stop still writing the deleted
    map's file, its write cancelled, is let end here. The destructor waits for all of them, so
    that no analysis outlives the library that owned it; the library's end hands it to the
    application's keeper instead when that takes longer than the deadline (endOrLeave). One
    thread joins them one after another, rather than a job each on the shared read lane, so
    that deleting many maps of stuck analyses never fills that lane. */
class AbandonedAnalyses final : private juce::Thread
{
public:
    AbandonedAnalyses();
    ~AbandonedAnalyses() override;

    /** Asks the thread to end once it has freed what it holds and waits up to the patience;
        an analysis stuck in a read keeps it longer, and it is then left to end on its own
        (noted in the log), so that the library's end does not wait for it. */
    static void endOrLeave (std::unique_ptr<AbandonedAnalyses> joiner, int patienceMilliseconds);

    /** Takes over an analyzer asked to stop and the data it works on. */
    void add (std::unique_ptr<LibraryAnalyzer> analyzer, std::unique_ptr<LibraryData> data);
    /** Takes over the stop of an analysis whose write has been cancelled. */
    void add (std::unique_ptr<LibraryStopThread> stop);
    /** Takes over a save whose write has been cancelled, with the data it still reads. */
    void add (std::unique_ptr<LibrarySaveThread> save, std::unique_ptr<LibraryData> data);

    /** Analyses handed over whose analyzer has not yet been joined and freed. */
    int getNumPending() const noexcept { return pending.load(); }

private:
    struct Abandoned
    {
        std::unique_ptr<LibraryAnalyzer> analyzer;
        std::unique_ptr<LibrarySaveThread> save;
        std::unique_ptr<LibraryData> data;
        std::unique_ptr<LibraryStopThread> stop;
    };

    void run() override;
    void enqueue (Abandoned abandoned);
    bool takeNext (Abandoned& next);

    std::mutex lock;
    std::vector<Abandoned> queue;
    std::atomic<int> pending { 0 };
};

/** Runs the analysis of one map for its element on the message thread: loads or creates the
    map's data, runs the analyzer thread, mirrors its progress and message into the element
    every 100 ms, handles pause, stop and clear, and saves the finished data on a save thread.
    A stop or clear joins the analyzer and writes the records on a stop thread, then writes the
    model on the message thread; whatever needs the data or the map file comes after it.
    Neither the analyzer nor the save thread is deleted while it runs, and the data they use
    is never replaced or freed before they have ended.

    The message thread waits for a stop or a save at most the deadline of data::StopDeadline.
    One that takes longer (a hung disk, a held lock) is left to end on its own thread, shown as
    "Saving..." meanwhile: the timer applies its outcome once it has ended, and only then runs
    what was asked in the meantime (a start, a resume, a rename); a map is shown as saved only
    once its save has ended whole. Message thread only. */
class LibraryAnalysisController final : public juce::Timer
{
public:
    static constexpr int timerFrequency = 10;
    static constexpr double firstProgress = 0.001, lastRunningProgress = 0.999;
    static constexpr const char* savingMessage = "Saving...";
    /** Why the map's data cannot be had while a stop or save left running still writes it. */
    static constexpr const char* stillSavingMessage = "The map is still being saved; try again once it has been saved.";

    explicit LibraryAnalysisController (model::LibraryElement& owner);
    ~LibraryAnalysisController() override;

    /** Starts once a stop under way has ended: at once, or from the timer when it takes longer
        than the deadline (a later stop or clear drops that start). */
    void beginAnalysis (const juce::String& rootFolders);
    /** Resumes an interrupted analysis from the data stored in the map file; after a stop under
        way, as beginAnalysis. */
    void startAnalysis();
    void startFromElement();
    void setPaused (bool pause);
    /** Ends the analysis, keeping its data and stage; the partial result is stored. The analyzer
        is joined and the records written on a stop thread, so that the message thread does not
        wait for the samples in flight; the model is written when that has ended. */
    void stopAnalysis();
    /** Ends the analysis and empties the map file's records, on a stop thread as a stop does;
        after a stop still under way, which that thread waits for. */
    void clearAnalysis();
    /** Waits within the deadline for a stop or clear under way, and applies its outcome, model
        included. True once none is under way; false when it is left to end on its own (the
        timer applies it then), and anything else that uses the data or the map file must come
        after it: whenWritesEnd. */
    [[nodiscard]] bool waitForStop();
    /** The same for a stop and a finished analysis's save still writing the map file: whatever
        moves or replaces the file comes after them. */
    [[nodiscard]] bool waitForWrites();
    /** Runs the action once no stop or save writes the map file: at once when waitForWrites
        succeeds, otherwise from the timer once they have ended. Dropped with the controller or
        when the map is abandoned. */
    void whenWritesEnd (std::function<void()> action);
    /** Ends the analysis of a map about to be deleted, storing nothing: the analyzer, asked to
        stop, goes with its data to the joiner instead of being waited for, and so do a stop and
        a save under way, which the message thread used to wait for. Their writes are cancelled
        first, so that once this returns they open the map's path no more, and whatever is made
        there next is never theirs to write or delete. */
    void abandonAnalysis (AbandonedAnalyses& joiner);

    /** The data of a complete analysis, once no thread uses it; null otherwise. */
    std::unique_ptr<LibraryData> takeCompletedData();

    void timerCallback() override;
    void AnalysisFinished();

    bool hasAnalyzer() const noexcept { return analyzer != nullptr; }
    bool isAnalyzerRunning() const;
    bool isActive() const noexcept { return active; }
    bool isSaving() const noexcept { return saving; }
    bool isStopping() const noexcept { return stopThread != nullptr; }
    const LibraryAnalyzer* getAnalyzer() const noexcept { return analyzer.get(); }
    const LibraryData* getData() const noexcept { return data.get(); }

    /** Why the last analysis or its save failed; empty when it completed. */
    const juce::String& getLastError() const noexcept { return lastError; }

    /** The analysis pool's threads for analyses started from now on; 0 is one per processor. */
    void setNumPoolThreads (int numThreads) noexcept { poolThreads = numThreads; }

private:
    juce::File getMapFileOfElement() const;
    void createAnalyzer (const juce::String& rootFolders, bool rescan);
    void startRunning();
    /** Lets a save still running after a while finish on its own, with its data. */
    void handOverSave();
    /** Joins a save thread within the deadline and applies its outcome to the element; false,
        the save left running, when it takes longer. */
    bool finishSave();
    bool finishSaveAndWriteModel();
    /** Whether the thread has ended, waiting for it within the deadline unless it was already
        left running once; a thread that takes longer is marked as left running. */
    bool endsWithinDeadline (juce::Thread& thread, bool& leftRunning);
    void applyStop();
    void runWhatWaitedForTheWrites();
    void updateTimer();
    void startStopThread (std::unique_ptr<LibraryAnalyzer> ending, std::unique_ptr<LibraryData> itsData,
                          std::unique_ptr<LibrarySaveThread> itsSave, bool keepRecords,
                          std::unique_ptr<LibraryStopThread> previousStop = nullptr);

    model::LibraryElement& element;
    std::unique_ptr<LibraryData> data;
    std::unique_ptr<LibraryAnalyzer> analyzer;
    std::unique_ptr<LibrarySaveThread> saveThread;
    std::unique_ptr<LibraryStopThread> stopThread;
    juce::File mapFile;
    bool active = false, saving = false;
    bool stopLeftRunning = false, saveLeftRunning = false;
    /** A start asked for while a stop still ran; the stop's end runs it. */
    std::function<void()> pendingStart;
    std::vector<std::function<void()>> afterWrites;
    /** The element's message before a stop showed "Saving...", shown again once it has ended. */
    juce::String messageBeforeStop;
    juce::String lastError;
    juce::String leftOutSummary;
    int poolThreads = 0;
};
} // namespace analysis
