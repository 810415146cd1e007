#pragma once

#include "data/ThreadShutdown.h"
#include "support/FileFaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace quarn_test
{
/** Work stuck where no exit request reaches it (a read that never returns), until the test
    lets it go. Shared, so that work its owner left running can still use it. */
struct StuckWork
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started { false }, returned { false };

    /** Blocks the calling thread until letGo(). */
    void wait()
    {
        started = true;
        released.wait();
        returned = true;
    }

    void letGo() { release.set_value(); }

    bool waitUntilStarted() const
    {
        for (int i = 0; i < 10000 && ! started.load(); ++i)
            juce::Thread::sleep (1);
        return started.load();
    }
};

/** True once the condition holds; false after a minute. */
inline bool holdsWithinAMinute (const std::function<bool()>& condition)
{
    for (int i = 0; i < 60000 && ! condition(); ++i)
        juce::Thread::sleep (1);
    return condition();
}

/** Runs the call on this thread (the message thread, where owners go) under a watchdog: a
    call that has not returned within ten seconds ends the program with a failure, so that
    a hang fails the suite instead of holding it. */
inline void finishesInTime (const char* what, const std::function<void()>& call)
{
    std::promise<void> done;
    auto finished = done.get_future();
    std::thread watchdog ([&finished, what]
    {
        if (finished.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            ADD_FAILURE() << what << " did not return";
            std::abort();
        }
    });
    call();
    done.set_value();
    watchdog.join();
}

/** Starts work that gets stuck, destroys its owner (which must return in time, else the
    program ends with a failure rather than hang the suite), then lets the work go and expects
    whatever was left running to be deleted once it has ended. start returns the owner's
    destruction; both run on the test's thread. */
inline void expectOwnerLeavesStuckWork (const char* what, const std::function<std::function<void()> (std::shared_ptr<StuckWork>)>& start)
{
    SCOPED_TRACE (what);
    const auto keptBefore = data::AbandonedThreads::getNumKept();
    auto work = std::make_shared<StuckWork>();

    auto destroyOwner = start (work);
    ASSERT_TRUE (work->waitUntilStarted());

    finishesInTime (what, destroyOwner);
    EXPECT_FALSE (work->returned.load()) << "the work was stopped, not left";

    work->letGo();
    EXPECT_TRUE (holdsWithinAMinute ([&] { return work->returned.load() && data::AbandonedThreads::getNumKept() <= keptBefore; }));
}
} // namespace quarn_test
