/*
 * Turns the Application's show flags into opened and closed panels. connectPanelFlags() matches
 * the tweens to the flags as they stand and subscribes the handlers; a handler builds its panel
 * when it is first needed, restacks the children and starts a tween whose steps lay the panel out.
 * The library, settings, browser, content settings, account and notification panels then stay
 * alive while shut, whereas the advanced sample panel, the two overlays and the store window are
 * deleted. Handlers also write each other's flags, so opening one panel can shut others or bring
 * up the content settings.
 */
#include "MainContentComponent.h"
#include "online/ServiceAvailability.h"

#include "audio/ControllerManager.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/map/QuarnEmbeddedContentInstaller.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "export/ExportSequenceModel.h"
#include "model/online/ExpansionManagerModel.h"
#include "model/online/NotificationsModel.h"
#include "model/Settings.h"
#include "view/DocumentWindowSelfClosing.h"
#include "view/NotificationPanel.h"
#include "view/OwnedWindowPlacer.h"
#include "view/SettingsPages.h"
#include "view/SettingsView.h"
#include "view/kit/AdvancedSampleView.h"
#include "view/browser/BrowserSettingsView.h"
#include "view/browser/BrowserView.h"
#include "view/store/ExpansionBrowserMain.h"
#include "view/export/ExportSequenceView.h"
#include "view/map/LibraryView.h"
#include "view/export/OverlayContainer.h"
#include "view/kit/SampleCategoryCorrectionView.h"
#include "view/account/UserAccountView.h"
#include "view/toolkit/BackgroundBlocker.h"
#include "platform/AppDataFolders.h"

// How the root view opens and closes its panels as the Application's flags say.

