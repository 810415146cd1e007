/*
 * Checks that background work runs off the message thread, that its progress and result arrive on
 * the message thread, and that a cancelled, replaced or destroyed job delivers nothing. The work
 * is held in place by waitable events, shared through shared_ptr because it can outlast the object
 * that started it. Waiting for a delivery has to pump messages, while waiting for the worker alone
 * may block on an event. The lane tests occupy the threads of one lane, expect work in the others
 * to finish, and then wait for the shared threads to fall idle, so that nothing carries over into
 * the next test.
 */
#include <gtest/gtest.h>

#include "support/TestHelpers.h"
#include "data/BackgroundJob.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace background_job_test
{
// A wait that succeeds returns early, so the full ten seconds pass only when a test is failing.
constexpr int generousWaitMs = 10000;

/** Work that holds until the test lets it go, and tells the test what it saw. */
struct Gate
{
    // These events reset themselves: a signal sent before the wait is kept, and one signal ends
    // one wait. Neither side can therefore miss the other.
    juce::WaitableEvent started, release, finished;
    std::atomic<bool> sawCancel { false };
    std::atomic<bool> ranOnMessageThread { false };
    /** Work like a write that cannot stop halfway: it sees its flag only once released. */
    bool ignoresCancel = false;
};

std::function<int (data::BackgroundJob::Control&)> heldWork (std::shared_ptr<Gate> gate, int result)
{
    // The gate is captured by value, so it stays alive for work that is still running after its
    // owner has gone.
    return [gate, result] (data::BackgroundJob::Control& control)
    {
        // Written before started is signalled, as is the progress, so a test that has waited for
        // started can read both.
        gate->ranOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        control.setProgress (0.5);
        gate->started.signal();
        // Two ways out: a cancel, unless the gate ignores it, or the release. Waiting one
        // millisecond at a time lets a cancel be noticed soon without spinning.
        while (! (control.isCancelled() && ! gate->ignoresCancel) && ! gate->release.wait (1))
        {
        }
        // Recorded before finished is signalled, so a test may read it once that wait succeeds.
        // With ignoresCancel it shows the flag as it stood after the release.
        gate->sawCancel = control.isCancelled();
        gate->finished.signal();
        return result;
    };
}

/** An owner as views hold one: the job is a member, the callback names the owner. */
struct Owner
{
    std::optional<int> received;
    bool deliveredOnMessageThread = false;
    // Declared last and so destroyed first, while the members that the callback writes to still
    // exist.
    data::BackgroundJob job { "Test job" };

    void start (std::shared_ptr<Gate> gate, int result)
    {
        // The callback holds a bare pointer to the owner, which is sound only as long as a
        // destroyed job drops its delivery.
        job.start<int> (heldWork (std::move (gate), result),
                        [this] (int value)
                        {
                            received = value;
                            deliveredOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                        });
    }
};
} // namespace background_job_test

TEST (BackgroundJob, DeliversItsResultOnTheMessageThreadWithProgressMeanwhile)
{
    background_job_test::Owner owner;
    auto gate = std::make_shared<background_job_test::Gate>();
    owner.start (gate, 42);
    // The job counts as running as soon as start returns, whether or not a thread has picked up
    // the work.
    EXPECT_TRUE (owner.job.isRunning());
    ASSERT_TRUE (gate->started.wait (background_job_test::generousWaitMs));
    EXPECT_FALSE (gate->ranOnMessageThread);
    EXPECT_DOUBLE_EQ (owner.job.getProgress(), 0.5);

    gate->release.signal();
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return owner.received.has_value(); }, background_job_test::generousWaitMs));
    EXPECT_EQ (*owner.received, 42);
    EXPECT_TRUE (owner.deliveredOnMessageThread);
    EXPECT_FALSE (owner.job.isRunning());
    EXPECT_FALSE (gate->sawCancel);
}

