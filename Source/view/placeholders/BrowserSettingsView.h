#pragma once

#include "view/placeholders/PlaceholderPanel.h"

namespace model
{
class BrowserModel;
class BrowserSettings;
} // namespace model

namespace view
{
class BrowserSettingsView : public PlaceholderPanel
{
public:
    BrowserSettingsView (model::BrowserModel&, model::BrowserSettings&, bool)
        : PlaceholderPanel ("Content settings")
    {
    }

    /** The width the panel keeps while it slides in from the right edge. */
    static constexpr int defaultWidth = 420;
};
} // namespace view
