/*
 * Draws a section title as a row: a highlighted label over the body colour, with a rounded bar
 * along the bottom edge.
 */
#include "SettingsHeader.h"

#include "StyleSheet.h"

namespace view
{
namespace
{
constexpr float headerFontHeight = 30.0f;
constexpr float underlineHeight = 3.0f;
} // namespace

SettingsHeader::SettingsHeader (const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (style::fonts::panel (headerFontHeight));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::highlight));
    addAndMakeVisible (label);
    // The label's text is also the component's title, which JUCE hands to screen readers.
    setTitle (text);
    setSize (1, defaultHeight);
}

void SettingsHeader::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
    g.setColour (juce::Colour (style::colours::accent::amber));
    // At the default height of 40 the bar spans y 37 to 40, with ends rounded by 1.5.
    g.fillRoundedRectangle (0.0f, (float) getHeight() - underlineHeight, (float) getWidth(), underlineHeight,
                            underlineHeight / 2.0f);
}

void SettingsHeader::resized()
{
    label.setBounds (getLocalBounds());
}
} // namespace view
