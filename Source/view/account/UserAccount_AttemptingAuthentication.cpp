/*
 * Shows a spinner, the account's status text and a Cancel button while a sign-in is running. The
 * constructor ties the account's status message to the text box and a click on the button to
 * cancelAuthentication. The click callback keeps a reference to the account, so the account must
 * outlive it.
 */
#include "UserAccount_AttemptingAuthentication.h"

#include "AccountPanelStyle.h"
#include "online/UserAccount.h"
#include "view/StyleSheet.h"

namespace view
{
using namespace account_style;

namespace
{
constexpr int spinnerSize = 100;
}

UserAccount_AttemptingAuthentication::UserAccount_AttemptingAuthentication (online::UserAccount& account)
{
    addAndMakeVisible (spinner);

    styleReadOnlyText (statusEditor, juce::Colour (style::colours::text::primary));
    statusEditor.setWantsKeyboardFocus (false);
    addAndMakeVisible (statusEditor);
    account.statusMessage.addCallback (
        handles, [this] (juce::var& v) { statusEditor.setText (v.toString(), false); }, this);

    styleAccountButton (cancelButton, "Cancel", makeGlyph (Glyph::cancel));
    cancelButton.addOnClick (handles,
                             [&account] (bool clicked)
                             {
                                 if (clicked)
                                     account.cancelAuthentication();
                             });
    addAndMakeVisible (cancelButton);
}

// The status callback writes to statusEditor, so the handles are cleared before the members are
// destroyed.
UserAccount_AttemptingAuthentication::~UserAccount_AttemptingAuthentication() { handles.clear(); }

void UserAccount_AttemptingAuthentication::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto spinnerTop = (h - spinnerSize) / 2;
    spinner.setBounds ((w - spinnerSize) / 2 + 20, spinnerTop, spinnerSize, spinnerSize);

    // The text fills the room between spinner and bottom strip, 20 pixels clear of both. When
    // above is smaller than below, its height becomes 0 and its top moves up to above.
    const auto below = spinnerTop + spinnerSize + 20;
    const auto above = h - juce::jmin (h, bottomStripHeight) - 20;
    statusEditor.setBounds (20, juce::jmin (above, below), juce::jmax (0, w - 40), juce::jmax (0, above - below));
    cancelButton.setBounds (bottomStrip (getLocalBounds()));
}
} // namespace view
