/*
 * Paints the frame only while the inherited flag is set.
 */
#include "HighlightComponent.h"

namespace view
{
namespace
{
constexpr float cornerSize = 6.0f;
constexpr float lineThickness = 2.0f;
} // namespace

HighlightComponent::HighlightComponent()
{
    setInterceptsMouseClicks (false, false);
}

void HighlightComponent::paint (juce::Graphics& g)
{
    if (! highlighted)
        return;

    g.setColour (juce::Colour (markerColour));
    // A stroke is centred on its path, so the inset of 2 / 2 = 1 pixel keeps its outer half inside
    // the bounds.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (lineThickness / 2.0f), cornerSize, lineThickness);
}
} // namespace view
