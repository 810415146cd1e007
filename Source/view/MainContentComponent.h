#pragma once

#include "data/CallbackList.h"
#include "view/GlobalPopupManager.h"
#include "view/RootFileTraffic.h"
#include "view/RootKeyCommands.h"
#include "view/SharedThumbnailCache.h"
#include "view/map/MapOverlay.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/FileDragOut.h"
#include "view/toolkit/HelpSection.h"
#include "view/toolkit/MouseActiveTooltips.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace audio
{
class ControllerManager;
} // namespace audio

namespace model
{
class Application;
class BrowserModel;
class BrowserSettings;
class ClipPlayer;
class Core;
class DrumKit;
class Library;
class Map;
class SampleMapConvertor;
class SequenceClip;
class Settings;
} // namespace model

namespace online
{
class UserAccount;
}

namespace view
{
class AdvancedSampleView;
class BackgroundBlocker;
class BottomBar;
class BrowserContentDragDropView;
class BrowserSettingsView;
class BrowserView;
class DocumentWindowSelfClosing;
class DrumKitComponent;
class FocusClearer;
class HelpSystem;
class LibraryView;
class MapPanelView;
class NotificationPanel;
class OwnedWindowPlacer;
class OverlayContainer;
class QuarnMapConvertorView;
class SequenceView;
class SettingsView;
class SimilarSamplesView;
class TopBar;
class UserAccountView;

/** The root view of one Application: owns the bars and every panel, opens and closes the
    panels as the Application's flags say, lays them out, takes file drops and keys, and
    hosts the pop-ups and the confirmation dialog. Message thread only.

    Its file traffic with other programs and its own keys live in RootFileTraffic and
    RootKeyCommands; opening the panels and laying them out work on all of its panels and
    slides at once, so they stay members, in MainContentComponentPanels.cpp and
    MainContentComponentLayout.cpp. */
class MainContentComponent : public juce::Component,
                             public juce::DragAndDropContainer,
                             public GlobalPopupManager,
                             public ConfirmationDialogOwner,
                             public juce::DragAndDropTarget,
                             public juce::FileDragAndDropTarget,
                             public HelpSectionSource,
                             public FileDragOut::Owner
{
public:
    static constexpr int barHeight = 38;
    static constexpr int similarSamplesStripWidth = 40;

    /** The panels the root view may hold, for finding one from outside. */
    enum class Panel
    {
        topBar,
        bottomBar,
        mapPanel,
        library,
        drumKit,
        similarSamples,
        settings,
        advancedSample,
        sequencer,
        browser,
        mustHaveSettings,
        browserDropArea,
        account,
        notification,
        exportOverlay,
        categoryCorrectionOverlay,
        mapOverlay,
        mapConvertor
    };

    MainContentComponent (model::Application& application, model::Library& library, model::Settings& settings,
                          model::BrowserModel& browserModel, online::UserAccount& userAccount,
                          audio::ControllerManager& controllerManager);
    ~MainContentComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusOfChildComponentChanged (FocusChangeType) override {}

    /** The files a drag out of the window hands to other programs; false when it hands none. */
    bool collectDraggedOutFiles (const juce::DragAndDropTarget::SourceDetails& details, juce::StringArray& files,
                                 bool& canMoveFiles);
    FileDragOut& getFileDragOut() override { return fileDragOut; }

    /** Never any: the framework's own drag out runs on in its deleted drag image, so drags
        leave the window through FileDragOut. */
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&, juce::StringArray&,
                                               bool&) override
    {
        return false;
    }
    bool shouldDropTextWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&, juce::String&) override
    {
        return false;
    }

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override {}
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override {}
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    std::unique_ptr<HelpSection> getHelpSection() override { return {}; }

    /** Writes a picture of the whole root view at the scale to the screenshot folder as
        "Quarn_screenshot.png", or the next free numbered name, and says where; the file, or
        none when the picture could not be written. */
    juce::File saveScreenshot (float scale);

    /** The first of the screenshot folders that exists, or none. */
    juce::File getScreenshotFolder() const;

    /** Writes the picture of the help section under the mouse to the screenshot folder. */
    void exportHelpScreenshots();

    /** The user's desktop, else pictures, else home folder unless changed; tools and tests
        point them elsewhere. Pictures go to the first that exists. */
    void setScreenshotFolder (const juce::File& folder) { screenshotFolders = { folder }; }
    void setScreenshotFolders (std::vector<juce::File> folders) { screenshotFolders = std::move (folders); }

    /** The panel, or null while it does not exist. */
    juce::Component* findPanel (Panel panel) const;

    model::Application& getApplication() noexcept { return application; }
    /** Null while the mouse is not active over the editor. */
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltips->getWindow(); }
    MouseActiveTooltips& getTooltips() noexcept { return *tooltips; }

