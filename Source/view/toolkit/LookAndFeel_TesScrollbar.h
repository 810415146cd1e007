#pragma once

#include "view/toolkit/Tween.h"
#include "view/toolkit/TweenUpdater.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace view
{
/** A thin rounded scrollbar thumb, fully shown while scrolled or pointed at, fading out
    shortly after. One instance per scrollbar: the fade belongs to the look-and-feel. */
class LookAndFeel_TesScrollbar final : public juce::LookAndFeel_V4
{
public:
    LookAndFeel_TesScrollbar();
    ~LookAndFeel_TesScrollbar() override;

    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool isVertical,
                        int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    void setMinimumOpacity (float newMinimum) { minimumOpacity = juce::jlimit (0.0f, 1.0f, newMinimum); }

    float getFadeValue() const noexcept { return fade->getValue(); }

    /** Steps the fade by hand, as the own clock does every 33 ms. */
    void step (float seconds) { updater.step (seconds); }

private:
    /** The fade's own clock; a component only so the tween can find it. */
    struct Clock final : public juce::Component, public TweenUpdater
    {
    };

    Clock updater;
    std::unique_ptr<Tween<float>> fade;
    float fadeTime = 1.5f;
    int lastThumbStart = -1;
    float minimumOpacity = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel_TesScrollbar)
};
} // namespace view
