#pragma once

namespace quarn_test
{
/** Counts the global allocations and releases the calling thread makes while it is alive,
    so that audio-thread code can be checked for none. Only the test programs that count link
    the counting operators (quarn_allocation_counter); the others keep the standard ones. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    /** Stops counting and returns the number of allocations and releases seen. */
    long stop();
};
} // namespace quarn_test
