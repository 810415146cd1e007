#pragma once

#include "model/content/EmbeddedContentInstaller.h"
#include "view/placeholders/PlaceholderPanel.h"

#include <memory>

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

    /** The installer the view runs once the user has saved a content folder; replaces any earlier one. */
    void setContentInstaller (std::unique_ptr<model::EmbeddedContentInstallerBase> installer)
    {
        contentInstaller = std::move (installer);
    }

    model::EmbeddedContentInstallerBase* getContentInstaller() const noexcept { return contentInstaller.get(); }

    /** The width the panel keeps while it slides in from the right edge. */
    static constexpr int defaultWidth = 420;

private:
    std::unique_ptr<model::EmbeddedContentInstallerBase> contentInstaller;
};
} // namespace view
