#pragma once

#include "data/DataGroup.h"

namespace online
{
class UserAccount;
}

namespace model
{
class BrowserModel;

/** The expansion store's model, a child of the Core: follows the user's login and the
    browser's content. */
class ExpansionManagerModel : public data::DataGroup
{
public:
    static constexpr const char* typeName = "ExpansionManager";

    ExpansionManagerModel();
    ~ExpansionManagerModel() override;

    juce::String getDescription() const override;

    /** Follows the account's login state; nothing changes when it is the account already followed. */
    void setUserAccount (online::UserAccount* account);

    /** Follows the browser's content; nothing changes when it is the browser already followed. */
    void setBrowserModel (BrowserModel* browser);

    /** Stops following the account and the browser. */
    void disconnect();

    online::UserAccount* getUserAccount() const noexcept { return userAccount; }
    BrowserModel* getBrowserModel() const noexcept { return browserModel; }

private:
    online::UserAccount* userAccount = nullptr;
    BrowserModel* browserModel = nullptr;
    data::CallbackHandles accountHandles;
    data::CallbackHandles browserHandles;
    const char ownerTag = 0;
};
} // namespace model
