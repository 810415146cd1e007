/*
 * Declares the browser sign-in panel, which exposes its button and keeps its click registration in
 * handles.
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
/** Signing in through the web browser. */
class UserAccount_Authentication_Website : public juce::Component
{
public:
    explicit UserAccount_Authentication_Website (online::UserAccount& account);
    ~UserAccount_Authentication_Website() override;

    Button2& getOpenButton() noexcept { return openButton; }

    void resized() override;

private:
    // Declared first and therefore destroyed last, after the button, unless cleared earlier as the
    // destructor does.
    data::CallbackHandles handles;
    juce::Label messageLabel;
    Icon logo;
    Button2 openButton;
};
} // namespace view
