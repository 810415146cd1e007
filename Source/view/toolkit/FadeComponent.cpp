/*
 * Fills its area with one colour at the tween's opacity, starting opaque and letting clicks
 * through.
 */
#include "FadeComponent.h"

namespace view
{
FadeComponent::FadeComponent (juce::Colour colourToUse) : colour (colourToUse)
{
    setInterceptsMouseClicks (false, false);
    tween.setValue (1.0f);
}

void FadeComponent::paint (juce::Graphics& g)
{
    const auto v = tween.getValue();
    if (v <= 0.0f)
        return;

    // Values above 1 count as opaque; 0.2 gives 51.
    const auto alpha = v >= 1.0f ? (juce::uint8) 255 : (juce::uint8) juce::roundToInt (v * 255.0f);
    g.fillAll (colour.withAlpha (alpha));
}
} // namespace view
