#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace view
{
class TweenBase;

/** A mixin of top-level components that steps every running tween registered with it
    from one 33 ms timer, which runs only while a tween is registered. The timer only reads the clock and calls step, which tests call
    by hand. Tweens hold it by weak reference, so one that goes first leaves them idle. */
class TweenUpdater
{
public:
    TweenUpdater();
    virtual ~TweenUpdater();

    /** The first updater among the component and its parents, or null. */
    static TweenUpdater* findInParents (juce::Component* component);

    void addTween (TweenBase& tween);
    void detachTween (TweenBase& tween);

    /** Steps every running tween by dt seconds, in list order. */
    void step (float dt);

    int getNumRegisteredTweens() const noexcept;

    /** True while the clock runs, which it does only while a tween is registered. */
    bool isTicking() const noexcept;

    static constexpr int intervalMs = 33;

private:
    friend class TweenBase;

    struct CallbackTimer final : public juce::Timer
    {
        void timerCallback() override
        {
            if (callback)
                callback();
        }

        std::function<void()> callback;
    };

    void updateTweens();
    void removeFromList (TweenBase& tween);
    void removeEntry (size_t position);

    CallbackTimer timer;
    std::vector<TweenBase*> tweens;
    std::int64_t lastStepTime = 0;
    bool stepping = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TweenUpdater)
    JUCE_DECLARE_NON_COPYABLE (TweenUpdater)
};
} // namespace view
