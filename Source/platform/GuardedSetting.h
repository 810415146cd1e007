#pragma once

#include <mutex>
#include <utility>

namespace platform
{
/** A process-wide setting that any thread may read or replace. */
template <typename T>
class GuardedSetting
{
public:
    T get() const
    {
        const std::scoped_lock guard (lock);
        return value;
    }

    /** Replaces the value and returns the previous one. */
    T exchange (T newValue)
    {
        const std::scoped_lock guard (lock);
        return std::exchange (value, std::move (newValue));
    }

private:
    mutable std::mutex lock;
    T value {};
};
} // namespace platform
