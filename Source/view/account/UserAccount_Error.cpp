/*
 * Shows a title, an alert icon and a message for a sign-in that failed, all in the error colour,
 * with an Ok button below. The owner fills in the texts through setTitle and setMessage. Ok does
 * not hide the view itself: it sets the account's login state to signedOut, and whatever follows
 * that state has to react.
 */
#include "UserAccount_Error.h"

#include "AccountPanelStyle.h"
#include "online/UserAccount.h"
#include "view/StyleSheet.h"

namespace view
{
using namespace account_style;

UserAccount_Error::UserAccount_Error (online::UserAccount& account)
    : titleLabel ({}, "Error"), alertIcon (makeGlyph (Glyph::alert), false)
{
    titleLabel.setFont (style::fonts::main (textHeight));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::error));
    titleLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    alertIcon.setColour (0, juce::Colour (style::colours::text::error));
    alertIcon.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (alertIcon);

    styleReadOnlyText (messageEditor, juce::Colour (style::colours::text::error));
    // The message takes no mouse input, so it cannot be selected or scrolled with the mouse.
    messageEditor.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (messageEditor);

    styleAccountButton (okButton, "Ok", makeGlyph (Glyph::ok));
    okButton.addOnClick (handles,
                         [&account] (bool clicked)
                         {
                             if (clicked)
                                 account.loginState.setValue (static_cast<int> (online::UserAccount::signedOut), nullptr);
                         });
    addAndMakeVisible (okButton);
}

UserAccount_Error::~UserAccount_Error() { handles.clear(); }

void UserAccount_Error::setTitle (const juce::String& text) { titleLabel.setText (text, juce::dontSendNotification); }

void UserAccount_Error::setMessage (const juce::String& text) { messageEditor.setText (text, false); }

void UserAccount_Error::resized()
{
    const auto w = getWidth();
    titleLabel.setBounds (0, 0, w, 50);
    alertIcon.setBounds ((w - 48) / 2, 60, 48, 48);
    // The box starts at 128 and ends 70 pixels above the bottom: at a height of 400 it is 202 high
    // and ends at 330. At 198 or less its height is 0.
    messageEditor.setBounds (10, 128, juce::jmax (0, w - 20), juce::jmax (0, getHeight() - 198));
    okButton.setBounds (bottomStrip (getLocalBounds()));
}
} // namespace view
