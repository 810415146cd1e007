#pragma once

#include <functional>

namespace platform::ForegroundApplication
{
/** Whether a window of another process has the keyboard focus, e.g. the browser the user is
    logging in with. False when the platform cannot tell. */
bool isAnotherProcessInForeground();

/** While alive, the question is answered by the given function instead (for tests). */
class ScopedOverride
{
public:
    explicit ScopedOverride (std::function<bool()> replacement);
    ~ScopedOverride();

    ScopedOverride (const ScopedOverride&) = delete;
    ScopedOverride& operator= (const ScopedOverride&) = delete;

private:
    std::function<bool()> previous;
};
} // namespace platform::ForegroundApplication
