/*
 * Paints pop-up menus from the shared style colours; the constructor sets the item colours and
 * typeface, and the overrides draw the panel and its frame.
 */
#include "PopupLookAndFeel.h"

#include "Style.h"
#include "StyleSheet.h"

namespace view::juce_look_and_feels
{
namespace
{
// The alpha byte 0x66 is 102 of 255, so the highlight covers the dark panel at 40 percent.
constexpr juce::uint32 highlightedBackground = 0x66add8e6;
constexpr int menuBorderSize = 1;
} // namespace

PopupLookAndFeel::PopupLookAndFeel()
{
    const auto* style = Style::getInstance();
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (highlightedBackground));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (style::colours::text::highlight));
    setColour (juce::PopupMenu::textColourId, juce::Colour (style::colours::text::primary));

    // Clears the framework's typeface cache when this changes the typeface.
    setDefaultSansSerifTypeface (style->mainFont.getTypefacePtr());
}

void PopupLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colour (style::colours::background::dark));
    g.fillRect (0, 0, width, height);
    g.setColour (juce::Colour (style::colours::text::primary));
    g.drawRect (0, 0, width, height, 1);
}

int PopupLookAndFeel::getPopupMenuBorderSize()
{
    // Matches the 1 pixel frame drawn in drawPopupMenuBackground, so the items are laid out inside
    // it.
    return menuBorderSize;
}
} // namespace view::juce_look_and_feels