TEST (BackgroundJob, DestroyingTheOwnerCancelsWithoutWaitingAndDropsTheResult)
{
    auto owner = std::make_unique<background_job_test::Owner>();
    auto gate = std::make_shared<background_job_test::Gate>();
    // Set before start, because the worker reads this plain bool without any lock.
    gate->ignoresCancel = true;
    owner->start (gate, 1);
    ASSERT_TRUE (gate->started.wait (background_job_test::generousWaitMs));

    // Were the destructor to wait for the work, it would never return: the work is held.
    owner.reset();
    // A wait of zero only polls: false means the work is still held although the owner's
    // destructor has returned.
    EXPECT_FALSE (gate->finished.wait (0));
    gate->release.signal();

    ASSERT_TRUE (gate->finished.wait (background_job_test::generousWaitMs)) << "the work runs down on the application's threads";
    EXPECT_TRUE (gate->sawCancel);
    // A delivery that slipped through would write into the freed owner; ASan would see it.
    quarn_test::pumpMessages (50);
}

TEST (BackgroundJob, ACancelledOrReplacedRunDeliversNothing)
{
    struct Case
    {
        const char* name;
        bool replace;
    };

    for (const auto& c : { Case { "cancelled", false }, Case { "replaced", true } })
    {
        SCOPED_TRACE (c.name);
        background_job_test::Owner owner;
        auto first = std::make_shared<background_job_test::Gate>();
        owner.start (first, 1);
        ASSERT_TRUE (first->started.wait (background_job_test::generousWaitMs));

        auto second = std::make_shared<background_job_test::Gate>();
        if (c.replace)
            owner.start (second, 2);
        else
            owner.job.cancel();

        // Cancelling ends the running state at once, even if the work has yet to notice. After a
        // replacement the state belongs to the second run.
        EXPECT_EQ (owner.job.isRunning(), c.replace);
        // The first gate is never released, so finishing at all shows that the cancel reached the
        // work.
        ASSERT_TRUE (first->finished.wait (background_job_test::generousWaitMs));
        EXPECT_TRUE (first->sawCancel);
        // Needed only by the replacing run; in the cancelled case nothing waits on this gate.
        second->release.signal();

        if (c.replace)
        {
            ASSERT_TRUE (quarn_test::pumpUntil ([&] { return owner.received.has_value(); }, background_job_test::generousWaitMs));
            // Pumping stops at the first value to arrive, so a stale 1 from the replaced run would
            // show up here.
            EXPECT_EQ (*owner.received, 2);
        }
        else
        {
            // There is no event for something that must not happen, so a stray delivery is given
            // 50 ms to turn up.
            quarn_test::pumpMessages (50);
            EXPECT_FALSE (owner.received.has_value());
        }
    }
}

namespace background_job_test
{
/** Work that reports a progress, then waits until the test lets it go on, cancelled or not,
    as work that cannot stop at once does. */
struct Steps
{
    juce::WaitableEvent next, finished;
};

std::function<int (data::BackgroundJob::Control&)> steppedWork (std::shared_ptr<Steps> steps, std::vector<double> fractions)
{
    return [steps, fractions] (data::BackgroundJob::Control& control)
    {
        for (const auto fraction : fractions)
        {
            control.setProgress (fraction);
            // Takes one signal per fraction and never looks at the cancel flag, so two fractions
            // need two signals before finished is set.
            steps->next.wait (generousWaitMs);
        }
        steps->finished.signal();
        return 0;
    };
}

/** What the owner's progress callback saw; outlives the owner, so that calls after it has
    gone are counted rather than written into freed memory. */
struct Shown
{
    // Unlocked, which relies on the callbacks running on the message thread, where the test reads
    // it as well.
    std::vector<double> values;
    bool allOnMessageThread = true;
};

struct ProgressOwner
{
    explicit ProgressOwner (std::shared_ptr<Shown> shownToFill) : shown (std::move (shownToFill))
    {
        // Captures the shared record rather than this, so that a late call can still be counted
        // after the owner has been destroyed.
        job.onProgress ([record = shown] (double fraction)
                        {
                            record->values.push_back (fraction);
                            record->allOnMessageThread = record->allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
                        });
    }

