/*
 * Keeps a list of tweens and steps the active ones by the time since the last tick. Callbacks may
 * add, stop or destroy tweens in the middle of a pass, so a removal then only blanks the entry,
 * and the walk clears blanks when it meets them. Outside a pass an entry is removed at once by
 * moving the last one into its place. The timer starts with the first tween and stops when the
 * list is empty.
 */
#include "TweenUpdater.h"

#include "Tween.h"

#include <chrono>

namespace view
{
namespace
{
std::int64_t nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

TweenUpdater::TweenUpdater()
{
    timer.callback = [this] { updateTweens(); };
    lastStepTime = nowNanoseconds();
}

TweenUpdater::~TweenUpdater()
{
    timer.stopTimer();
    timer.callback = nullptr;

    // Lets tweens that outlive this list register with another updater, since addTween refuses one
    // that has an index.
    for (auto* tween : tweens)
        if (tween != nullptr)
            tween->index = -1;
}

TweenUpdater* TweenUpdater::findInParents (juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* updater = dynamic_cast<TweenUpdater*> (c))
            return updater;

    return nullptr;
}

void TweenUpdater::addTween (TweenBase& tween)
{
    if (tween.index != -1)
        return;

    tween.index = (std::int64_t) tweens.size();
    tweens.push_back (&tween);

    // The clock runs only while something moves: an idle editor wakes for nothing.
    if (! timer.isTimerRunning())
    {
        // Otherwise the first step would count the whole idle time and could finish the run at
        // once.
        lastStepTime = nowNanoseconds();
        timer.startTimer (intervalMs);
    }
}

void TweenUpdater::detachTween (TweenBase& tween)
{
    removeFromList (tween);
    tween.updater = nullptr;
}

void TweenUpdater::removeFromList (TweenBase& tween)
{
    if (tween.index == -1)
        return;

    const auto position = (size_t) tween.index;
    tween.index = -1;

    if (position >= tweens.size() || tweens[position] != &tween)
        return;

    if (stepping)
        tweens[position] = nullptr;
    else
        removeEntry (position);

    if (tweens.empty())
        timer.stopTimer();
}

void TweenUpdater::removeEntry (size_t position)
{
    // Removing the first of A, B, C leaves C, B, and C takes index 0.
    std::swap (tweens[position], tweens.back());
    tweens.pop_back();

    if (position < tweens.size() && tweens[position] != nullptr)
        tweens[position]->index = (std::int64_t) position;
}

void TweenUpdater::updateTweens()
{
    const auto now = nowNanoseconds();
    const auto dt = (float) ((double) (now - lastStepTime) / 1.0e9);
    lastStepTime = now;
    step (dt);
}

void TweenUpdater::step (float dt)
{
    // A nested step (a callback driving the clock) would break the null-entry walk.
    if (stepping)
        return;

    stepping = true;
    size_t i = 0;

    while (i < tweens.size())
    {
        auto* tween = tweens[i];
        if (tween == nullptr)
        {
            removeEntry (i);
            // No advance here: the last entry has just moved into this place and has not been
            // stepped.
            continue;
        }

        if (tween->active)
            tween->update (dt);

        // Read again from the list, since a callback may have destroyed the tween, which blanks
        // its entry and leaves the first pointer dangling.
        auto* after = tweens[i];
        if (after == nullptr || after->active)
        {
            ++i;
            continue;
        }

        after->index = -1;
        removeEntry (i);
    }

    stepping = false;

    if (tweens.empty())
        timer.stopTimer();
}

bool TweenUpdater::isTicking() const noexcept { return timer.isTimerRunning(); }

int TweenUpdater::getNumRegisteredTweens() const noexcept
{
    int count = 0;
    for (auto* tween : tweens)
        count += tween != nullptr ? 1 : 0;
    return count;
}
} // namespace view
