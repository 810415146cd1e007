#pragma once

// Faults of the file system made on purpose, for tests of what a writer does when they happen.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn_test
{
/** Lowers the largest file this process may write, so that a write fails as on a full disk. */
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limited = previous;
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

/** While alive, the calling thread is held to file permissions even when the tests run as
    root: it gives up the capabilities that pass over them (capabilities are per thread), and
    takes them back at the end. */
class ScopedFilePermissionsApply
{
public:
    ScopedFilePermissionsApply()
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        if (::syscall (SYS_capget, &header, saved) != 0)
            return;

        __user_cap_data_struct reduced[2] { saved[0], saved[1] };
        for (const auto capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            reduced[capability >> 5].effective &= ~(1u << (capability & 31));
        changed = ::syscall (SYS_capset, &header, reduced) == 0;
    }

    ~ScopedFilePermissionsApply()
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        if (changed)
            ::syscall (SYS_capset, &header, saved);
    }

    ScopedFilePermissionsApply (const ScopedFilePermissionsApply&) = delete;
    ScopedFilePermissionsApply& operator= (const ScopedFilePermissionsApply&) = delete;

private:
    __user_cap_data_struct saved[2] {};
    bool changed = false;
};
/** A FIFO at the path: opening it for reading waits for a writer that never comes. */
inline bool makeFifo (const juce::File& file)
{
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

/** Runs the call on a thread of its own and returns its result; ends the test program when it
    has not returned within ten seconds, since a reader stuck in open() would hold the run for
    ever (its thread cannot be joined). */
template <typename Call>
auto returnsInTime (const char* what, Call&& call)
{
    auto result = std::async (std::launch::async, std::forward<Call> (call));
    if (result.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        ADD_FAILURE() << what << " did not return";
        std::abort();
    }
    return result.get();
}
} // namespace quarn_test
