#include "SequencerContextBase.h"

#include "view/Style.h"

namespace view
{
namespace
{
constexpr int regularFontSlot = 2;
constexpr float labelFontHeight = 16.0f;
const juce::Colour backgroundColour { 0xff292a2c };
const juce::Colour headerBandColour { 0xff3c3e41 };
const juce::Colour textColour { 0xffd0d2d6 };
const juce::Colour headerShadeColour = juce::Colours::black.withAlpha ((juce::uint8) 0x1a);
constexpr int dividerGap = 4;

juce::Font regularFont (float height)
{
    return Style::getInstance()->getFont (regularFontSlot, height);
}
} // namespace

SequencerContextBase::SequencerContextBase (const juce::String& panelName)
    : name (panelName), headerFont (regularFont (labelFontHeight))
{
    setName (panelName);
    setOpaque (true);
}

SequencerContextBase::~SequencerContextBase() = default;

void SequencerContextBase::paint (juce::Graphics& g)
{
    const int width = getWidth();
    g.fillAll (backgroundColour);

    g.setColour (accentColour);
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, width, juce::jmax (stripHeight, 0)).toFloat(), 1.0f);

    const int bandHeight = juce::jmax (headerHeight - stripHeight, 0);
    const juce::Rectangle<int> band (0, stripHeight, width, bandHeight);
    g.setColour (headerBandColour);
    g.fillRect (band);

    if (width > 0)
    {
        g.setColour (headerShadeColour);
        g.fillRect (0, stripHeight + bandHeight + 1, width, 1);
    }

    g.setColour (textColour);
    g.setFont (headerFont);
    g.drawFittedText (headerText, band, juce::Justification::centred, 1, 0.0f);
}

void SequencerContextBase::setHeaderText (const juce::String& text)
{
    headerText = text;
    repaint();
}

void SequencerContextBase::setAccentColour (juce::Colour colour)
{
    accentColour = colour;
    repaint();
}

void SequencerContextBase::drawDividerColumn (juce::Graphics& g, int x) const
{
    const int top = stripHeight + headerHeight + dividerGap;
    const int bottom = getHeight() - dividerGap;
    if (bottom <= top)
        return;

    g.fillRect (juce::Rectangle<float> ((float) x, (float) top, 1.0f, (float) (bottom - top)));
}

void styleSequencerLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (regularFont (labelFontHeight));
    label.setColour (juce::Label::textColourId, textColour);
}
} // namespace view
