/*
 * Drives data::TesTimer by pumping the message loop, since its callbacks arrive there. A schedule
 * fires once, replaces the one before it, and is dropped by stop() or by the timer's destruction.
 */
#include <gtest/gtest.h>

#include "data/TesTimer.h"
#include "support/TestHelpers.h"

TEST (TesTimer, NothingIsScheduledWithoutADelayOrACallback)
{
    int calls = 0;
    data::TesTimer timer;
    timer.callAfterDelay (0, [&] { ++calls; });
    EXPECT_FALSE (timer.isTimerRunning());
    timer.callAfterDelay (-5, [&] { ++calls; });
    EXPECT_FALSE (timer.isTimerRunning());
    timer.callAfterDelay (100, {});
    EXPECT_FALSE (timer.isTimerRunning());
    quarn_test::pumpMessages (20);
    EXPECT_EQ (calls, 0);
}

TEST (TesTimer, CallsOnceAndALaterScheduleReplacesAnEarlierOne)
{
    int first = 0, second = 0;
    data::TesTimer timer;
    timer.callAfterDelay (5, [&] { ++first; });
    timer.callAfterDelay (5, [&] { ++second; });
    EXPECT_TRUE (timer.isTimerRunning());

    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return second > 0; }));
    EXPECT_FALSE (timer.isTimerRunning());
    // Pumps for six times the delay, so a replaced first callback or a repeated second one would
    // show in the counts.
    quarn_test::pumpMessages (30);
    EXPECT_EQ (first, 0);
    EXPECT_EQ (second, 1);
}

TEST (TesTimer, StopAndDestructionCancel)
{
    int calls = 0;
    {
        data::TesTimer timer;
        timer.callAfterDelay (5, [&] { ++calls; });
        timer.stop();
        EXPECT_FALSE (timer.isTimerRunning());

        // Still pending when the scope ends, unlike the stopped timer above, so this one tests
        // cancelling by the destructor alone.
        data::TesTimer destroyed;
        destroyed.callAfterDelay (5, [&] { ++calls; });
    }
    quarn_test::pumpMessages (30);
    EXPECT_EQ (calls, 0);
}

TEST (TesTimer, CallbackMayScheduleTheNextCall)
{
    int calls = 0;
    data::TesTimer timer;
    std::function<void()> again = [&]
    {
        // Calls 1 and 2 schedule another and call 3 does not. The timer must disarm itself before
        // it calls back; if it did so afterwards, it would discard the new schedule and the count
        // would stay at 1.
        if (++calls < 3)
            timer.callAfterDelay (5, again);
    };
    timer.callAfterDelay (5, again);
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return calls == 3; }));
    quarn_test::pumpMessages (30);
    EXPECT_EQ (calls, 3);
}
