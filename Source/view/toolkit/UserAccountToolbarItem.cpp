/*
 * Shows a login state as the colour of one icon button and flips a boolean value when the button
 * is clicked. Changes of loginState arrive through a callback and go to recolour, which derives
 * the other shades from the base colour. Both callbacks are registered with the same handles.
 */
#include "UserAccountToolbarItem.h"

#include "EmbeddedIcons.h"
#include "online/UserAccount.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr int stateLoggedIn = 2;
constexpr int stateNetworkError = 3;
constexpr int stateAuthenticationError = 4;
} // namespace

UserAccountToolbarItem::UserAccountToolbarItem (online::UserAccount& accountToShow, data::DataValue& valueToToggle)
    : account (accountToShow), menuValue (valueToToggle),
      iconButton (makeFilledIcon (EmbeddedIcon::user), "User Management Menu")
{
    iconButton.addOnClick (handles, [this] (bool) { menuValue.setValue (! (bool) menuValue.getValue(), &ownerTag); });
    addAndMakeVisible (iconButton);

    account.loginState.addCallback (handles, [this] (juce::var& state) { recolour ((int) state); }, &ownerTag);
}

UserAccountToolbarItem::~UserAccountToolbarItem()
{
    // Both callbacks capture this, so their handles go before any member is destroyed.
    handles.clear();
}

juce::Colour UserAccountToolbarItem::colourForState (int loginState)
{
    switch (loginState)
    {
        case online::UserAccount::signedOut: return juce::Colour (style::colours::accent::alertDark);
        case online::UserAccount::authenticating: return juce::Colour (style::colours::accent::attention);
        case stateLoggedIn: return juce::Colour (style::colours::text::primary);
        case stateNetworkError: return juce::Colour (0xff000000);
        case stateAuthenticationError: return juce::Colour (style::colours::accent::alert);
        default: return juce::Colour (0xffff00ff);
    }
}

void UserAccountToolbarItem::recolour (int loginState)
{
    const auto h = colourForState (loginState);
    // The black of a network error becomes a dark grey of about 42 per channel on hover. States
    // below signedOut or above 4 keep their base colour instead.
    auto onHover = h.brighter (0.2f);
    if (loginState == stateLoggedIn)
        onHover = juce::Colour (style::colours::text::highlight);
    else if (loginState < online::UserAccount::signedOut || loginState > stateAuthenticationError)
        onHover = h;

    iconButton.setFillColours (h, h.darker (0.2f), onHover, h.darker (0.2f).brighter (0.2f));
}

void UserAccountToolbarItem::resized()
{
    iconButton.setBounds (getLocalBounds());
}
} // namespace view
