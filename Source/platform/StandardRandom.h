#pragma once

#include <cstdint>

namespace platform
{
/** The operating system's standard pseudo-random generator: a 15-bit linear congruential
    sequence whose state belongs to the calling thread, so that a layout seeded on one thread
    is reproducible whatever other threads draw. */
struct StandardRandom
{
    static constexpr int maxValue = 32767;

    /** Restarts this thread's sequence. A thread that never seeds starts from seed 1. */
    static void seed (std::uint32_t seedValue) noexcept;

    /** The next value of this thread's sequence, 0 to maxValue. */
    static int next() noexcept;
};
} // namespace platform
