/*
 * Checks that getNumUsableCores counts the processors the calling thread may run on, by narrowing
 * the affinity of a helper thread and asking there.
 */
#include <gtest/gtest.h>

#include "platform/UsableCores.h"

#include <juce_core/juce_core.h>

#include <sched.h>
#include <thread>

namespace
{
/** The count a thread sees after narrowing its own affinity to the first `cores` processors it had. */
int countOnNarrowedThread (int cores)
{
    // An ASSERT failing inside the lambda leaves just the lambda, so -1 remains and the caller's
    // comparison fails too.
    auto seen = -1;
    std::thread narrowed ([&]
                          {
                              cpu_set_t mask;
                              CPU_ZERO (&mask);
                              // A pid of 0 means the calling thread, so the narrowed mask dies
                              // with the helper and the test thread keeps its own.
                              ASSERT_EQ (sched_getaffinity (0, sizeof (mask), &mask), 0);

                              cpu_set_t narrower;
                              CPU_ZERO (&narrower);
                              for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < cores; ++cpu)
                                  if (CPU_ISSET (cpu, &mask))
                                  {
                                      CPU_SET (cpu, &narrower);
                                      ++kept;
                                  }

                              ASSERT_EQ (sched_setaffinity (0, sizeof (narrower), &narrower), 0);
                              seen = platform::getNumUsableCores();
                          });
    narrowed.join();
    return seen;
}
} // namespace

TEST (UsableCores, FollowTheAffinityRatherThanTheMachine)
{
    const auto all = platform::getNumUsableCores();
    ASSERT_GE (all, 1);
    EXPECT_LE (all, juce::SystemStats::getNumCpus());

    for (const auto cores : { 1, 2 })
    {
        // With one usable core the case of two is skipped.
        if (cores <= all)
        {
            EXPECT_EQ (countOnNarrowedThread (cores), cores) << cores << " cores";
        }
    }
}
