/*
 * Builds a group heading from a label that fills the component and a thin rectangle along its
 * bottom edge. The constructor sets the look once, and resized() places both parts from the
 * current size.
 */
#include "ContentSubLabel.h"

#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float textHeight = 33.6f;
constexpr int subLabelBarHeight = 3;
} // namespace

ContentSubLabel::ContentSubLabel (const juce::String& text)
{
    label.setJustificationType (juce::Justification::bottomLeft);
    label.setFont (style::fonts::main (textHeight));
    label.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label.setBorderSize (juce::BorderSize<int> (2, 4, 2, 0));
    // Clicks on the text fall through to the heading component behind it.
    label.setInterceptsMouseClicks (false, false);
    label.setText (text, juce::dontSendNotification);
    bar.setFill (juce::Colour (style::colours::text::primary));
    addAndMakeVisible (label);
    addAndMakeVisible (bar);
}

void ContentSubLabel::resized()
{
    label.setBounds (getLocalBounds());
    // The bar takes the lowest 3 pixels: at a height of 46 it starts at y = 43. An unchanged strip
    // is not set again.
    const juce::Parallelogram<float> strip (juce::Rectangle<float> (0.0f, (float) (getHeight() - subLabelBarHeight),
                                                                    (float) getWidth(), (float) subLabelBarHeight));
    if (bar.getRectangle() != strip)
        bar.setRectangle (strip);
}
} // namespace view
