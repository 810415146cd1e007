#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace data
{
/** The one bound on how long anything of ours waits for work to stop. An instance's teardown
    returns to its host within instanceMilliseconds whatever is stuck, and the teardown of the
    process's last instance within processMilliseconds; work still running then is left to end
    on its own, neither killed nor waited for any longer. Every stop takes its patience from here:
    one stop waits at most the instance's deadline, and the stops of one teardown share it. */
class StopDeadline final
{
public:
    static constexpr int instanceMilliseconds = 2000;
    static constexpr int processMilliseconds = 5000;

    /** The calling thread's stops share one deadline while this lives: each waits only for what
        is left of it (of the innermost, when nested). */
    class Scope final
    {
    public:
        explicit Scope (int milliseconds);
        ~Scope();

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

        /** Milliseconds left until the deadline, 0 once it has passed. */
        int remaining() const noexcept;

    private:
        const juce::uint32 end;
        Scope* const outer;
    };

    /** What a stop asking for the given patience (-1: as long as allowed) may wait on the
        calling thread: within a teardown what is left of its deadline, outside one no more
        than an instance's deadline. */
    static int limit (int requestedMilliseconds) noexcept;

    /** True while the calling thread runs a teardown. */
    static bool isTearingDown() noexcept;
};

/** Asks the thread to exit, wakes its waits and joins it: within the patience given when its
    work sees the request in time, otherwise (noted in the log) for as long as that work still
    takes. Never kills it, as juce::Thread::stopThread does when its time-out passes: a thread
    killed by force keeps its locks and leaves its objects half-used, and the owner that goes
    on to free them corrupts the heap under it. True when the thread ended within the patience.
    Without a bound, so only for a thread known to be ending (its work returned) or run off the
    message thread outside any teardown: one that may be stuck goes to stopThreadOrLeaveIt. */
bool stopThreadAndJoin (juce::Thread& thread, int patienceMilliseconds);

/** Ends a pool's threads before the pool goes, without killing any: removes its jobs (asking
    running ones to stop, and waiting for them as stopThreadAndJoin waits), then lets every
    thread leave by itself and joins it. juce::ThreadPool's destructor kills each thread that
    has not ended half a second after it asked, which a loaded machine easily exceeds. */
void stopPoolThreads (juce::ThreadPool& pool, int patienceMilliseconds);

/** Keeps what a stop left running (a thread stuck in a read, a pool with such a job) until it
    has ended, then deletes it, on a thread of its own. It belongs to the application and is
    never destroyed, so neither an owner's destruction nor the quit waits for a stuck thread;
    whatever still runs when the process ends is ended with it. */
class AbandonedThreads final
{
public:
    /** Any thread. Takes the object; hasEnded is asked on the keeper's thread until it says
        true, and the object deleted there then. */
    static void keep (std::shared_ptr<void> object, std::function<bool()> hasEnded);

    /** Objects kept and not yet deleted. */
    static int getNumKept();

    /** The process's end: waits within the patience for what is kept to end (deleting it),
        then ends the keeper's thread, so that none of ours runs once the last instance has
        gone but what is itself still stuck; that is forgotten, never deleted under its thread.
        A later keep starts the keeper afresh. True when nothing was left. Any thread. */
    static bool endKeeper (int patienceMilliseconds);

    /** True while the keeper's thread runs: only while something is kept. */
    static bool isKeeperRunning();
};

/** Asks the thread to exit, wakes its waits and waits for it within the patience. A thread
    that has not ended by then is handed to AbandonedThreads (noted in the log) and the caller
    goes on at once: its run must touch only what the thread object owns or shares. True when
    the thread ended in time. */
bool stopThreadOrLeaveIt (std::unique_ptr<juce::Thread> thread, int patienceMilliseconds);

/** The same for a pool: its jobs are removed (running ones asked to stop) and its threads
    ended within the patience; otherwise the pool, with whatever its jobs need (kept alive by
    alsoKeep), goes to AbandonedThreads until its jobs have returned. */
bool stopPoolOrLeaveIt (std::unique_ptr<juce::ThreadPool> pool, int patienceMilliseconds, std::shared_ptr<void> alsoKeep = {});
} // namespace data
