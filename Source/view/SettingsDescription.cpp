/*
 * Shows one line of explanatory text as a row: the constructor styles a label that fills the row,
 * and paint lays the panel's body colour behind it.
 */
#include "SettingsDescription.h"

#include "StyleSheet.h"

namespace view
{
namespace
{
constexpr float fontHeight = 19.2f;
constexpr float textDarkening = 0.4f;
} // namespace

SettingsDescription::SettingsDescription (const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (style::fonts::main (fontHeight));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary).darker (textDarkening));
    addAndMakeVisible (label);
    // The height counts; the width of 1 gives way when the page lays out the row.
    setSize (1, defaultHeight);
}

void SettingsDescription::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
}

void SettingsDescription::resized()
{
    label.setBounds (getLocalBounds());
}
} // namespace view
