#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench
{
/** The time a benchmark's timed part takes each iteration, set beside its aim when the
    benchmark ends: "aim_ms", and "aim_met" 1 when the mean is within the aim, 0 when not.
    Either time the whole loop (from construction to destruction) or call time() on the part
    that counts, for a loop that pauses its timing. */
class AimCounter
{
public:
    AimCounter (benchmark::State& s, double aim, bool wholeLoop = true)
        : state (s), aimMs (aim), loopStart (wholeLoop ? Clock::now() : Clock::time_point())
    {
    }

    ~AimCounter()
    {
        if (loopStart != Clock::time_point())
            totalMs = millisecondsSince (loopStart);

        const auto meanMs = state.iterations() > 0 ? totalMs / (double) state.iterations() : 0.0;
        state.counters["aim_ms"] = aimMs;
        state.counters["aim_met"] = meanMs <= aimMs ? 1.0 : 0.0;
    }

    AimCounter (const AimCounter&) = delete;
    AimCounter& operator= (const AimCounter&) = delete;

    template <typename Work>
    void time (Work&& work)
    {
        const auto start = Clock::now();
        work();
        totalMs += millisecondsSince (start);
    }

private:
    using Clock = std::chrono::steady_clock;

    static double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    benchmark::State& state;
    const double aimMs;
    const Clock::time_point loopStart;
    double totalMs = 0.0;
};
} // namespace bench
