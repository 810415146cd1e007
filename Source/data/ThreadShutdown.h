#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace data
{
/** Asks the thread to exit, wakes its waits and joins it: within the patience given when its
    work sees the request in time, otherwise (noted in the log) for as long as that work still
    takes. Never kills it, as juce::Thread::stopThread does when its time-out passes: a thread
    killed by force keeps its locks and leaves its objects half-used, and the owner that goes
    on to free them corrupts the heap under it. True when the thread ended within the patience. */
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
