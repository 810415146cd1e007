/*
 * Checks that work posted to JUCE's message thread runs only while its guard lives. The callbacks
 * hold a weak pointer and lock it when they run, so destroying or replacing the guard turns
 * earlier posts into no-ops. The tests pump the message loop themselves.
 */
#include <gtest/gtest.h>

#include "data/LifetimeGuard.h"
#include "support/TestHelpers.h"

#include <optional>

namespace
{
/** An owner that posts work to the message thread, as the processor does with host state. */
struct Poster
{
    explicit Poster (int& runsToCount) : runs (runsToCount) {}

    void post()
    {
        // Captures the counter itself and not this, because the Poster may be gone when the
        // callback runs.
        juce::MessageManager::callAsync ([weak = guard.getWeakPtr(), &count = runs]
        {
            if (const auto alive = weak.lock())
                ++count;
        });
    }

    int& runs;
    data::LifetimeGuardRAII guard;
};

void postAndCheckDone (const std::shared_ptr<data::LifetimeGuard>& guard, bool& done)
{
    juce::MessageManager::callAsync ([weak = guard->getWeakPtr(), &done]
    {
        if (const auto alive = weak.lock())
            done = true;
    });
}
} // namespace

TEST (LifetimeGuardRAII, PostedWorkRunsOnlyWhileItsOwnerLives)
{
    int runs = 0;
    {
        Poster livesOn (runs);
        livesOn.post();
        EXPECT_TRUE (quarn_test::pumpUntil ([&] { return runs == 1; }));
    }

    runs = 0;
    auto goesAway = std::make_optional<Poster> (runs);
    goesAway->post();
    goesAway->post();
    // Both posts are still queued here; they run during the pumping below and find their weak
    // pointers expired.
    goesAway.reset();
    quarn_test::pumpMessages (50);
    EXPECT_EQ (runs, 0) << "a guarded post after its owner is gone does nothing";
}

TEST (LifetimeGuardRAII, WeakPointersExpireTogetherWithTheGuard)
{
    std::weak_ptr<data::LifetimeGuardRAII::LifetimeGuardInternal> first, second;
    {
        const data::LifetimeGuardRAII guard;
        first = guard.getWeakPtr();
        second = guard.getWeakPtr();
        EXPECT_FALSE (first.expired());
        EXPECT_EQ (first.lock(), second.lock());
    }
    EXPECT_TRUE (first.expired());
    EXPECT_TRUE (second.expired());
}

TEST (LifetimeGuard, ReplacingAbandonsEarlierWorkOnly)
{
    auto guard = data::LifetimeGuard::create();
    bool before = false, after = false;
    postAndCheckDone (guard, before);

    // Drops the only shared pointer to the first guard, so the first post expires before it can
    // run.
    guard = data::LifetimeGuard::create();
    postAndCheckDone (guard, after);

    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return after; }));
    quarn_test::pumpMessages (20);
    EXPECT_FALSE (before);
}

TEST (LifetimeGuard, RefusesWeakPointersWithoutAnOwningSharedPointer)
{
    // No shared pointer owns a guard on the stack, so there is nothing to make a weak pointer
    // from.
    data::LifetimeGuard unowned;
    EXPECT_THROW (unowned.getWeakPtr(), std::bad_weak_ptr);
}
