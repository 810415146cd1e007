#pragma once

#include <sched.h>

namespace bench
{
/** Runs work with the calling thread, and every thread it starts meanwhile, held to the first
    `cores` processors it may use, as taskset would hold a whole program; the threads size their
    pools by the same mask. False, without running it, when fewer cores are available. */
template <typename Work>
bool runOnCores (int cores, Work&& work)
{
    cpu_set_t all;
    CPU_ZERO (&all);
    if (sched_getaffinity (0, sizeof (all), &all) != 0 || CPU_COUNT (&all) < cores)
        return false;

    cpu_set_t some;
    CPU_ZERO (&some);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < cores; ++cpu)
        if (CPU_ISSET (cpu, &all))
        {
            CPU_SET (cpu, &some);
            ++kept;
        }

    if (sched_setaffinity (0, sizeof (some), &some) != 0)
        return false;

    work();
    sched_setaffinity (0, sizeof (all), &all);
    return true;
}
} // namespace bench
