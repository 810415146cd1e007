#pragma once

namespace platform
{
/** How many logical processors the calling thread may run on: its affinity mask, which a
    process started under taskset or in a container with a CPU set inherits, rather than every
    processor in the machine. Threads sized by it neither outnumber the cores they get nor
    leave any idle. At least 1. */
int getNumUsableCores() noexcept;
} // namespace platform
