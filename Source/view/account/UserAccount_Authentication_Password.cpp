/*
 * Collects an e-mail address and a password and passes them to the account to start a login. The
 * Login button and the Return key in the password field both end in submit, while Return in the
 * e-mail field just moves on to the password. The constructor styles both fields the same way and
 * registers this panel as their listener, which is how the Return key gets here.
 */
#include "UserAccount_Authentication_Password.h"

#include "AccountPanelStyle.h"
#include "audio/ControllerManager.h"
#include "data/StringConstants.h"
#include "data/TextConstants.h"
#include "online/UserAccount.h"
#include "platform/AppDataFolders.h"
#include "view/StyleSheet.h"

namespace view
{
using namespace account_style;

namespace
{
constexpr juce::uint8 halfAlpha = 0x80;
constexpr int iconIndent = 34;
constexpr int textTopIndent = 10;
constexpr int maxFieldWidth = 300;
} // namespace

UserAccount_Authentication_Password::UserAccount_Authentication_Password (online::UserAccount& accountToUse)
    : account (accountToUse),
      envelopeIcon (makeGlyph (Glyph::envelope), false),
      padlockIcon (makeGlyph (Glyph::padlock), false)
{
    setWantsKeyboardFocus (true);
    styleField (emailEditor, data::decryptStringConstant (data::text_constants::accountEmailHint));
    styleField (passwordEditor, data::decryptStringConstant (data::text_constants::accountPasswordHint));
    emailEditor.setTitle ("E-mail");
    passwordEditor.setTitle ("Password");

    // The icons are added after the fields and so lie on top of them. They let clicks through, so
    // a click on an icon still lands in the field below.
    for (auto* icon : { &envelopeIcon, &padlockIcon })
    {
        icon->setColour (0, juce::Colour (style::colours::text::primary).withAlpha (halfAlpha));
        icon->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*icon);
    }

    styleAccountButton (loginButton, "Login", makeGlyph (Glyph::arrow));
    loginButton.addOnClick (handles,
                            [this] (bool clicked)
                            {
                                if (clicked)
                                    submit();
                            });
    addAndMakeVisible (loginButton);
}

UserAccount_Authentication_Password::~UserAccount_Authentication_Password()
{
    // The login callback is dropped first, then both editors let go of the look-and-feel this
    // panel owns, so neither refers to it while the members are destroyed.
    handles.clear();
    emailEditor.setLookAndFeel (nullptr);
    passwordEditor.setLookAndFeel (nullptr);
}

void UserAccount_Authentication_Password::styleField (juce::TextEditor& editor, const juce::String& hint)
{
    editor.setMultiLine (false, false);
    // With this off, Return is reported to the listener instead of adding a line.
    editor.setReturnKeyStartsNewLine (false);
    editor.setReadOnly (false);
    editor.setScrollbarsShown (false);
    editor.setCaretVisible (true);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (style::colours::outline::normal).withAlpha (halfAlpha));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (style::colours::outline::normal).withAlpha (halfAlpha));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (style::colours::text::primary).withAlpha (halfAlpha));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (style::colours::text::primary));
    editor.setFont (style::fonts::main (textHeight));
    // setFont affects text added later; this call also covers text already in the editor.
    editor.applyFontToAllText (style::fonts::main (textHeight));
    editor.setTextToShowWhenEmpty (hint, juce::Colour (style::colours::text::primary).withAlpha (halfAlpha));
    // The icon covers 8 to 22 pixels from the field's left edge, so an indent of 34 keeps the text
    // clear of it.
    editor.setIndents (iconIndent, textTopIndent);
    editor.addListener (this);
    editor.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (editor);
}

void UserAccount_Authentication_Password::submit()
{
    account.startPasswordLogin (emailEditor.getText(), passwordEditor.getText(), platform::getVendorDataFolder());
}

void UserAccount_Authentication_Password::clearPassword() { passwordEditor.clear(); }

void UserAccount_Authentication_Password::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &emailEditor)
    {
        // With the caret at the end, further typing adds to a password already entered instead of
        // going in front of it.
        passwordEditor.setCaretPosition (passwordEditor.getText().length());
        passwordEditor.grabKeyboardFocus();
        return;
    }
    // Return in the password field takes the keyboard focus away before the login starts.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
    submit();
}

void UserAccount_Authentication_Password::resized()
{
    const auto w = getWidth();
    const auto f = juce::jmin (w - 20, maxFieldWidth);
    const auto x = (w - f) / 2;
    // Positions count from the middle line. With a height of 300, m is 150: the e-mail field spans
    // 52 to 90 and the password field 110 to 148. Each icon starts 12 pixels below its field's
    // top, which centres 14 pixels in 38.
    const auto m = getHeight() / 2;
    emailEditor.setBounds (x, m - 98, f, fieldHeight);
    envelopeIcon.setBounds (x + 8, m - 86, 14, 14);
    passwordEditor.setBounds (x, m - 40, f, fieldHeight);
    padlockIcon.setBounds (x + 8, m - 28, 14, 14);
    loginButton.setBounds (bottomStrip (getLocalBounds()));
}
} // namespace view
