/*
 * Shows who is signed in, with a spinner in place of the name and e-mail until both are known.
 * Changes to the account's two data values go into the labels, and the labels' texts then decide
 * whether the tween heads for the details or the spinner. applyReveal turns the tween's value into
 * transparency and visibility for both sides. Log out is passed straight to the account.
 */
#include "UserAccount_LoggedIn.h"

#include "AccountPanelStyle.h"
#include "audio/ControllerManager.h"
#include "online/UserAccount.h"
#include "platform/AppDataFolders.h"
#include "view/StyleSheet.h"

namespace view
{
using namespace account_style;

namespace
{
constexpr float revealSpeed = 3.3333333f;
constexpr float nameHeight = 40.0f;
constexpr float emailHeight = 20.0f;

} // namespace

UserAccount_LoggedIn::UserAccount_LoggedIn (online::UserAccount& account)
    : displayName (account.getDataValue ("display_name")),
      email (account.getDataValue ("email")),
      headingLabel ({}, "Logged in as:")
{
    style::styleStaticLabel (headingLabel, style::fonts::main (textHeight), juce::Colour (titleMint), juce::Justification::centred);
    style::styleStaticLabel (nameLabel, style::fonts::bold (nameHeight), juce::Colour (style::colours::text::primary), juce::Justification::centred);
    style::styleStaticLabel (emailLabel, style::fonts::bold (emailHeight), juce::Colour (style::colours::text::dim), juce::Justification::centred);
    addAndMakeVisible (headingLabel);
    // The labels and the spinner are added hidden; the update at the end of the constructor
    // decides which of them show first.
    addChildComponent (nameLabel);
    addChildComponent (emailLabel);
    spinner.setColour (juce::Colour (style::colours::outline::normal));
    addChildComponent (spinner);

    const auto follow = [this] (data::DataValue* value, juce::Label& label)
    {
        // The account may have no such value; its label then stays empty and nothing is
        // registered.
        if (value == nullptr)
            return;
        value->addCallback (
            handles,
            [this, &label] (juce::var& v)
            {
                // The label must be set before the update, which reads the label texts and not the
                // data values.
                label.setText (v.toString(), juce::dontSendNotification);
                updateDetailsVisibility (false);
            },
            this);
    };
    follow (displayName, nameLabel);
    follow (email, emailLabel);

    styleAccountButton (logoutButton, "Log out", makeGlyph (Glyph::logout));
    logoutButton.addOnClick (handles,
                             [&account] (bool clicked)
                             {
                                 if (clicked)
                                     account.logout (platform::getVendorDataFolder());
                             });
    addAndMakeVisible (logoutButton);

    // The first state is applied without a fade, so the view opens on either the details or the
    // spinner.
    updateDetailsVisibility (true);
}

UserAccount_LoggedIn::~UserAccount_LoggedIn() { handles.clear(); }

// Cross-fades the two sides: at v = 0.25 the labels have alpha 0.25 and the spinner 0.75, and both
// are visible. At 0 the labels are hidden, at 1 the spinner is, so a side that has faded out is
// not left visible at zero alpha.
void UserAccount_LoggedIn::applyReveal (float v)
{
    nameLabel.setAlpha (v);
    emailLabel.setAlpha (v);
    nameLabel.setVisible (v > 0.0f);
    emailLabel.setVisible (v > 0.0f);
    spinner.setAlpha (1.0f - v);
    spinner.setVisible (1.0f - v > 0.0f);
}

void UserAccount_LoggedIn::updateDetailsVisibility (bool immediately)
{
    // An account without user details has nothing to wait for, so it never shows the spinner.
    const bool noDetails = displayName == nullptr || email == nullptr;
    // When both values exist, one empty text is enough to keep the spinner: a name without an
    // e-mail gives target 0.
    const bool shown = noDetails || (nameLabel.getText().isNotEmpty() && emailLabel.getText().isNotEmpty());
    const auto target = shown ? 1.0f : 0.0f;

    if (immediately)
    {
        // The tween's value is set along with the components, so a later fade starts from what is
        // on screen.
        revealTween.setValue (target);
        applyReveal (target);
        return;
    }
    revealTween.animateToAtSpeed (target, revealSpeed, [this] (float& v) { applyReveal (v); });
}

void UserAccount_LoggedIn::resized()
{
    const auto w = getWidth();
    headingLabel.setBounds (0, 20, w, 20);
    nameLabel.setBounds (0, 50, w, 40);
    emailLabel.setBounds (0, 92, w, 20);
    // The spinner's 62 pixels cover the space of both labels, from the name's top at 50 to the
    // e-mail's bottom at 112.
    spinner.setBounds ((w - 40) / 2, 50, 40, 62);
    logoutButton.setBounds (bottomStrip (getLocalBounds()));
}
} // namespace view
