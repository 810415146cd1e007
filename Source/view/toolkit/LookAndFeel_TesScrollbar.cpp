/*
 * Draws the thumb and drives its fade from the painting itself: a paint that finds the bar pointed
 * at, pressed or moved sets the fade to 1, and a paint that finds no fade running starts one to 0,
 * whose steps repaint the bar.
 */
#include "view/toolkit/LookAndFeel_TesScrollbar.h"

#include <cmath>

namespace view
{
namespace
{
constexpr float fullyShownShare = 0.33f;
constexpr float thumbCornerSize = 4.0f;
} // namespace

LookAndFeel_TesScrollbar::LookAndFeel_TesScrollbar() : fade (std::make_unique<Tween<float>> (updater))
{
    fade->setValue (0.0f);
}

LookAndFeel_TesScrollbar::~LookAndFeel_TesScrollbar()
{
    fade.reset();
}

void LookAndFeel_TesScrollbar::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                                              int height, bool isVertical, int thumbStart, int thumbSize,
                                              bool isMouseOver, bool isMouseDown)
{
    // -1 marks the first paint, which has no earlier position to compare with.
    const bool scrolled = lastThumbStart != -1 && thumbStart != lastThumbStart;
    if (isMouseOver || isMouseDown || scrolled)
        fade->setValue (1.0f);
    lastThumbStart = thumbStart;

    if (! fade->isRunning())
    {
        // The bar may be deleted before the fade ends.
        juce::Component::SafePointer<juce::ScrollBar> target (&bar);
        fade->animateToAtSpeed (0.0f, 1.0f / fadeTime, [target] (float&) {
            if (target != nullptr)
                target->repaint();
        });
    }

    // Full down to a fade of 0.33, then a cubic fall: 0.165 gives 0.5 cubed, 0.125. A minimum
    // opacity of 0.2 lifts that to 0.3.
    auto o = std::pow (juce::jlimit (0.0f, 1.0f, fade->getValue() / fullyShownShare), 3.0f);
    o = o * (1.0f - minimumOpacity) + minimumOpacity;
    const auto alpha = o <= 0.0f ? 0 : o >= 1.0f ? 255 : juce::roundToInt (o * 255.0f);
    g.setColour (bar.findColour (juce::ScrollBar::thumbColourId).withAlpha ((juce::uint8) alpha));

    const auto thumb = isVertical ? juce::Rectangle<int> (x, thumbStart, width, thumbSize)
                                  : juce::Rectangle<int> (thumbStart, y, thumbSize, height);
    g.fillRoundedRectangle (thumb.reduced (1).toFloat(), thumbCornerSize);
}
} // namespace view
