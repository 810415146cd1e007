/*
 * Declares the store window's root view, which owns the header, sidebar, content and pop-ups and
 * refers to a model and an account owned elsewhere. Callbacks from the model open the details,
 * show toasts and slide the account panel, while the file drag methods manage a temporary overlay
 * and start installations. The handles and the lifetime guard tie those callbacks to the life of
 * the view.
 */
#pragma once

#include "ExpansionBrowserContent.h"
#include "ExpansionBrowserHeader.h"
#include "ExpansionBrowserSidebar.h"
#include "ExpansionItemDetails.h"
#include "InstallLocalExpansionOverlay.h"
#include "view/account/UserAccountView.h"
#include "view/toolkit/BackgroundBlocker.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/ToastNotificationDisplay.h"
#include "view/toolkit/TweenUpdater.h"

namespace view
{
/** True when the extension (".exw", "Pack.EXW" or "exw") names an expansion package. */
bool isAcceptedPackageExtension (const juce::String& extension);

/** The expansion store's window content: header, filter tabs and content grid, with the
    details of an expansion sliding in over a dimmed backdrop, the account pop-up, toasts for
    the store's messages, and installation of a package dropped onto it. */
class ExpansionBrowserMain : public juce::Component,
                             public TweenUpdater,
                             public juce::FileDragAndDropTarget,
                             public ConfirmationDialogOwner
{
public:
    using Item = model::ExpansionManagerModel::ExpansionItem;

    // Both arguments are kept as pointers, and the destructor still calls the model, so they must
    // outlive this view.
    ExpansionBrowserMain (model::ExpansionManagerModel& model, online::UserAccount& account);
    ~ExpansionBrowserMain() override;

    ExpansionBrowserHeader& getHeader() noexcept { return *header; }
    ExpansionBrowserSidebar& getSidebar() noexcept { return *sidebar; }
    ExpansionBrowserContent& getContent() noexcept { return *content; }
    ToastNotificationDisplay& getToasts() noexcept { return *toasts; }
    // Null until an item has been shown. Closing slides the panel out without deleting it, so a
    // non-null result does not mean that it is on screen; getDetailsAmount tells that.
    ExpansionItemDetails* getDetails() const noexcept { return details.get(); }
    const juce::DrawableRectangle& getDetailsBackdrop() const noexcept { return *detailsBackdrop; }
    // Null unless an acceptable package is being dragged over the window.
    const InstallLocalExpansionOverlay* getInstallOverlay() const noexcept { return installOverlay.get(); }
    UserAccountView& getAccountPanel() noexcept { return *accountPanel; }
    BackgroundBlocker& getAccountBlocker() noexcept { return *accountBlocker; }
    // The linear amount from 0 (closed) to 1 (open), before placeDetails applies its easing.
    float getDetailsAmount() const noexcept { return detailsTween.getValue(); }

    void visibilityChanged() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    // Judges the first path alone; further files in the same drag are ignored.
    static bool isAcceptablePackage (const juce::StringArray& files);
    void showDetails (Item& item, Item::Type type);
    void closeDetails();
    void placeDetails();
    void onAccountPanelStep (float value);

    model::ExpansionManagerModel* model;
    online::UserAccount* account;
    std::unique_ptr<ExpansionBrowserHeader> header;
    std::unique_ptr<ExpansionBrowserSidebar> sidebar;
    std::unique_ptr<ExpansionBrowserContent> content;
    std::unique_ptr<ToastNotificationDisplay> toasts;
    std::unique_ptr<UserAccountView> accountPanel;
    std::unique_ptr<BackgroundBlocker> accountBlocker;
    Tween<float> accountTween { *this };
    std::unique_ptr<ExpansionItemDetails> details;
    std::unique_ptr<juce::DrawableRectangle> detailsBackdrop;
    Tween<float> detailsTween { *this };
    std::unique_ptr<InstallLocalExpansionOverlay> installOverlay;
    // Holds the subscriptions to the model and the blocker. It must be cleared before the children
    // that the callbacks use are deleted.
    data::CallbackHandles handles;
    // Background installs keep a weak pointer to this and test it before they use the view.
    data::LifetimeGuardRAII lifetimeGuard;
    // Its address serves as this view's tag for callbacks; the value has no meaning.
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE (ExpansionBrowserMain)
};
} // namespace view
