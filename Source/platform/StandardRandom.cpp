/*
 * Steps a 32-bit linear congruential state, one per thread, and answers its bits 16 to 30.
 */
#include "platform/StandardRandom.h"

namespace platform
{
namespace
{
    thread_local std::uint32_t state = 1;
}

void StandardRandom::seed (std::uint32_t seedValue) noexcept
{
    state = seedValue;
}

int StandardRandom::next() noexcept
{
    state = state * 214013u + 2531011u;
    // From seed 1 the state becomes 2745024, so the first value is 41.
    return static_cast<int> ((state >> 16) & 0x7fffu);
}
} // namespace platform
