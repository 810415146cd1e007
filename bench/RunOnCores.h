#pragma once

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <unistd.h>

namespace bench
{
/** The time, in seconds, that the host has run something else while these processors had work
    for it: a virtual machine's steal time, as the kernel counts it in /proc/stat. 0 where the
    kernel counts none. */
inline double stolenSeconds (const cpu_set_t& processors)
{
    auto* stat = std::fopen ("/proc/stat", "r");
    if (stat == nullptr)
        return 0.0;

    unsigned long long stolenTicks = 0;
    char line[512];
    while (std::fgets (line, sizeof (line), stat) != nullptr)
    {
        int cpu = -1;
        unsigned long long user, nice, system, idle, ioWait, irq, softIrq, steal;
        if (std::strncmp (line, "cpu", 3) == 0
            && std::sscanf (line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &user, &nice, &system, &idle, &ioWait,
                            &irq, &softIrq, &steal)
                   == 9
            && cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET (cpu, &processors))
            stolenTicks += steal;
    }
    std::fclose (stat);
    return (double) stolenTicks / (double) sysconf (_SC_CLK_TCK);
}

/** The pairs of runs a scaling bench takes in turn, judged only from those the host left alone:
    a thread the host stops holds up the others at the end of every loop, and the pair then
    measures the host, not the work. Such a pair is taken again, a few times at most over the
    bench, so that the bench still ends; one kept after that is counted. */
struct PairsTheHostDisturbed
{
    static constexpr double mostHostShare = 0.02;
    static constexpr int mostRetakes = 5;
    int retakes = 0, kept = 0;

    /** Whether the pair whose runs lost these shares of their cores' time to the host is taken again. */
    bool takeAgain (double firstHostShare, double secondHostShare) noexcept
    {
        if (firstHostShare <= mostHostShare && secondHostShare <= mostHostShare)
            return false;
        if (retakes < mostRetakes)
        {
            ++retakes;
            return true;
        }
        ++kept;
        return false;
    }
};

/** Runs work with the calling thread, and every thread it starts meanwhile, held to the first
    `cores` processors it may use, as taskset would hold a whole program; the threads size their
    pools by the same mask. False, without running it, when fewer cores are available. When
    hostShare is given, it is set to the share of those cores' time over the run that the host
    took for something else: a run it took more than a little from did not measure the work. */
template <typename Work>
bool runOnCores (int cores, Work&& work, double* hostShare = nullptr)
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

    const auto stolenBefore = hostShare != nullptr ? stolenSeconds (some) : 0.0;
    const auto start = std::chrono::steady_clock::now();
    work();
    if (hostShare != nullptr)
    {
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        *hostShare = seconds.count() > 0.0 ? (stolenSeconds (some) - stolenBefore) / (seconds.count() * cores) : 0.0;
    }
    sched_setaffinity (0, sizeof (all), &all);
    return true;
}
} // namespace bench