private:
    // First, so that the panels drawing thumbnails go before it.
    juce::SharedResourcePointer<SharedThumbnailCache> thumbnails;

    static constexpr float slowSlide = 2.5f;
    static constexpr float quickSlide = 5.0f;
    static constexpr float similarSamplesSlide = 6.6666665f;

    void connectModels();
    void connectPanelFlags();
    void bootstrapNotifications();
    void watchMapConvertors();

    void onDrumKitAdded (model::DrumKit* kit);
    void onDrumKitRemoved (model::DrumKit* kit);
    void onMapAdded (model::Map* map);
    void onMapRemoved (model::Map* map);
    void onClipPlayerAdded (model::ClipPlayer* player);
    void onClipPlayerRemoved (model::ClipPlayer* player);
    void onSequenceClipAdded (model::SequenceClip* clip);
    void onSequenceClipRemoved (model::SequenceClip* clip);
    void createSequenceView();
    void deleteSequenceView();

    void closeSettingsPanel();
    void closeAccountPanel();
    void closeLibraryPanel();
    void onShowLibraryPanel (bool show);
    void onShowSettingsPanel (bool show);
    void onShowBrowserPanel (bool show);
    void onShowMustHaveSettingsPanel (bool show);
    void onShowAccountPanel (bool show);
    void onShowNotificationPanel (bool show);
    void onShowAdvancedSamplePanel (bool show);
    void onShowExportPanel (bool show);
    void onShowCategoryCorrectionPanel (bool show);
    void onShowExpansionBrowser (bool show);
    /** Deletes the store window, keeping where the user left it for its next opening. */
    void closeExpansionStore();
    void updateAdvancedSamplePanel();
    void deleteOverlayLater (std::unique_ptr<OverlayContainer> MainContentComponent::*overlay);
    bool contentFolderExists() const;
    model::Core* findCore() const;

    void layoutDrumKitPanel();
    void layoutMapArea();
    void layoutSimilarSamplesStrip();
    void layoutSequencer();
    void layoutAdvancedSamplePanel();
    void layoutSettingsPanel();
    void layoutLibraryPanel();
    void layoutBrowserPanel();
    void layoutMustHaveSettingsPanel();
    void layoutBrowserDropArea();
    void layoutAccountPanel();
    void layoutNotificationPanel();
    void layoutMapOverlay();
    void updateZOrder();

    int getTopEdge() const;
    int getBottomEdge() const;
    int getDrumLayout() const;
    /** The width of the browser or the content settings beside the map at this size. */
    int getSidePanelWidth (int preferredWidth) const;
    bool isBrowserPinned() const;
    juce::Rectangle<int> clampToPinnedPanels (juce::Rectangle<int> area) const;
    int getLeftNeighbourEdge (bool forLeftBlockLayout) const;

    std::unique_ptr<FocusClearer> focusClearer;

    model::Application& application;
    model::Library& library;
    model::Settings& settings;
    model::BrowserModel& browserModel;
    online::UserAccount& userAccount;

    RootFileTraffic fileTraffic;
    RootKeyCommands keyCommands;
    FileDragOut fileDragOut;

    model::Map* map = nullptr;
    model::DrumKit* drumKit = nullptr;
    model::ClipPlayer* clipPlayer = nullptr;
    model::SequenceClip* sequenceClip = nullptr;
    model::BrowserSettings* browserSettings = nullptr;
    model::SampleMapConvertor* mapConvertor = nullptr;

    audio::ControllerManager& controllerManager;

    juce::Rectangle<int> mapArea, mapPanelArea;

    std::unique_ptr<MapPanelView> mapPanel;
    std::unique_ptr<TopBar> topBar;
    std::unique_ptr<LibraryView> libraryPanel;
    Tween<float> libraryTween { *this };
    std::unique_ptr<QuarnMapConvertorView> mapConvertorView;
    std::unique_ptr<BottomBar> bottomBar;
    std::unique_ptr<DrumKitComponent> drumKitPanel;
    std::unique_ptr<SimilarSamplesView> similarSamplesView;
    Tween<float> similarSamplesTween { *this };
    std::unique_ptr<SettingsView> settingsPanel;
    Tween<float> settingsTween { *this };
    std::unique_ptr<AdvancedSampleView> advancedSamplePanel;
    Tween<float> advancedSampleTween { *this };
    MapOverlay mapOverlay;
    std::unique_ptr<SequenceView> sequenceView;
    Tween<float> sequencerTween { *this };
    Tween<float> sequencerMaximiseTween { *this };
    std::unique_ptr<BrowserSettingsView> mustHaveSettingsPanel;
    Tween<float> mustHaveSettingsTween { *this };
    std::unique_ptr<BrowserContentDragDropView> browserDropArea;
    std::unique_ptr<UserAccountView> accountPanel;
    std::unique_ptr<BackgroundBlocker> accountBlocker;
    Tween<float> accountTween { *this };
    std::unique_ptr<NotificationPanel> notificationPanel;
    Tween<float> notificationTween { *this };
    std::unique_ptr<OverlayContainer> exportOverlay;
    std::unique_ptr<OverlayContainer> categoryCorrectionOverlay;
    std::unique_ptr<BrowserView> browserPanel;
    Tween<float> browserTween { *this };

    std::unique_ptr<DocumentWindowSelfClosing> expansionStoreWindow;
    std::unique_ptr<OwnedWindowPlacer> expansionStorePlacer;
    /** Where the store window was when it last closed; it opens there again. */
    std::optional<juce::Rectangle<int>> expansionStoreLeftAt;
    std::unique_ptr<HelpSystem> helpSystem;
    std::unique_ptr<juce::LookAndFeel_V4> tooltipLookAndFeel;
    std::unique_ptr<MouseActiveTooltips> tooltips;
    std::vector<juce::File> screenshotFolders;
    bool screenshotNoticeShown = false;

    data::CallbackHandles generalHandles, mapHandles, drumKitHandles, clipPlayerHandles, sequenceClipHandles;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainContentComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
} // namespace view
