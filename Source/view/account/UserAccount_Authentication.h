#pragma once

#include "UserAccount_Authentication_Password.h"
#include "UserAccount_Authentication_Website.h"
#include "view/toolkit/Button2Group.h"
#include "view/toolkit/Tween.h"

namespace view
{
/** The sign-in choice: the website and password methods side by side, sliding between them. */
class UserAccount_Authentication : public juce::Component
{
public:
    explicit UserAccount_Authentication (online::UserAccount& account);
    ~UserAccount_Authentication() override;

    /** Places both method panels for the tween's value, eased. */
    void layoutMethodPanels();

    UserAccount_Authentication_Website& getWebsitePanel() noexcept { return websitePanel; }
    UserAccount_Authentication_Password& getPasswordPanel() noexcept { return passwordPanel; }
    Button2& getWebsiteButton() noexcept { return websiteButton; }
    Button2& getPasswordButton() noexcept { return passwordButton; }
    float getMethodPosition() const noexcept { return methodTween.getValue(); }

    void resized() override;

private:
    void slideTo (float target);

    data::CallbackHandles handles;
    juce::Label titleLabel;
    Button2 websiteButton, passwordButton;
    Button2Group methodGroup;
    Tween<float> methodTween { *this };
    juce::Rectangle<int> content;
    UserAccount_Authentication_Website websitePanel;
    UserAccount_Authentication_Password passwordPanel;
};
} // namespace view