    std::shared_ptr<Shown> shown;
    bool delivered = false;
    data::BackgroundJob job { "Progress job" };
};

bool lastShownIs (const Shown& shown, double fraction)
{
    // Exact comparison is fine here: the fractions in use, 0.25, 0.5 and 0.75, have exact binary
    // values.
    return ! shown.values.empty() && shown.values.back() == fraction;
}

/** Long enough for several progress intervals to pass. */
void pumpSeveralIntervals()
{
    quarn_test::pumpMessages (4 * data::BackgroundJob::progressIntervalMs);
}
} // namespace background_job_test

TEST (BackgroundJob, ShowsProgressOnTheMessageThreadWhileItRunsAndNoneOnceDelivered)
{
    using namespace background_job_test;
    auto shown = std::make_shared<Shown>();
    ProgressOwner owner (shown);
    auto steps = std::make_shared<Steps>();
    owner.job.start<int> (steppedWork (steps, { 0.25, 0.75 }), [&owner] (int) { owner.delivered = true; });

    // The work may move on only after its fraction has been shown, as a value overwritten between
    // two intervals might never appear.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return lastShownIs (*shown, 0.25); }, generousWaitMs));
    steps->next.signal();
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return lastShownIs (*shown, 0.75); }, generousWaitMs));
    // Unchanged progress is not shown again, however many intervals pass.
    pumpSeveralIntervals();
    EXPECT_EQ (std::count (shown->values.begin(), shown->values.end(), 0.75), 1);

    steps->next.signal();
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return owner.delivered; }, generousWaitMs));
    // Taken after delivery, so any growth during the following intervals would be progress shown
    // too late.
    const auto countAtDelivery = shown->values.size();
    pumpSeveralIntervals();
    EXPECT_EQ (shown->values.size(), countAtDelivery);
    EXPECT_TRUE (shown->allOnMessageThread);
}

TEST (BackgroundJob, ShowsNoProgressOnceCancelledOrOnceItsOwnerHasGone)
{
    using namespace background_job_test;
    struct Case
    {
        const char* name;
        bool destroyOwner;
    };

    for (const auto& c : { Case { "cancelled", false }, Case { "owner destroyed", true } })
    {
        SCOPED_TRACE (c.name);
        auto shown = std::make_shared<Shown>();
        auto owner = std::make_unique<ProgressOwner> (shown);
        auto steps = std::make_shared<Steps>();
        owner->job.start<int> (steppedWork (steps, { 0.25, 0.5, 0.75 }), [] (int) {});
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return lastShownIs (*shown, 0.25); }, generousWaitMs));

        if (c.destroyOwner)
            owner.reset();
        else
            owner->job.cancel();
        const auto countAtCancel = shown->values.size();

        // One signal for each of the three fractions. Pumping in between gives the worker time to
        // consume each signal; two in quick succession could merge into one and leave it waiting
        // for its timeout.
        for (int step = 0; step < 3; ++step)
        {
            steps->next.signal();
            pumpSeveralIntervals();
        }
        ASSERT_TRUE (steps->finished.wait (generousWaitMs));
        pumpSeveralIntervals();
        EXPECT_EQ (shown->values.size(), countAtCancel);
    }
}

TEST (BackgroundJob, ReadsStuckOnEveryReadThreadNeverHoldBackWorkThatComputes)
{
    // Reads on a hung mount: one more than there are threads for reads, so that one queues.
    auto stuck = std::make_shared<juce::WaitableEvent> (true);
    auto started = std::make_shared<std::atomic<int>>(0);
    std::vector<std::unique_ptr<data::BackgroundJob>> reads;
    for (int i = 0; i <= data::JobThreads::numReadThreads; ++i)
    {
        // No lane is named, and the counts below rely on such a job going to the read threads.
        reads.push_back (std::make_unique<data::BackgroundJob> ("Stuck read " + juce::String (i)));
        reads.back()->start<int> ([stuck, started] (data::BackgroundJob::Control&)
                                  {
                                      ++*started;
                                      stuck->wait (60000);
                                      return 0;
                                  },
                                  [] (int) {});
    }
    // Stops at exactly the number of read threads: those reads are now stuck and the extra one can
    // only queue.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return started->load() == data::JobThreads::numReadThreads; },
                                        background_job_test::generousWaitMs));

    std::optional<int> drawn;
    data::BackgroundJob drawing ("Tiles", data::JobLane::compute);
    drawing.start<int> ([] (data::BackgroundJob::Control&) { return 7; }, [&drawn] (int value) { drawn = value; });
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return drawn.has_value(); }, background_job_test::generousWaitMs))
        << "the drawing queued behind the stuck reads";
    // Still the same count, so the queued read did not slip onto a free thread while the drawing
    // ran.
    EXPECT_EQ (started->load(), data::JobThreads::numReadThreads) << "the queued read took no thread of the computing lane";

    reads.clear();
    // The event was created with manual reset, so a single signal frees all the waiting reads and
    // stays set for one that starts later.
    stuck->signal();
    EXPECT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, background_job_test::generousWaitMs));
}

