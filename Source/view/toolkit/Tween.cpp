/*
 * Ends a run early by leaving the updater's list, and computes the easing curve.
 */
#include "Tween.h"

namespace view
{
void TweenBase::stop()
{
    if (! active)
        return;

    active = false;
    if (auto* current = updater.get())
        current->removeFromList (*this);
    index = -1;
}

// For example, 0.25 gives 0.125 and 0.75 gives 0.875.
float easeInOutQuad (float t) noexcept
{
    const auto u = 2.0f * t;
    if (u < 1.0f)
        return u * u * 0.5f;
    return -((u - 1.0f) * (u - 3.0f) - 1.0f) * 0.5f;
}
} // namespace view
