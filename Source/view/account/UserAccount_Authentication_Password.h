#pragma once

#include "LookAndFeel_TextEntryRounded.h"
#include "data/CallbackList.h"
#include "view/toolkit/Button2.h"
#include "view/toolkit/Icon.h"

namespace online
{
class UserAccount;
}

namespace view
{
/** Signing in with e-mail and password. */
class UserAccount_Authentication_Password : public juce::Component, private juce::TextEditor::Listener
{
public:
    explicit UserAccount_Authentication_Password (online::UserAccount& account);
    ~UserAccount_Authentication_Password() override;

    /** Hands both fields to the account as typed; the login request reports what is missing. */
    void submit();

    /** Forgets the password once it has served, so the next person at the machine finds it empty. */
    void clearPassword();

    juce::TextEditor& getEmailEditor() noexcept { return emailEditor; }
    juce::TextEditor& getPasswordEditor() noexcept { return passwordEditor; }
    Button2& getLoginButton() noexcept { return loginButton; }

    void resized() override;

private:
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void styleField (juce::TextEditor& editor, const juce::String& hint);

    online::UserAccount& account;
    LookAndFeel_TextEntryRounded<juce::LookAndFeel_V4> lookAndFeel { 5.0f, 1.0f, 1.0f };
    data::CallbackHandles handles;
    juce::TextEditor emailEditor, passwordEditor { {}, (juce::juce_wchar) '*' };
    Icon envelopeIcon, padlockIcon;
    Button2 loginButton;

    static constexpr int fieldHeight = 38;
};
} // namespace view
