/*
 * Gives the shared style object's typefaces at a requested height and applies a font, colour and
 * justification to labels.
 */
#include "StyleSheet.h"

#include "Style.h"

namespace view::style
{
namespace fonts
{
    // withHeight returns a copy, so the shared font keeps its own height. The result of
    // getInstance is used directly: these functions must not run while Style is being constructed,
    // when it returns null.
    juce::Font main (float height) { return Style::getInstance()->mainFont.withHeight (height); }
    juce::Font light (float height) { return Style::getInstance()->lightFont.withHeight (height); }
    juce::Font panel (float height) { return Style::getInstance()->mainFont.withHeight (height); }
    juce::Font heavy (float height) { return Style::getInstance()->heavyFont.withHeight (height); }
    juce::Font display (float height) { return Style::getInstance()->displayFont.withHeight (height); }
    juce::Font name (float height) { return Style::getInstance()->mainFont.withHeight (height); }
    juce::Font bold (float height) { return Style::getInstance()->boldFont.withHeight (height); }
} // namespace fonts

void styleLabel (juce::Label& label, const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
}

void styleStaticLabel (juce::Label& label, const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    styleLabel (label, font, colour, justification);
    // The second false makes child components let clicks through as well.
    label.setInterceptsMouseClicks (false, false);
}
} // namespace view::style
