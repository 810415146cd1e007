#include "PopupLookAndFeel.h"

#include "Style.h"

namespace view::juce_look_and_feels
{
namespace
{
constexpr juce::uint32 highlightedBackground = 0x66add8e6;
constexpr int menuBorderSize = 1;
} // namespace

PopupLookAndFeel::PopupLookAndFeel()
{
    const auto* style = Style::getInstance();
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (highlightedBackground));
    setColour (juce::PopupMenu::highlightedTextColourId, style->getColour (16));
    setColour (juce::PopupMenu::textColourId, style->getColour (13));

    // Clears the framework's typeface cache when this changes the typeface.
    setDefaultSansSerifTypeface (style->fonts[0].getTypefacePtr());
}

void PopupLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto* style = Style::getInstance();
    g.setColour (style->getColour (10));
    g.fillRect (0, 0, width, height);
    g.setColour (style->getColour (13));
    g.drawRect (0, 0, width, height, 1);
}

int PopupLookAndFeel::getPopupMenuBorderSize()
{
    return menuBorderSize;
}
} // namespace view::juce_look_and_feels
