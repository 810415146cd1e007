/*
 * Declares the store's browsing area, which owns its controls, its tiles and the component that
 * the viewport scrolls. The model drives it through callbacks, and the accessors expose the
 * controls as they currently are. Those returning pointers give null while the control does not
 * exist, and the pointers go stale when a rebuild or state change replaces it.
 */
#pragma once

#include "model/online/ExpansionManagerModel.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/Button2.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LookAndFeel_TesScrollbar.h"

namespace online
{
class UserAccount;
}

namespace view
{
class ExpansionItem;

/** The store's right-hand area: the grid/list switch, the title of the active filters, refresh
    and "Update All", and below them one tile per expansion of the model's visible list, or the
    store's status in their place. Every visible-list change rebuilds the tiles. */
class ExpansionBrowserContent : public juce::Component
{
public:
    /** A viewport that can report each new visible area. */
    class GridViewport : public juce::Viewport
    {
    public:
        std::function<void (const juce::Rectangle<int>&)> onVisibleAreaChanged;
        void visibleAreaChanged (const juce::Rectangle<int>& newArea) override;
    };

    ExpansionBrowserContent (model::ExpansionManagerModel& model, online::UserAccount& account);
    ~ExpansionBrowserContent() override;

    void rebuildItems();

    /** 0 grid, 1 list. */
    int getLayoutMode() const noexcept { return layoutMode; }

    IconButton& getGridButton() noexcept { return *gridButton; }
    IconButton& getListButton() noexcept { return *listButton; }
    IconButton& getRefreshButton() noexcept { return *refreshButton; }
    const juce::Label& getTitle() const noexcept { return *title; }
    const juce::Label* getMessage() const noexcept { return message.get(); }
    Button* getLoginButton() const noexcept { return loginButton.get(); }
    Button2* getUpdateAllButton() const noexcept { return updateAllButton.get(); }
    const juce::Component* getBusyIndicator() const noexcept { return busyIndicator.get(); }
    GridViewport& getViewport() noexcept { return *viewport; }
    const std::vector<std::unique_ptr<juce::Component>>& getChildren() const noexcept { return children; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void addItemTile (model::ExpansionManagerModel::ExpansionItem& item, bool storeView, bool updateMode);
    void removeItemTile (model::ExpansionManagerModel::ExpansionItem& item, model::ExpansionManagerModel::ExpansionItem::Type type);
    void onAvailableStateChanged (const juce::var& value);
    void onInstalledListStateChanged (const juce::var& value);
    void showMessage (const juce::String& text, juce::Colour colour);
    void setLayoutMode (int newMode);
    void layoutContainer();

    model::ExpansionManagerModel* model;
    online::UserAccount* account;
    std::unique_ptr<IconButton> gridButton, listButton;
    std::unique_ptr<juce::Label> title;
    // Held as a plain component because its concrete type depends on the state: a SatelliteSpinner
    // for the online check, a Spinner for the installed scan.
    std::unique_ptr<juce::Component> busyIndicator;
    std::unique_ptr<juce::Label> message;
    std::unique_ptr<Button> loginButton;
    std::unique_ptr<IconButton> refreshButton;
    std::unique_ptr<Button2> updateAllButton;
    int layoutMode = 0;
    std::unique_ptr<GridViewport> viewport;
    std::unique_ptr<LookAndFeel_TesScrollbar> scrollbarLook;
    std::unique_ptr<juce::Component> container;
    // Owns headings and tiles together, in display order. The container is only their parent
    // component, so erasing an entry here also takes it off the screen.
    std::vector<std::unique_ptr<juce::Component>> children;
    // Split by lifetime: the first lasts as long as the component, the second until the next
    // rebuild, and the other two as long as the login and "Update All" buttons they serve.
    data::CallbackHandles permanentHandles, stateHandles, loginHandles, updateAllHandles;
    // Its address identifies this object in callback registrations and value changes; the value
    // itself is not used.
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE (ExpansionBrowserContent)
};
} // namespace view
