/*
 * Lays out the store's top strip, with the logo and title at the left and a square account button
 * at the right, over a dark background.
 */
#include "ExpansionBrowserHeader.h"

#include "view/StyleSheet.h"

namespace view
{
namespace
{
LogoTitle::Options titleOptions()
{
    LogoTitle::Options options;
    options.logoSize = 46;
    options.titleFontHeight = 36.0f;
    options.subtitleFontHeight = 36.0f;
    options.gap = 5;
    options.subtitleFont = style::fonts::light (24.0f);
    options.subtitleOffsetY = -1;
    options.centred = false;
    return options;
}
} // namespace

ExpansionBrowserHeader::ExpansionBrowserHeader (online::UserAccount& account, data::DataValue& showAccountPanel)
    : logoTitle ("Tessarin", "Expansions", titleOptions()), accountButton (account, showAccountPanel)
{
    setOpaque (true);
    addAndMakeVisible (logoTitle);
    accountButton.setTitle ("Account");
    addAndMakeVisible (accountButton);
}

void ExpansionBrowserHeader::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::background::dark));
}

void ExpansionBrowserHeader::resized()
{
    const auto w = getWidth(), h = getHeight();
    logoTitle.setTopLeftPosition (4, 3);
    // The button's side is the height less 2 pixels above and below: at 800 by 50 it is 46 wide
    // and starts at x = 752, ending 2 pixels from the edge.
    accountButton.setBounds (std::max (0, w - h + 2), 2, std::max (0, h - 4), std::max (0, h - 4));
}
} // namespace view
