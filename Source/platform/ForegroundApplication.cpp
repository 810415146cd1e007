#include "ForegroundApplication.h"

#include "GuardedSetting.h"

namespace platform::ForegroundApplication
{
namespace
{
GuardedSetting<std::function<bool()>>& overrideAnswer()
{
    static GuardedSetting<std::function<bool()>> answer;
    return answer;
}
} // namespace

bool isAnotherProcessInForeground()
{
    if (const auto answer = overrideAnswer().get())
        return answer();
    // X11 and Wayland do not tell a plug-in which process owns the focused window.
    return false;
}

ScopedOverride::ScopedOverride (std::function<bool()> replacement)
    : previous (overrideAnswer().exchange (std::move (replacement)))
{
}

ScopedOverride::~ScopedOverride()
{
    overrideAnswer().exchange (std::move (previous));
}
} // namespace platform::ForegroundApplication