TEST (BackgroundJob, ServersThatNeverAnswerHoldBackNoOtherLane)
{
    // A request to a silent server, or a download list's file from one, on every thread of its
    // lane and one more that queues: the other lanes' work runs all the same.
    const data::JobLane lanes[] { data::JobLane::reads, data::JobLane::compute, data::JobLane::network, data::JobLane::downloads };
    for (const auto stuckLane : { data::JobLane::network, data::JobLane::downloads })
    {
        SCOPED_TRACE ((int) stuckLane);
        auto silent = std::make_shared<juce::WaitableEvent> (true);
        auto started = std::make_shared<std::atomic<int>> (0);
        const auto numThreads = data::JobThreads::getNumThreads (stuckLane);
        std::vector<std::unique_ptr<data::BackgroundJob>> requests;
        // Runs one past the thread count, which leaves exactly one request queued once every
        // thread of the lane is taken.
        for (int i = 0; i <= numThreads; ++i)
        {
            requests.push_back (std::make_unique<data::BackgroundJob> ("Silent server " + juce::String (i), stuckLane));
            requests.back()->start<int> ([silent, started] (data::BackgroundJob::Control&)
                                         {
                                             ++*started;
                                             silent->wait (60000);
                                             return 0;
                                         },
                                         [] (int) {});
        }
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return started->load() == numThreads; }, background_job_test::generousWaitMs));

        for (const auto lane : lanes)
        {
            if (lane == stuckLane)
                continue;
            // Declared before the job that writes to it, so the job is destroyed first at the end
            // of each round.
            std::optional<int> done;
            data::BackgroundJob job ("Behind the silent server", lane);
            job.start<int> ([] (data::BackgroundJob::Control&) { return 3; }, [&done] (int value) { done = value; });
            EXPECT_TRUE (quarn_test::pumpUntil ([&] { return done.has_value(); }, background_job_test::generousWaitMs))
                << "lane " << (int) lane << " queued behind the silent server";
        }
        EXPECT_EQ (started->load(), numThreads) << "the queued request took no thread of another lane";

        // The jobs are dropped before the signal, so the released requests have no owner left to
        // deliver to.
        requests.clear();
        silent->signal();
        EXPECT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, background_job_test::generousWaitMs));
    }
}

TEST (BackgroundJob, ProgressIsReadSafelyFromAnotherThreadWhileRunsReplaceEachOther)
{
    data::BackgroundJob job ("Replaced");
    std::atomic<bool> done { false };
    std::thread reader ([&]
                        {
                            while (! done.load())
                            {
                                // Reads without a pause, so that some reads coincide with a start
                                // that is replacing the run. Whichever run is seen, the progress
                                // has to lie between 0 and 1.
                                const auto progress = job.getProgress();
                                EXPECT_TRUE (progress >= 0.0 && progress <= 1.0);
                            }
                        });
    for (int i = 0; i < 200; ++i)
        job.start<int> ([] (data::BackgroundJob::Control& control)
                        {
                            control.setProgress (0.5);
                            return 1;
                        },
                        [] (int) {});
    job.cancel();
    // Must come before the join, since the reader loops until it sees this flag. The join in turn
    // keeps the reader from using the job after its destruction.
    done = true;
    reader.join();
    EXPECT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, background_job_test::generousWaitMs));
}
