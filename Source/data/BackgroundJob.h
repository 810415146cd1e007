#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace data
{
/** Which threads a job runs on. A read on a hung mount or a wait for a server that never
    answers holds its thread for as long as it lasts; work that only computes is kept apart
    from those, so that it never queues behind them (the map's tiles behind a stuck read). */
enum class JobLane
{
    reads,   ///< work that reads or writes files: may block for long on a hung mount
    compute, ///< work that only computes on what it was given: never blocks
    network,  ///< work that waits on a server: a silent one holds its thread until its time-out,
              ///< which must hold back neither file reads nor computing
    downloads ///< the files of a download list: hundreds may queue, which must hold back no
              ///< request of the account or the store
};

/** The worker threads every background job runs on, in lanes of their own. They belong to the
    application, not to the job's owner: work whose owner has gone finishes here, once it sees
    its cancel flag, while the owner's destruction has long returned. Deleted when the last
    instance goes or the framework shuts down, within the process's deadline: what still runs
    then is left to end on its own. */
class JobThreads final : public juce::DeletedAtShutdown
{
public:
    JobThreads();
    ~JobThreads() override;

    JobThreads (const JobThreads&) = delete;
    JobThreads& operator= (const JobThreads&) = delete;

    /** Any thread. */
    void run (const juce::String& name, std::function<void()> work, JobLane lane = JobLane::reads);

    /** Enough for a save, a photo request and a few reads to run side by side; further jobs queue. */
    static constexpr int numReadThreads = 4;
    /** The drawing and decoding of a view or two at a time. */
    static constexpr int numComputeThreads = 2;
    /** Enough for the account's requests, a notifications request and the downloads' listing
        to wait side by side. */
    static constexpr int numNetworkThreads = 4;
    /** The files of a download list fetched side by side. */
    static constexpr int numDownloadThreads = 5;
    static constexpr int getNumThreads (JobLane lane) noexcept
    {
        switch (lane)
        {
            case JobLane::reads: return numReadThreads;
            case JobLane::compute: return numComputeThreads;
            case JobLane::network: return numNetworkThreads;
            case JobLane::downloads: return numDownloadThreads;
        }
        return numReadThreads;
    }

    /** Jobs handed over and not yet returned, the abandoned ones included. */
    int getNumRunning() const noexcept { return running->load(); }

    JUCE_DECLARE_SINGLETON (JobThreads, false)

private:
    std::unique_ptr<juce::ThreadPool> readPool, computePool, networkPool, downloadPool;
    /** Shared with the jobs, which may outlive this object when it is left to them. */
    std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>> (0);
};

/** One piece of work a view or model starts away from the message thread. Owned by its owner
    as a member; the work gets only what it was given (copies, shared objects), never the owner.
    The result reaches the owner's callback on the message thread, and only while this job, and
    with it its owner, still lives and the run was neither cancelled nor replaced. Destroying the
    job cancels it and returns at once: the work runs down on JobThreads.

    start, cancel, onProgress and the destructor are message thread only. */
class BackgroundJob : private juce::Timer
{
public:
    /** What the work sees of its job: its cancel flag and its progress (0 to 1). Any thread. */
    class Control
    {
    public:
        bool isCancelled() const noexcept { return cancelled.load(); }
        const std::atomic<bool>& getCancelFlag() const noexcept { return cancelled; }
        void setProgress (double fraction) noexcept { progress.store (juce::jlimit (0.0, 1.0, fraction)); }

    private:
        friend class BackgroundJob;
        std::atomic<bool> cancelled { false };
        std::atomic<double> progress { 0.0 };
    };

    explicit BackgroundJob (juce::String name, JobLane lane = JobLane::reads);
    ~BackgroundJob() override;

    BackgroundJob (const BackgroundJob&) = delete;
    BackgroundJob& operator= (const BackgroundJob&) = delete;

    /** Cancels a run still going (its result is dropped), then runs the work on JobThreads and
        hands its result to onResult on the message thread. Both callables must be copyable;
        the work must not touch the owner. */
    template <typename Result>
    void start (std::function<Result (Control&)> work, std::function<void (Result)> onResult)
    {
        launch ([work = std::move (work), onResult = std::move (onResult)] (Control& control) -> std::function<void()>
                {
                    auto result = std::make_shared<Result> (work (control));
                    return [onResult, result] { onResult (std::move (*result)); };
                });
    }

    /** Raises the running work's cancel flag and drops its result. */
    void cancel();

    /** Lets the owner show how far a run has got: called on the message thread with the
        progress, first one interval after the start and then whenever it has changed, at most
        once an interval. Only while a run goes on: never once it was delivered, cancelled or
        replaced (its successor reports afresh), nor after this job, and with it the owner, has
        gone. No timer runs while no run does. */
    void onProgress (std::function<void (double)> callback);

    /** Often enough for a bar to move smoothly, seldom enough to cost nothing. */
    static constexpr int progressIntervalMs = 100;

    /** True from start until the result was delivered or the run cancelled. */
    bool isRunning() const noexcept { return current != nullptr; }

    /** The running work's last reported progress; 0 when none runs. Any thread reads it safely,
        but only the message thread sees which run it belongs to. */
    double getProgress() const noexcept;

private:
    /** The job holds the only strong reference to its current run; a delivery holds a weak
        one and is dropped once the run has gone. The worker shares only the control. */
    struct Run
    {
        BackgroundJob* job = nullptr;
        std::shared_ptr<Control> control;
    };

    /** The work runs on a pool thread and returns the delivery for the message thread. */
    void launch (std::function<std::function<void()> (Control&)> work);
    void finishRun();
    void timerCallback() override;

    const juce::String name;
    const JobLane lane;
    std::shared_ptr<Run> current;
    /** The current run's control for getProgress, which any thread may call: guarded, as the
        message thread replaces it. */
    mutable juce::SpinLock controlLock;
    std::shared_ptr<Control> currentControl;
    std::function<void (double)> progressCallback;
    double reportedProgress = -1.0;
};

/** Asserts, in builds with assertions, that the caller runs on the message thread, or holds it
    still under a MessageManagerLock: a host that makes an instance on a thread of its own builds
    the models so, and the message thread can then touch nothing of theirs. */
inline void assertMessageThread() noexcept
{
    jassert (juce::MessageManager::existsAndIsLockedByCurrentThread());
}
} // namespace data