namespace view
{
namespace
{
constexpr int accountContentSize = 400;
constexpr int expansionStoreWidth = 1200;
constexpr int expansionStoreHeight = 800;
constexpr int mapSelectPad = 64;
constexpr int overlayDeleteDelayMs = 1;
} // namespace

// For the sliding panels the tween is set to its end value before the handler is subscribed, so a
// flag that is already true does not make its panel slide in from 0. The browser settings may be
// null, and the content settings are then left unconnected.
void MainContentComponent::connectPanelFlags()
{
    const auto flag = [] (const data::DataValue& value) { return static_cast<bool> (value.getValue()); };
    const auto subscribe = [this] (data::DataValue& value, void (MainContentComponent::*handler) (bool))
    {
        value.addCallback (generalHandles, [this, handler] (juce::var& v) { (this->*handler) (static_cast<bool> (v)); },
                           this);
    };

    libraryTween.setValue (flag (application.showMapBrowserPanel) ? 1.0f : 0.0f);
    layoutLibraryPanel();
    subscribe (application.showMapBrowserPanel, &MainContentComponent::onShowLibraryPanel);

    settingsTween.setValue (flag (application.showSettingsPanel) ? 1.0f : 0.0f);
    layoutSettingsPanel();
    subscribe (application.showSettingsPanel, &MainContentComponent::onShowSettingsPanel);

    if (browserSettings != nullptr)
    {
        // A browser open without a content folder has the content settings open with it, the same
        // rule that onShowBrowserPanel() applies later.
        const auto open = (flag (application.showBrowserPanel) && ! contentFolderExists())
                          || flag (browserSettings->showMustHaveSettingsPanel);
        mustHaveSettingsTween.setValue (open ? 1.0f : 0.0f);
        layoutMustHaveSettingsPanel();
        layoutBrowserDropArea();
        subscribe (browserSettings->showMustHaveSettingsPanel, &MainContentComponent::onShowMustHaveSettingsPanel);
    }

    browserTween.setValue (flag (application.showBrowserPanel) ? 1.0f : 0.0f);
    layoutBrowserPanel();
    layoutBrowserDropArea();
    layoutMapArea();
    subscribe (application.showBrowserPanel, &MainContentComponent::onShowBrowserPanel);
    // layoutSequencer() is called here as well because the two panel layouts reach it only while
    // the browser is pinned, and letting go of the pin has to widen the sequencer again.
    application.pinBrowserPanel.addCallback (generalHandles, [this] (juce::var&)
                                             {
                                                 layoutBrowserPanel();
                                                 layoutMustHaveSettingsPanel();
                                                 layoutSequencer();
                                             },
                                             this);

    // A state saved where a service was set up may hold these panels open; without one they
    // have nothing to show, and their buttons are off.
    if (! online::isServiceConfigured())
        for (auto* shown : { &application.showUserManagementPanel, &application.showNotificationPanel })
            shown->setValue (false, this);

    accountTween.setValue (flag (application.showUserManagementPanel) ? 1.0f : 0.0f);
    layoutAccountPanel();
    subscribe (application.showUserManagementPanel, &MainContentComponent::onShowAccountPanel);

    bootstrapNotifications();
    notificationTween.setValue (flag (application.showNotificationPanel) ? 1.0f : 0.0f);
    subscribe (application.showNotificationPanel, &MainContentComponent::onShowNotificationPanel);

    // The export dialog is for an export asked for now: one open at the quit stays closed.
    application.showSequenceExportPanel.setValue (false, this);
    subscribe (application.showSequenceExportPanel, &MainContentComponent::onShowExportPanel);
    subscribe (application.showSampleCategoryCorrectionPanel, &MainContentComponent::onShowCategoryCorrectionPanel);
    subscribe (application.showExpansionBrowser, &MainContentComponent::onShowExpansionBrowser);
}

//==============================================================================
void MainContentComponent::closeSettingsPanel()
{
    // Other panels call this as they open, whether or not the settings were ever shown: the save
    // still runs, and layoutSettingsPanel() returns at once when there is no panel. The slide is
    // started here and not left to the flag's handler.
    settings.saveToDisk();
    application.showSettingsPanel.setValue (false, this);
    settingsTween.animateToAtSpeed (0.0f, slowSlide, [this] (float&) { layoutSettingsPanel(); });
}

void MainContentComponent::closeAccountPanel()
{
    application.showUserManagementPanel.setValue (false, this);
    accountTween.animateToAtSpeed (0.0f, slowSlide, [this] (float&) { layoutAccountPanel(); });
}

void MainContentComponent::closeLibraryPanel()
{
    application.showMapBrowserPanel.setValue (false, this);
    libraryTween.animateToAtSpeed (0.0f, slowSlide, [this] (float&) { layoutLibraryPanel(); });
}

// The library and the settings fill the same area, so opening one shuts the other; the account
// panel gives way to both.
void MainContentComponent::onShowLibraryPanel (bool show)
{
    if (show && libraryPanel == nullptr)
    {
        libraryPanel = std::make_unique<LibraryView> (application, browserModel, library, settings);
        addAndMakeVisible (*libraryPanel);
        updateZOrder();
    }

    libraryTween.animateToAtSpeed (show ? 1.0f : 0.0f, slowSlide, [this] (float&) { layoutLibraryPanel(); });
    if (show)
    {
        closeSettingsPanel();
        closeAccountPanel();
    }
}

// Shutting saves the settings and opening loads them again from the app data folder. The view
// itself is filled only once, at its first opening.
void MainContentComponent::onShowSettingsPanel (bool show)
{
    if (! show)
    {
        settings.saveToDisk();
        settingsTween.animateToAtSpeed (0.0f, slowSlide, [this] (float&) { layoutSettingsPanel(); });
        return;
    }

    if (settingsPanel == nullptr)
    {
        settingsPanel = std::make_unique<SettingsView> ("Settings", &application.showSettingsPanel);
        populateSettingsView (settings, *settingsPanel, controllerManager.getMIDIMapper());
        addAndMakeVisible (*settingsPanel);
        updateZOrder();
    }

    settingsTween.animateToAtSpeed (1.0f, slowSlide, [this] (float&) { layoutSettingsPanel(); });
    juce::String error;
    settings.loadFromFile (error, platform::getAppDataFolder());
    closeLibraryPanel();
    closeAccountPanel();
}

void MainContentComponent::onShowBrowserPanel (bool show)
{
    const auto layout = [this] (float&)
    {
        // The drop area and the map both end at the browser's left edge, so the browser has to
        // move first at each step.
        layoutBrowserPanel();
        layoutBrowserDropArea();
        layoutMapArea();
    };

    if (! show)
    {
        browserTween.animateToAtSpeed (0.0f, quickSlide, layout);
        return;
    }

    // A missing content folder brings up the content settings together with the browser. Their
    // flag is tested first so that settings already open are not asked for again.
    if (browserSettings != nullptr && ! contentFolderExists()
        && ! static_cast<bool> (browserSettings->showMustHaveSettingsPanel.getValue()))
        browserSettings->showMustHaveSettingsPanel.setValue (true, nullptr);

    if (browserPanel == nullptr)
    {
        browserPanel = std::make_unique<BrowserView> (application, browserModel, userAccount);
        browserPanel->setSize (BrowserView::defaultWidth, 0);
        addAndMakeVisible (*browserPanel);
        updateZOrder();
    }

    browserTween.animateToAtSpeed (1.0f, quickSlide, layout);
    closeSettingsPanel();
    closeAccountPanel();
}

// Pairs with onShowBrowserPanel(): that one opens this panel when there is no content folder, and
// shutting this panel while there still is none shuts the browser too. With a folder in place the
// browser stays as it is.
void MainContentComponent::onShowMustHaveSettingsPanel (bool show)
{
    const auto layout = [this] (float&)
    {
        layoutMustHaveSettingsPanel();
        layoutBrowserDropArea();
    };

    if (! show)
    {
        mustHaveSettingsTween.animateToAtSpeed (0.0f, quickSlide, layout);
        if (! contentFolderExists())
            application.showBrowserPanel.setValue (false, nullptr);
        return;
    }

    if (mustHaveSettingsPanel == nullptr && browserSettings != nullptr)
    {
        mustHaveSettingsPanel = std::make_unique<BrowserSettingsView> (browserModel, *browserSettings, true);
        mustHaveSettingsPanel->setSize (BrowserSettingsView::defaultWidth, 0);
        addAndMakeVisible (*mustHaveSettingsPanel);
        updateZOrder();
    }

    // A new installer is handed over at each opening, also to a panel kept from before.
    if (mustHaveSettingsPanel != nullptr)
        mustHaveSettingsPanel->setContentInstaller (
            std::make_unique<model::QuarnEmbeddedContentInstaller> (&application, &settings));

    mustHaveSettingsTween.animateToAtSpeed (1.0f, quickSlide, layout);
    closeSettingsPanel();
    closeAccountPanel();
}

// Without a configured service show is forced to false, so no view is built and the tween can only
// head for 0.
void MainContentComponent::onShowAccountPanel (bool show)
{
    show = show && online::isServiceConfigured();
    if (show && accountBlocker == nullptr)
    {
        // The blocker is given a reference to the panel, so the panel is made first. The members
        // are declared in the same order, which destroys the blocker before the panel.
        accountPanel = std::make_unique<UserAccountView> (userAccount, application.showUserManagementPanel);
        accountBlocker = std::make_unique<BackgroundBlocker> (*accountPanel,
                                                              juce::Rectangle<int> (accountContentSize, accountContentSize));
        // Added hidden, since layoutAccountPanel() decides from the tween when it is seen. A click
        // on the blocker only turns the flag off; the fade is started by the subscribed handler.
        addChildComponent (*accountBlocker);
        accountBlocker->addOnClick (generalHandles,
                                    [this] { application.showUserManagementPanel.setValue (false, nullptr); });
        updateZOrder();
    }

    accountTween.animateToAtSpeed (show ? 1.0f : 0.0f, slowSlide, [this] (float&) { layoutAccountPanel(); });
}

// Opening needs the NotificationsModel among the Core's children and stops without it, while
// shutting does not look for the model. The model is initialised just before the panel is first
// built on it.
void MainContentComponent::onShowNotificationPanel (bool show)
{
    show = show && online::isServiceConfigured();
    if (show)
    {
        auto* core = findCore();
        auto* notifications = core != nullptr ? core->getChildOfType<model::NotificationsModel>() : nullptr;
        if (notifications == nullptr)
            return;

        if (notificationPanel == nullptr)
        {
            notifications->initialise();
            notificationPanel = std::make_unique<NotificationPanel> (*notifications, application.showNotificationPanel);
            addAndMakeVisible (*notificationPanel);
            updateZOrder();
        }
    }

    notificationTween.animateToAtSpeed (show ? 1.0f : 0.0f, quickSlide, [this] (float&) { layoutNotificationPanel(); });
}

// Unlike the side panels, this view is deleted once it has slid shut and built again for the next
// opening. updateAdvancedSamplePanel() fills a new view at once, as it has been given no samples
// yet.
void MainContentComponent::onShowAdvancedSamplePanel (bool show)
{
    if (show && advancedSamplePanel == nullptr)
    {
        advancedSamplePanel = std::make_unique<AdvancedSampleView> (thumbnails->get(), application);
        addAndMakeVisible (*advancedSamplePanel);
        updateZOrder();
        updateAdvancedSamplePanel();
    }

    advancedSampleTween.animateToAtSpeed (show ? 1.0f : 0.0f, quickSlide, [this] (float&) { layoutAdvancedSamplePanel(); },
                                          [this] (float& final)
                                          {
                                              // The same end callback is passed for an opening
                                              // slide, which ends at 1 and must keep the view.
                                              // layoutMapOverlay() comes after the reset because
                                              // it tests whether the view exists.
                                              if (final <= 0.0f)
                                              {
                                                  advancedSamplePanel.reset();
                                                  layoutMapOverlay();
                                              }
                                          });
}

void MainContentComponent::updateAdvancedSamplePanel()
{
    if (advancedSamplePanel == nullptr || drumKit == nullptr)
        return;

    auto selection = drumKit->getSelectedSamples();
    const auto selectedPads = drumKit->selectedDrums.getValue();
    const auto* pads = selectedPads.getArray();
    // One selected sample with pad 64 first in the pad list counts as no selection and clears the
    // panel; two samples, or another first pad, are shown. getArray() gives null when the value
    // holds no array, hence the check.
    const auto onlyMapSelect = selection.size() == 1 && pads != nullptr && ! pads->isEmpty()
                               && static_cast<int> (pads->getFirst()) == mapSelectPad;

    if (selection.empty() || onlyMapSelect)
        advancedSamplePanel->clearSamples();
    else
        advancedSamplePanel->setSamples (selection);
}

// A request to show while an overlay is up takes it down. Otherwise a drum kit, a sequence clip, a
// content folder on disk and a Core are needed, tested in that order, and the first one missing
// ends the attempt. Only the missing folder is reported; the browser and the content settings are
// then opened so that one can be chosen.
void MainContentComponent::onShowExportPanel (bool show)
{
    if (! show || exportOverlay != nullptr)
    {
        deleteOverlayLater (&MainContentComponent::exportOverlay);
        return;
    }

    if (drumKit == nullptr || sequenceClip == nullptr)
        return;

    const auto contentFolder = browserSettings != nullptr ? browserSettings->getContentFolder() : juce::File();
    if (! contentFolder.isDirectory())
    {
        if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
            dialog->showError ("You must set a Content folder where files will be exported to.");
        application.showBrowserPanel.setValue (true, nullptr);
        if (browserSettings != nullptr)
            browserSettings->showMustHaveSettingsPanel.setValue (true, nullptr);
        return;
    }

    auto* core = findCore();
    if (core == nullptr)
        return;

    const auto exportFolder = contentFolder.getChildFile ("Internal").getChildFile ("Exported");
    if (! exportFolder.isDirectory())
        exportFolder.createDirectory();

    // The model is owned by the Core and found again by later exports, so it outlives the overlay;
    // only its folder is set anew each time.
    auto* model = core->getChildOfType<model::ExportSequenceModel>();
    if (model == nullptr)
        model = core->addChildGroup (std::make_unique<model::ExportSequenceModel>(), this);
    model->exportFolder.setValue (exportFolder.getFullPathName(), this);

    exportOverlay = std::make_unique<OverlayContainer> (
        application.showSequenceExportPanel,
        std::make_unique<ExportSequenceView> (application.showSequenceExportPanel, *model, *drumKit, *sequenceClip,
                                              controllerManager.getSampleBufferLoader()));
    addAndMakeVisible (*exportOverlay);
    // Overlays get their bounds in resized(), so it is called by hand for the new one.
    resized();
}

// Works on exactly one sample: with none, several or a null one selected, nothing opens. As with
// the export overlay, asking again while it is up takes it down.
void MainContentComponent::onShowCategoryCorrectionPanel (bool show)
{
    if (! show || categoryCorrectionOverlay != nullptr)
    {
        deleteOverlayLater (&MainContentComponent::categoryCorrectionOverlay);
        return;
    }

    if (drumKit == nullptr)
        return;

    const auto selection = drumKit->getSelectedSamples();
    if (selection.size() != 1 || selection.front() == nullptr)
        return;

    auto& flag = application.showSampleCategoryCorrectionPanel;
    categoryCorrectionOverlay = std::make_unique<OverlayContainer> (
        flag, std::make_unique<SampleCategoryCorrectionView> (flag, *selection.front(),
                                                              application.getInstanceUndoManager()));
    addAndMakeVisible (*categoryCorrectionOverlay);
    resized();
}

// The view inside an overlay is given the flag that shuts it, so the request can come from the
// overlay's own code; the timer lets that call return before the object is destroyed. The weak
// reference covers the root view going away within the delay. The member pointer lets one method
// serve both overlays.
void MainContentComponent::deleteOverlayLater (std::unique_ptr<OverlayContainer> MainContentComponent::*overlay)
{
    // With nothing shown there is nothing to take down; a deletion left pending here would
    // take down the overlay that turning the flag on again shows.
    if (this->*overlay == nullptr)
        return;

    juce::Timer::callAfterDelay (overlayDeleteDelayMs, [safeThis = juce::WeakReference<MainContentComponent> (this), overlay]
                                 {
                                     if (auto* self = safeThis.get())
                                         (self->*overlay).reset();
                                 });
}

void MainContentComponent::onShowExpansionBrowser (bool show)
{
    if (! show)
    {
        closeExpansionStore();
        return;
    }

    if (expansionStoreWindow != nullptr)
    {
        expansionStoreWindow->toFront (true);
        return;
    }

    auto* core = findCore();
    auto* expansions = core != nullptr ? core->getChildOfType<model::ExpansionManagerModel>() : nullptr;
    if (expansions == nullptr)
        return;

    expansionStoreWindow = std::make_unique<DocumentWindowSelfClosing> ("Expansion Browser", juce::Colours::white,
                                                                        juce::DocumentWindow::closeButton, true);
    // The close button turns the flag off as well, so that it does not stay true for a window that
    // is gone. The weak reference covers a callback arriving after the root view has been
    // destroyed.
    expansionStoreWindow->setCloseCallback ([safeThis = juce::WeakReference<MainContentComponent> (this)]
                                            {
                                                if (auto* self = safeThis.get())
                                                {
                                                    self->application.showExpansionBrowser.setValue (false, self);
                                                    self->closeExpansionStore();
                                                }
                                                return false;
                                            });

    auto content = std::make_unique<ExpansionBrowserMain> (*expansions, userAccount);
    // The size is set before the hand-over because setContentOwned() with true fits the window
    // round its content. The window owns the content from then on.
    content->setSize (expansionStoreWidth, expansionStoreHeight);
    expansionStoreWindow->setUsingNativeTitleBar (true);
    expansionStoreWindow->setContentOwned (content.release(), true);
    expansionStoreWindow->setResizable (true, false);
    // Restored at start, the store is asked for before this view's window is on the screen. Opened
    // again, it goes where the user left it, which is often beside the main window, not over it.
    expansionStorePlacer = std::make_unique<OwnedWindowPlacer> (*this, *expansionStoreWindow, expansionStoreLeftAt);
}

void MainContentComponent::closeExpansionStore()
{
    // A store that waited for the main window and never showed was left nowhere.
    if (expansionStoreWindow != nullptr && expansionStoreWindow->isVisible())
        expansionStoreLeftAt = expansionStoreWindow->getBounds();

    // The placer was given a reference to the window, so it goes first. Both resets do nothing
    // when no store is open.
    expansionStorePlacer.reset();
    expansionStoreWindow.reset();
}
} // namespace view
