/*
 * Runs one animated value on top of a TweenUpdater. start registers the tween and hands out the
 * first value at once; after that the updater calls update, which moves the value linearly with
 * time and ends on the exact target. The updater keeps a plain pointer to the tween and the tween
 * a weak one back, so index, active and updater must agree with the list. Without an updater a run
 * stays active but stands still until the component joins a hierarchy that has one.
 */
#pragma once

#include "TweenUpdater.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace view
{
/** What an updater steps: one running animation. */
class TweenBase
{
public:
    TweenBase() = default;
    virtual ~TweenBase() = default;

    virtual void update (float elapsedSeconds) = 0;

    bool isRunning() const noexcept { return active; }

    /** Ends the run where it stands; no callback is called. */
    void stop();

protected:
    friend class TweenUpdater;

    // True from start until the run ends or is stopped. The updater drops an entry it finds
    // inactive after stepping.
    bool active = false;
    juce::WeakReference<TweenUpdater> updater;
    // Position in the updater's list, or -1 while not registered; the updater changes it when it
    // moves entries.
    std::int64_t index = -1;

    JUCE_DECLARE_NON_COPYABLE (TweenBase)
};

/** Eases a 0..1 progress in and out (quadratic). */
float easeInOutQuad (float t) noexcept;

/** Animates one value of a widget from a start to a target over a time, handing every new
    value to a callback. It runs on the clock of the nearest TweenUpdater among its component
    and that component's parents, and follows the component into other hierarchies.
    Message thread only. */
template <typename T>
class Tween final : public TweenBase, private juce::ComponentListener
{
public:
    static_assert (std::is_same_v<T, float> || std::is_same_v<T, juce::Colour> || std::is_same_v<T, bool>);

    using Callback = std::function<void (T&)>;

    explicit Tween (juce::Component& owner) : component (owner)
    {
        component.addComponentListener (this);
        updater = TweenUpdater::findInParents (&component);
    }

    ~Tween() override
    {
        component.removeComponentListener (this);
        // The updater's list holds a raw pointer, so the entry must go before the tween does.
        if (auto* current = updater.get())
            current->detachTween (*this);
    }

    void start (T from, T to, float duration, Callback onUpdateToUse, Callback onCompleteToUse = {})
    {
        const auto wasRunning = active;
        active = true;

        // A restart of a running tween keeps its list entry; only the values and callbacks change.
        if (! wasRunning)
            if (auto* current = updater.get())
                current->addTween (*this);

        looping = false;
        startValue = value = from;
        targetValue = to;
        onUpdate = std::move (onUpdateToUse);
        elapsed = 0.0f;
        this->duration = duration;
        onComplete = std::move (onCompleteToUse);

        jassert (onUpdate != nullptr);
        if (onUpdate)
            onUpdate (value);
    }

    // The time is distance over speed, so 0 to 1 at speed 4 takes 0.25 s. A speed of zero or less
    // gives no time, and the run ends on the next step.
    void startAtSpeed (T from, T to, float speed, Callback onUpdateToUse, Callback onCompleteToUse = {})
        requires std::is_same_v<T, float>
    {
        const auto time = speed > 0.0f ? std::abs (to - from) / speed : 0.0f;
        start (from, to, time, std::move (onUpdateToUse), std::move (onCompleteToUse));
    }

    void animateTo (T to, float time, Callback onUpdateToUse, Callback onCompleteToUse = {})
    {
        start (value, to, time, std::move (onUpdateToUse), std::move (onCompleteToUse));
    }

    void animateToAtSpeed (T to, float speed, Callback onUpdateToUse, Callback onCompleteToUse = {})
        requires std::is_same_v<T, float>
    {
        startAtSpeed (value, to, speed, std::move (onUpdateToUse), std::move (onCompleteToUse));
    }

    void startLooping (T from, T to, float time, Callback onUpdateToUse)
    {
        start (from, to, time, std::move (onUpdateToUse));
        // Set after start, which clears it.
        looping = true;
    }

    /** Jumps to v without any callback, ending a run. */
    void setValue (T v)
    {
        stop();
        value = targetValue = v;
    }

    const T& getValue() const noexcept { return value; }
    const T& getTargetValue() const noexcept { return targetValue; }
    bool isLooping() const noexcept { return looping; }

    void update (float dt) override
    {
        elapsed += dt;
        // With 0.1 s and steps of 0.033 s the progress is 0.33, 0.66 and 0.99, and the fourth step
        // ends the run. A duration of zero ends it on the first step.
        const auto progress = duration > 0.0f ? elapsed / duration : 1.0f;

        if (progress >= 1.0f)
        {
            if (looping)
            {
                // The time past the end is dropped, and the target itself is not handed out in a
                // loop.
                value = startValue;
                elapsed = 0.0f;
                onUpdate (value);
                return;
            }

            if (! active)
                return;

            value = targetValue;
            // Cleared before the callbacks, because clearing it afterwards would end a run that
            // they start.
            active = false;
            auto finalValue = targetValue;
            onUpdate (finalValue);
            if (onComplete)
                onComplete (finalValue);
            return;
        }

        value = interpolate (progress);
        onUpdate (value);
    }

private:
    T interpolate (float progress) const
    {
        if constexpr (std::is_same_v<T, float>)
        {
            return startValue + (targetValue - startValue) * progress;
        }
        else if constexpr (std::is_same_v<T, juce::Colour>)
        {
            const auto rgb = startValue.interpolatedWith (targetValue, progress);
            const auto alpha = startValue.getFloatAlpha()
                               + (targetValue.getFloatAlpha() - startValue.getFloatAlpha()) * progress;
            return rgb.withAlpha (alphaFraction (alpha));
        }
        else
        {
            // A bool cannot be blended: it keeps the start value until the last step hands out the
            // target, which makes the tween a delay.
            return startValue;
        }
    }

    static juce::uint8 alphaFraction (float alpha) noexcept
    {
        if (alpha <= 0.0f)
            return 0;
        if (alpha >= 1.0f)
            return 255;
        return (juce::uint8) juce::roundToInt (alpha * 255.0f);
    }

    void componentParentHierarchyChanged (juce::Component&) override
    {
        auto* found = TweenUpdater::findInParents (&component);
        auto* current = updater.get();

        if (found == current)
            return;

        // Elapsed time and callbacks are kept, so an active run goes on under the new updater from
        // where it stood.
        if (current != nullptr)
            current->detachTween (*this);

        updater = found;
        index = -1;

        if (found != nullptr && active)
            found->addTween (*this);
    }

    juce::Component& component;
    T startValue {}, value {}, targetValue {};
    Callback onUpdate, onComplete;
    float elapsed = 0.0f;
    float duration = 0.0f;
    bool looping = false;
};
} // namespace view
