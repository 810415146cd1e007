#pragma once

#include "UserAccount_AttemptingAuthentication.h"
#include "UserAccount_Authentication.h"
#include "UserAccount_Error.h"
#include "UserAccount_LoggedIn.h"
#include "view/toolkit/IconButton.h"

namespace data
{
class DataValue;
}

namespace view
{
/** The account pop-up: one of four sub-panels, chosen by the account's login state. */
class UserAccountView : public juce::Component
{
public:
    /** showPanel, when given, is set to false by the close button; without it there is none. */
    UserAccountView (online::UserAccount& account, data::DataValue* showPanel);
    UserAccountView (online::UserAccount& account, data::DataValue& showPanel);
    ~UserAccountView() override;

    void showPanelForLoginState();

    juce::Component* getCurrentPanel() const noexcept { return currentPanel; }
    UserAccount_Authentication& getAuthenticationPanel() noexcept { return authentication; }
    UserAccount_AttemptingAuthentication& getAttemptingPanel() noexcept { return attempting; }
    UserAccount_LoggedIn& getLoggedInPanel() noexcept { return loggedIn; }
    UserAccount_Error& getErrorPanel() noexcept { return error; }
    IconButton* getCloseButton() noexcept { return closeButton.get(); }

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    online::UserAccount& account;
    data::CallbackHandles handles;
    std::unique_ptr<IconButton> closeButton;
    UserAccount_Authentication authentication;
    UserAccount_AttemptingAuthentication attempting;
    UserAccount_LoggedIn loggedIn;
    UserAccount_Error error;
    juce::Component* currentPanel = nullptr;
    juce::Path frame;
};
} // namespace view
