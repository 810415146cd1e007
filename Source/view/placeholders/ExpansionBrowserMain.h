/*
 * Placeholder for the expansion store that keeps neither the manager model nor the account it is
 * given, only a title.
 */
#pragma once

#include "view/placeholders/PlaceholderPanel.h"

namespace model
{
class ExpansionManagerModel;
}

namespace online
{
class UserAccount;
}

namespace view
{
class ExpansionBrowserMain : public PlaceholderPanel
{
public:
    ExpansionBrowserMain (model::ExpansionManagerModel&, online::UserAccount&)
        : PlaceholderPanel ("Expansion store")
    {
    }
};
} // namespace view
