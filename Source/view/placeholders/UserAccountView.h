/*
 * Shows a placeholder panel named "Account"; neither constructor reference is read or kept, so
 * forward declarations suffice.
 */
#pragma once

#include "view/placeholders/PlaceholderPanel.h"

namespace data
{
class DataValue;
}

namespace online
{
class UserAccount;
}

namespace view
{
class UserAccountView : public PlaceholderPanel
{
public:
    UserAccountView (online::UserAccount&, data::DataValue&)
        : PlaceholderPanel ("Account")
    {
    }
};
} // namespace view
