#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Button2.h"
#include "view/toolkit/SatelliteSpinner.h"

namespace online
{
class UserAccount;
}

namespace view
{
/** Shows a sign-in under way with the account's status text; "Cancel" stops it. */
class UserAccount_AttemptingAuthentication : public juce::Component
{
public:
    explicit UserAccount_AttemptingAuthentication (online::UserAccount& account);
    ~UserAccount_AttemptingAuthentication() override;

    juce::String getStatusText() const { return statusEditor.getText(); }
    Button2& getCancelButton() noexcept { return cancelButton; }

    void resized() override;

private:
    data::CallbackHandles handles;
    SatelliteSpinner spinner;
    juce::TextEditor statusEditor;
    Button2 cancelButton;
};
} // namespace view
