/*
 * Paints a label in three steps: the rounded background, the text unless the label is being
 * edited, and the outline on top. Both colour helpers work on 8-bit channels and cut off
 * fractions.
 */
#include "LookAndFeel_TESSettingsEntryLabel.h"

namespace view::juce_look_and_feels
{
namespace
{
constexpr float cornerSize = 4.0f;
constexpr float hoverLightening = 0.990099f;
constexpr float disabledAlpha = 0.5f;

juce::Colour lightenedForHover (juce::Colour colour)
{
    // Moves each channel about one percent of the way to white: 0 becomes 2, 100 becomes 101 and
    // 255 stays 255.
    const auto lighten = [] (juce::uint8 c) { return (juce::uint8) (255.0f - (float) (255 - c) * hoverLightening); };
    return juce::Colour (lighten (colour.getRed()), lighten (colour.getGreen()), lighten (colour.getBlue()),
                         colour.getAlpha());
}

juce::Colour scaledAlpha (juce::Colour colour, float factor)
{
    // Half strength turns an alpha of 255 into 127; the cap keeps a factor above 1 from
    // overflowing the byte.
    return colour.withAlpha ((juce::uint8) juce::jmin (255, (int) ((float) colour.getAlpha() * factor)));
}
} // namespace

void LookAndFeel_TESSettingsEntryLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto bounds = label.getLocalBounds().toFloat();

    auto background = label.findColour (juce::Label::backgroundColourId);
    // Passing false leaves out the label's children, so the pointer over an open text editor does
    // not count.
    if (label.isMouseOver (false))
        background = lightenedForHover (background);
    g.setColour (background);
    g.fillRoundedRectangle (bounds, cornerSize);

    // While editing, the text is left to the editor, as drawing it here too would show it twice.
    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : disabledAlpha;
        const auto font = getLabelFont (label);
        g.setColour (scaledAlpha (label.findColour (juce::Label::textColourId), alpha));
        g.setFont (font);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // As many lines as fit whole: a height of 40 with a font height of 15 gives 2. An area
        // lower than one line still gets 1.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (scaledAlpha (label.findColour (juce::Label::outlineColourId), alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRoundedRectangle (bounds, cornerSize, 1.0f);
}
} // namespace view::juce_look_and_feels
