#include <gtest/gtest.h>

#include "support/TestHelpers.h"
#include "data/BackgroundJob.h"

#include <memory>
#include <optional>

namespace background_job_test
{
constexpr int generousWaitMs = 10000;

/** Work that holds until the test lets it go, and tells the test what it saw. */
struct Gate
{
    juce::WaitableEvent started, release, finished;
    std::atomic<bool> sawCancel { false };
    std::atomic<bool> ranOnMessageThread { false };
    /** Work like a write that cannot stop halfway: it sees its flag only once released. */
    bool ignoresCancel = false;
};

std::function<int (data::BackgroundJob::Control&)> heldWork (std::shared_ptr<Gate> gate, int result)
{
    return [gate, result] (data::BackgroundJob::Control& control)
    {
        gate->ranOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        control.setProgress (0.5);
        gate->started.signal();
        while (! (control.isCancelled() && ! gate->ignoresCancel) && ! gate->release.wait (1))
        {
        }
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
    data::BackgroundJob job { "Test job" };

    void start (std::shared_ptr<Gate> gate, int result)
    {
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
    gate->ignoresCancel = true;
    owner->start (gate, 1);
    ASSERT_TRUE (gate->started.wait (background_job_test::generousWaitMs));

    // Were the destructor to wait for the work, it would never return: the work is held.
    owner.reset();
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

        EXPECT_EQ (owner.job.isRunning(), c.replace);
        ASSERT_TRUE (first->finished.wait (background_job_test::generousWaitMs));
        EXPECT_TRUE (first->sawCancel);
        second->release.signal();

        if (c.replace)
        {
            ASSERT_TRUE (quarn_test::pumpUntil ([&] { return owner.received.has_value(); }, background_job_test::generousWaitMs));
            EXPECT_EQ (*owner.received, 2);
        }
        else
        {
            quarn_test::pumpMessages (50);
            EXPECT_FALSE (owner.received.has_value());
        }
    }
}
