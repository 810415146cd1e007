#include "SettingsDescription.h"

#include "Style.h"

namespace view
{
namespace
{
constexpr float fontHeight = 19.2f;
constexpr float textDarkening = 0.4f;
} // namespace

SettingsDescription::SettingsDescription (const juce::String& text)
{
    const auto* style = Style::getInstance();
    label.setText (text, juce::dontSendNotification);
    label.setFont (style->getFont (0, fontHeight));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, style->getColour (13).darker (textDarkening));
    addAndMakeVisible (label);
    setSize (1, defaultHeight);
}

void SettingsDescription::paint (juce::Graphics& g)
{
    g.fillAll (Style::getInstance()->getColour (9));
}

void SettingsDescription::resized()
{
    label.setBounds (getLocalBounds());
}
} // namespace view
