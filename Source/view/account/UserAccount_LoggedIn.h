#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Button2.h"
#include "view/toolkit/Spinner_3Dot.h"
#include "view/toolkit/Tween.h"

namespace online
{
class UserAccount;
}

namespace data
{
class DataValue;
}

namespace view
{
/** The signed-in summary: the user's name and e-mail once known, and "Log out". */
class UserAccount_LoggedIn : public juce::Component
{
public:
    explicit UserAccount_LoggedIn (online::UserAccount& account);
    ~UserAccount_LoggedIn() override;

    /** Shows the name and e-mail when both are known, else the spinner; fades unless immediately. */
    void updateDetailsVisibility (bool immediately);

    const juce::Label& getNameLabel() const noexcept { return nameLabel; }
    const juce::Label& getEmailLabel() const noexcept { return emailLabel; }
    const Spinner_3Dot& getSpinner() const noexcept { return spinner; }
    Button2& getLogoutButton() noexcept { return logoutButton; }

    void resized() override;

private:
    void applyReveal (float v);

    data::CallbackHandles handles;
    data::DataValue* displayName = nullptr;
    data::DataValue* email = nullptr;
    juce::Label headingLabel, nameLabel, emailLabel;
    Spinner_3Dot spinner;
    Tween<float> revealTween { *this };
    Button2 logoutButton;
};
} // namespace view
