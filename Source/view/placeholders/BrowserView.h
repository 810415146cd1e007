#pragma once

#include "view/placeholders/PlaceholderPanel.h"

namespace model
{
class Application;
class BrowserModel;
} // namespace model

namespace online
{
class UserAccount;
}

namespace view
{
class BrowserView : public PlaceholderPanel
{
public:
    BrowserView (model::Application&, model::BrowserModel&, online::UserAccount&)
        : PlaceholderPanel ("Content browser")
    {
    }

    /** The width the browser keeps while it slides in from the right edge. */
    static constexpr int defaultWidth = 420;
};
} // namespace view
