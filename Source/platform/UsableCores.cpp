/*
 * Counts the processors in the calling thread's affinity mask on Linux, and uses JUCE's processor
 * count elsewhere or when that query fails.
 */
#include "platform/UsableCores.h"

#include <juce_core/juce_core.h>

#include <algorithm>

#if JUCE_LINUX
 #include <sched.h>
#endif

namespace platform
{
int getNumUsableCores() noexcept
{
   #if JUCE_LINUX
    cpu_set_t mask;
    CPU_ZERO (&mask);

    // A pid of 0 means the calling thread.
    if (sched_getaffinity (0, sizeof (mask), &mask) == 0)
        return std::max (1, CPU_COUNT (&mask));
   #endif

    return std::max (1, juce::SystemStats::getNumCpus());
}
} // namespace platform
