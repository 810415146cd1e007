/*
 * Declares the sign-in error panel, whose texts can be set and read back and whose button is
 * exposed to callers.
 */
#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Button2.h"
#include "view/toolkit/Icon.h"

namespace online
{
class UserAccount;
}

namespace view
{
/** Reports a failed sign-in; "Ok" returns to the sign-in choice. */
class UserAccount_Error : public juce::Component
{
public:
    // The account is not stored as a member, but the Ok callback keeps this reference, so the
    // account must outlive the panel.
    explicit UserAccount_Error (online::UserAccount& account);
    ~UserAccount_Error() override;

    void setTitle (const juce::String& text);
    void setMessage (const juce::String& text);

    juce::String getTitleText() const { return titleLabel.getText(); }
    juce::String getMessageText() const { return messageEditor.getText(); }
    Button2& getOkButton() noexcept { return okButton; }

    void resized() override;

private:
    data::CallbackHandles handles;
    juce::Label titleLabel;
    Icon alertIcon;
    juce::TextEditor messageEditor;
    Button2 okButton;
};
} // namespace view
