#pragma once

#include "view/toolkit/LogoTitle.h"
#include "view/toolkit/UserAccountToolbarItem.h"

namespace view
{
/** The store window's top bar: the logo with "Tessarin Expansions" and the account button. */
class ExpansionBrowserHeader : public juce::Component
{
public:
    ExpansionBrowserHeader (online::UserAccount& account, data::DataValue& showAccountPanel);

    LogoTitle& getLogoTitle() noexcept { return logoTitle; }
    UserAccountToolbarItem& getAccountButton() noexcept { return accountButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    LogoTitle logoTitle;
    UserAccountToolbarItem accountButton;
};
} // namespace view
