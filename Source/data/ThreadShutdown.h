#pragma once

#include <juce_core/juce_core.h>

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
} // namespace data
