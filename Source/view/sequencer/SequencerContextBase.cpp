/*
 * Draws the frame that the context panels share and holds its header text and accent colour.
 * Changing either one repaints the panel. Derived panels paint this frame first, then set a colour
 * and ask for divider columns at the edges of their own sections.
 */
#include "SequencerContextBase.h"

#include "view/StyleSheet.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/PaddingBase.h"

namespace view
{
namespace
{
constexpr float labelFontHeight = 16.0f;
const juce::Colour headerShadeColour = juce::Colours::black.withAlpha ((juce::uint8) 0x1a);
constexpr int dividerGap = 4;
} // namespace

SequencerContextBase::SequencerContextBase (const juce::String& panelName)
    : name (panelName), headerFont (style::fonts::panel (labelFontHeight))
{
    setName (panelName);
    setOpaque (true);
}

SequencerContextBase::~SequencerContextBase() = default;

void SequencerContextBase::setUpRotateButton (Button& button, int shape, SequencerIcon icon)
{
    button.setShape (shape);
    auto drawable = makeSequencerIcon (icon);
    // The icon is recoloured while it is still owned here, since the button takes it over below. A
    // missing drawable skips this step.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colour (style::colours::icon::fillKey), juce::Colour (style::colours::text::primary));
    button.setIcon (std::move (drawable));
    if (auto* iconButton = button.getIcon())
        iconButton->setPadding (std::make_unique<PaddingProportional> (0.1f, 0.1f, 0.1f, 0.1f));
}

void SequencerContextBase::paint (juce::Graphics& g)
{
    const int width = getWidth();
    g.fillAll (juce::Colour (style::colours::panel::body));

    g.setColour (accentColour);
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, width, juce::jmax (stripHeight, 0)).toFloat(), 1.0f);

    // The header height includes the accent strip: 20 less 2 leaves a band of 18 pixels, from y 2
    // to 19. The shade line below is drawn at y 21.
    const int bandHeight = juce::jmax (headerHeight - stripHeight, 0);
    const juce::Rectangle<int> band (0, stripHeight, width, bandHeight);
    g.setColour (juce::Colour (style::colours::panel::header));
    g.fillRect (band);

    if (width > 0)
    {
        g.setColour (headerShadeColour);
        g.fillRect (0, stripHeight + bandHeight + 1, width, 1);
    }

    g.setColour (juce::Colour (style::colours::text::primary));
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
    // With the default heights a divider starts at 2 + 20 + 4 = 26. In a panel 98 high it ends at
    // 94, so it is 68 pixels long. A panel too low for that gets no divider.
    const int top = stripHeight + headerHeight + dividerGap;
    const int bottom = getHeight() - dividerGap;
    if (bottom <= top)
        return;

    g.fillRect (juce::Rectangle<float> ((float) x, (float) top, 1.0f, (float) (bottom - top)));
}

void styleSequencerLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (style::fonts::panel (labelFontHeight));
    label.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
}
} // namespace view
