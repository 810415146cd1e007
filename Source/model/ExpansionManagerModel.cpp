#include "ExpansionManagerModel.h"

#include "model/BrowserModel.h"
#include "online/UserAccount.h"

namespace model
{
ExpansionManagerModel::ExpansionManagerModel() : DataGroup (typeName, firstSchemaVersion)
{
}

ExpansionManagerModel::~ExpansionManagerModel() = default;

juce::String ExpansionManagerModel::getDescription() const
{
    return "The expansion store.\n\nCHILDREN: none";
}

void ExpansionManagerModel::setUserAccount (online::UserAccount* account)
{
    if (account == userAccount)
        return;

    accountHandles.clear();
    userAccount = account;

    if (userAccount != nullptr)
        userAccount->loginState.addCallback (accountHandles, [] (juce::var&) {}, &ownerTag);
}

void ExpansionManagerModel::setBrowserModel (BrowserModel* browser)
{
    if (browser == browserModel)
        return;

    browserHandles.clear();
    browserModel = browser;

    if (browserModel != nullptr)
        browserModel->contentState.addCallback (browserHandles, [] (juce::var&) {}, &ownerTag);
}

void ExpansionManagerModel::disconnect()
{
    accountHandles.clear();
    browserHandles.clear();
    userAccount = nullptr;
    browserModel = nullptr;
}
} // namespace model
