/*
 * Paints a label whose text is cut from the start: drawLabel fills the background, then draws what
 * fitFromTheEnd leaves for the width inside the border.
 */
#include "LookAndFeel_PathLabel.h"

namespace view::juce_look_and_feels
{
namespace
{
constexpr float disabledAlpha = 0.5f;
const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
} // namespace

juce::String LookAndFeel_PathLabel::fitFromTheEnd (const juce::String& text, const juce::Font& font, float width)
{
    if (font.getStringWidthFloat (text) <= width)
        return text;

    // The fewest characters dropped from the start that let the rest fit after the ellipsis.
    auto fits = text.length();
    // Dropping tooLong characters is known not to fit, dropping fits is the best so far. When 7 of
    // 12 must go, 6 fails, 9 fits, 7 fits, and the gap of 1 ends the search. If nothing fits, the
    // ellipsis stands alone.
    auto tooLong = 0;
    while (fits - tooLong > 1)
    {
        const auto start = (fits + tooLong) / 2;
        if (font.getStringWidthFloat (ellipsis + text.substring (start)) <= width)
            fits = start;
        else
            tooLong = start;
    }
    return ellipsis + text.substring (fits);
}

void LookAndFeel_PathLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    // The open editor shows the text itself.
    if (label.isBeingEdited())
        return;

    const auto font = getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    const auto alpha = label.isEnabled() ? 1.0f : disabledAlpha;
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (font);
    g.drawText (fitFromTheEnd (label.getText(), font, (float) area.getWidth()), area, label.getJustificationType(), false);
}
} // namespace view::juce_look_and_feels
