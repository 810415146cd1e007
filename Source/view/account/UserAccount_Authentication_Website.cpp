/*
 * Offers sign-in through the web browser: a message, a logo and a button whose click has the
 * account start the website login, with the vendor data folder as its argument. The click callback
 * refers to the account directly, so the account must outlive it.
 */
#include "UserAccount_Authentication_Website.h"

#include "AccountPanelStyle.h"
#include "audio/ControllerManager.h"
#include "online/UserAccount.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "platform/AppDataFolders.h"
#include "view/StyleSheet.h"

namespace view
{
using namespace account_style;

UserAccount_Authentication_Website::UserAccount_Authentication_Website (online::UserAccount& account)
    : messageLabel ({}, "Authenticate using your web browser.\n\nThis will open the Tessarin website and allow you to authorize."),
      logo (makeIcon (EmbeddedIcon::logo), false)
{
    // The panel's empty area lets clicks through to what lies behind it, while its children can
    // still be clicked.
    setInterceptsMouseClicks (false, true);

    messageLabel.setFont (style::fonts::main (textHeight));
    messageLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setEditable (false);
    addAndMakeVisible (messageLabel);

    logo.setColour (0, juce::Colour (style::colours::text::primary));
    logo.setColour (1, juce::Colour (style::colours::text::primary));
    logo.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (logo);

    styleAccountButton (openButton, "Open website", makeGlyph (Glyph::arrow));
    openButton.addOnClick (handles,
                           [&account] (bool clicked)
                           {
                               if (clicked)
                                   account.startWebsiteLogin (platform::getVendorDataFolder());
                           });
    addAndMakeVisible (openButton);
}

UserAccount_Authentication_Website::~UserAccount_Authentication_Website() { handles.clear(); }

void UserAccount_Authentication_Website::resized()
{
    const auto w = getWidth();
    messageLabel.setBounds (40, 30, juce::jmax (0, w - 80), 100);
    // The logo keeps its size of 340 by 34 at any width. With w = 400 it starts at x = 30; with w
    // = 300 it starts at -20 and is cut off equally on both sides.
    logo.setBounds ((w - 340) / 2, 160, 340, 34);
    openButton.setBounds (bottomStrip (getLocalBounds()));
}
} // namespace view
