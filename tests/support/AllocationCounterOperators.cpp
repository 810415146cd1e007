/*
 * Replaces global new and delete operators of the program it is linked into, so that calls made on
 * a thread with counting switched on add to that thread's tally. ScopedAllocationCount switches
 * the counting on and off and reads the tally, which the operators reach through count(). The
 * preprocessor picks where the memory comes from: malloc and free in a plain build, the sanitizer
 * runtime's own operators under AddressSanitizer or ThreadSanitizer.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define QUARN_SANITIZER_OPERATORS 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  // Nested rather than joined to the line above with &&, since a preprocessor without
  // __has_feature could not parse the call even where defined() is false.
  #define QUARN_SANITIZER_OPERATORS 1
 #endif
#endif

#if QUARN_SANITIZER_OPERATORS
 #include <dlfcn.h>
#endif

namespace
{
// Per thread, so what other threads allocate meanwhile stays out of the tally. It is a flag, not a
// depth: ending an inner ScopedAllocationCount also ends counting for an outer one on the same
// thread.
thread_local bool countingAllocations = false;
thread_local long numAllocationCalls = 0;

void count() noexcept
{
    if (countingAllocations)
        ++numAllocationCalls;
}

#if QUARN_SANITIZER_OPERATORS
/** The operator these replace, as the sanitizer's runtime (loaded before the libraries that
    would otherwise define it) provides it: forwarding keeps its checks of every new and delete,
    mismatched pairs included, where plain malloc and free would hide them. */
template <typename Operator>
Operator sanitizerOperator (const char* mangledName) noexcept
{
    // RTLD_NEXT skips the definitions in this object; a default lookup could find the replacement
    // itself and recurse without end.
    auto* found = reinterpret_cast<Operator> (::dlsym (RTLD_NEXT, mangledName));
    if (found == nullptr)
        std::abort();
    return found;
}

using NewOperator = void* (*) (std::size_t);
using NothrowNewOperator = void* (*) (std::size_t, const std::nothrow_t&) noexcept;
using DeleteOperator = void (*) (void*) noexcept;
using SizedDeleteOperator = void (*) (void*, std::size_t) noexcept;
using NothrowDeleteOperator = void (*) (void*, const std::nothrow_t&) noexcept;

 // The static makes the lookup happen once per operator, on its first call. It expands to two
 // statements, so it has to end a function body, and Type must match the signature the mangled
 // name encodes.
 #define QUARN_FORWARD(Type, mangledName, ...)                                                      \
     static const auto forwardTo = sanitizerOperator<Type> (mangledName);                           \
     return forwardTo (__VA_ARGS__)
#endif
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
    // A new and its matching delete count as two.
    return numAllocationCalls;
}
} // namespace quarn_test

#if QUARN_SANITIZER_OPERATORS
void* operator new (std::size_t size) { count(); QUARN_FORWARD (NewOperator, "_Znwm", size); }
void* operator new[] (std::size_t size) { count(); QUARN_FORWARD (NewOperator, "_Znam", size); }
void* operator new (std::size_t size, const std::nothrow_t& tag) noexcept { count(); QUARN_FORWARD (NothrowNewOperator, "_ZnwmRKSt9nothrow_t", size, tag); }
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { count(); QUARN_FORWARD (NothrowNewOperator, "_ZnamRKSt9nothrow_t", size, tag); }
void operator delete (void* pointer) noexcept { if (pointer != nullptr) count(); QUARN_FORWARD (DeleteOperator, "_ZdlPv", pointer); }
void operator delete[] (void* pointer) noexcept { if (pointer != nullptr) count(); QUARN_FORWARD (DeleteOperator, "_ZdaPv", pointer); }
void operator delete (void* pointer, std::size_t size) noexcept { if (pointer != nullptr) count(); QUARN_FORWARD (SizedDeleteOperator, "_ZdlPvm", pointer, size); }
void operator delete[] (void* pointer, std::size_t size) noexcept { if (pointer != nullptr) count(); QUARN_FORWARD (SizedDeleteOperator, "_ZdaPvm", pointer, size); }
void operator delete (void* pointer, const std::nothrow_t& tag) noexcept { if (pointer != nullptr) count(); QUARN_FORWARD (NothrowDeleteOperator, "_ZdlPvRKSt9nothrow_t", pointer, tag); }
void operator delete[] (void* pointer, const std::nothrow_t& tag) noexcept { if (pointer != nullptr) count(); QUARN_FORWARD (NothrowDeleteOperator, "_ZdaPvRKSt9nothrow_t", pointer, tag); }
#else
namespace
{
void* allocate (std::size_t size) noexcept
{
    count();
    // malloc may return null for zero bytes, which operator new would take for exhausted memory
    // and throw.
    return std::malloc (size == 0 ? 1 : size);
}

void release (void* pointer) noexcept
{
    // Deleting null releases nothing, so it does not count.
    if (pointer != nullptr)
        count();
    std::free (pointer);
}
} // namespace

void* operator new (std::size_t size)
{
    if (auto* pointer = allocate (size))
        return pointer;
    throw std::bad_alloc();
}

// Forwards to the single-object form, which does the counting, so an array still counts once.
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void operator delete (void* pointer) noexcept { release (pointer); }
void operator delete[] (void* pointer) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
#endif
