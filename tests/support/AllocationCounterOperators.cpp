#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingAllocations = false;
thread_local long numAllocationCalls = 0;

void* allocate (std::size_t size) noexcept
{
    if (countingAllocations)
        ++numAllocationCalls;
    return std::malloc (size == 0 ? 1 : size);
}

void release (void* pointer) noexcept
{
    if (pointer != nullptr && countingAllocations)
        ++numAllocationCalls;
    std::free (pointer);
}
} // namespace

namespace quarn_test
{
ScopedAllocationCount::ScopedAllocationCount()
{
    numAllocationCalls = 0;
    countingAllocations = true;
}

ScopedAllocationCount::~ScopedAllocationCount() { countingAllocations = false; }

long ScopedAllocationCount::stop()
{
    countingAllocations = false;
    return numAllocationCalls;
}
} // namespace quarn_test

void* operator new (std::size_t size)
{
    if (auto* pointer = allocate (size))
        return pointer;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void operator delete (void* pointer) noexcept { release (pointer); }
void operator delete[] (void* pointer) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
