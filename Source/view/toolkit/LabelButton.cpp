/*
 * Links a caption to its icon button through the button's hover list in one direction and direct
 * calls in the other. The button is held by reference and must outlive the caption.
 */
#include "view/toolkit/LabelButton.h"

namespace view
{
LabelButton::LabelButton (IconButton& button, juce::Colour normal, juce::Colour hover)
    : TooltipSource (button.getTooltip()), iconButton (button), normalColour (normal), hoverColour (hover)
{
    // Qualified because juce::Label brings a getTooltip of its own.
    setTitle (TooltipSource::getTooltip());
    setColour (textColourId, normalColour);
    iconButton.addOnHoverChanged (handles, [this] (bool hovered) {
        // The caption stays lit when the button loses its hover while the pointer is on the
        // caption.
        setColour (textColourId, hovered || isMouseOver (true) ? hoverColour : normalColour);
    });
}

LabelButton::~LabelButton()
{
    handles.clear();
}

void LabelButton::mouseEnter (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;
    setColour (textColourId, hoverColour);
    iconButton.setHovered (true, false);
}

void LabelButton::mouseExit (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;
    setColour (textColourId, normalColour);
    // Keeps the button hovered when the pointer moves straight from the caption onto it.
    const auto overButton = iconButton.getLocalBounds().contains (event.getEventRelativeTo (&iconButton).getPosition());
    iconButton.setHovered (overButton, false);
}

void LabelButton::mouseDown (const juce::MouseEvent&)
{
    iconButton.pressFromCaption();
}
} // namespace view
