#pragma once

#include "Tween.h"

namespace view
{
/** Fills itself with one colour whose opacity is its tween's value; the owner moves the
    tween and repaints from the callback. */
class FadeComponent : public juce::Component
{
public:
    explicit FadeComponent (juce::Colour colourToUse);

    void paint (juce::Graphics& g) override;

    Tween<float> tween { *this };

private:
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FadeComponent)
};
} // namespace view
