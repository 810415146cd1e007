#include "SettingsHeader.h"

#include "Style.h"

namespace view
{
namespace
{
constexpr float fontHeight = 30.0f;
constexpr float underlineHeight = 3.0f;
} // namespace

SettingsHeader::SettingsHeader (const juce::String& text)
{
    const auto* style = Style::getInstance();
    label.setText (text, juce::dontSendNotification);
    label.setFont (style->getFont (2, fontHeight));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, style->getColour (16));
    addAndMakeVisible (label);
    setTitle (text);
    setSize (1, defaultHeight);
}

void SettingsHeader::paint (juce::Graphics& g)
{
    const auto* style = Style::getInstance();
    g.fillAll (style->getColour (9));
    g.setColour (style->getColour (3));
    g.fillRoundedRectangle (0.0f, (float) getHeight() - underlineHeight, (float) getWidth(), underlineHeight,
                            underlineHeight / 2.0f);
}

void SettingsHeader::resized()
{
    label.setBounds (getLocalBounds());
}
} // namespace view
