/*
 * Fills the component with one icon whose colour and tween both start at the same fully
 * transparent white, so nothing shows until setIconColour changes it.
 */
#include "view/toolkit/ButtonOverlay.h"

#include "view/toolkit/EmbeddedIcons.h"

namespace view
{
ButtonOverlay::ButtonOverlay() : icon (makeIcon (EmbeddedIcon::roundedSquare), true)
{
    colourTween.setValue (juce::Colour (hiddenColour));
    icon.removeShadow();
    setIconColour (colourTween.getValue());
    addAndMakeVisible (icon);
}

void ButtonOverlay::setIconColour (juce::Colour colour)
{
    icon.setColour (1, colour);
}

void ButtonOverlay::resized()
{
    icon.setBounds (getLocalBounds());
}
} // namespace view
