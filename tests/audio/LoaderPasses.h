#pragma once

#include "audio/SampleBufferLoader.h"

#include <chrono>
#include <functional>
#include <thread>

namespace quarn_test
{
/** Runs the loader's timer passes by hand until the condition holds (a generous limit, not a timing check). */
inline bool passUntil (audio::SampleBufferLoader& loader, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        loader.timerCallback();
    }
    return true;
}

/** Waits for a condition that other threads make true (a generous limit, not a timing check). */
inline bool waitFor (const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace quarn_test
