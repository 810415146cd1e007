#include "MainContentComponent.h"

#include "analysis/LibraryData.h"
#include "data/ControllerManager.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/ClipPlayer.h"
#include "model/content/ContentLoading.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "model/content/DrumKitFile.h"
#include "model/online/ExpansionManagerModel.h"
#include "model/ExportSequenceModel.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapListModel.h"
#include "model/online/NotificationsModel.h"
#include "model/ResourcePath.h"
#include "model/map/SampleMapConvertor.h"
#include "model/SequenceClip.h"
#include "model/SequenceData.h"
#include "model/Settings.h"
#include "platform/WholeFileWriter.h"
#include "view/BottomBar.h"
#include "view/DocumentWindowSelfClosing.h"
#include "view/FocusClearer.h"
#include "view/map/MapPanelView.h"
#include "view/NotificationPanel.h"
#include "view/SettingsPages.h"
#include "view/SettingsView.h"
#include "view/Style.h"
#include "view/TopBar.h"
#include "view/placeholders/AdvancedSampleView.h"
#include "view/placeholders/BrowserContentDragDropView.h"
#include "view/placeholders/BrowserSettingsView.h"
#include "view/placeholders/BrowserView.h"
#include "view/placeholders/DrumKitComponent.h"
#include "view/placeholders/ExpansionBrowserMain.h"
#include "view/placeholders/QuarnMapConvertorView.h"
#include "view/placeholders/ExportSequenceView.h"
#include "view/placeholders/HelpSystem.h"
#include "view/placeholders/LibraryView.h"
#include "view/placeholders/OverlayContainer.h"
#include "view/placeholders/SampleCategoryCorrectionView.h"
#include "view/placeholders/SequenceView.h"
#include "view/placeholders/SimilarSamplesView.h"
#include "view/placeholders/UserAccountView.h"
#include "view/toolkit/BackgroundBlocker.h"

#include <cfenv>
#include <cmath>

namespace view
{
namespace
{
constexpr float slowSlide = 2.5f;
constexpr float quickSlide = 5.0f;
constexpr float similarSamplesSlide = 6.6666665f;
constexpr float dropAreaFadeOut = 10.0f;

constexpr int drumStripTop = 216;
constexpr int drumStripHeight = 178;
constexpr int drumPanelMinHeight = 220;
constexpr int drumPanelMaxHeight = 248;
constexpr float drumPanelHeightRatio = 0.28f;
constexpr int drumBlockWidth = 340;
constexpr int pinnedDrumKitMinWidth = 1200;
constexpr int sequencerHeight = 458;
constexpr int advancedSampleHeight = 248;
constexpr int accountContentSize = 400;
constexpr int tooltipDelayMs = 700;
constexpr int expansionStoreWidth = 1200;
constexpr int expansionStoreHeight = 800;
constexpr int notificationsVersion = 2620;
constexpr int screenshotBufferSize = 16384;
constexpr int mapSelectPad = 64;
constexpr int overlayDeleteDelayMs = 1;

const juce::Colour tooltipBackground { 0xff000000 };
const juce::Colour tooltipText { 0xffd0d2d6 };

int truncated (float value) { return static_cast<int> (value); }

float ease (float value) { return easeInOutQuad (value); }

/** Layouts 2 to 6 place the pads in a block on the left; 0 and 1 in a strip at the bottom. */
bool isLeftBlockLayout (int layout) { return layout >= 2; }

bool isCtrlKey (const juce::KeyPress& key, juce::juce_wchar character, bool shift)
{
    const auto mods = key.getModifiers();
    return mods.isCtrlDown() && mods.isShiftDown() == shift && ! mods.isAltDown()
           && juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (key.getKeyCode()))
                  == juce::CharacterFunctions::toLowerCase (character);
}

/** The local file of a sample reference: the path itself, or a downloaded rendition. */
juce::File resolveToLocalFile (const model::ResourcePath& resource, bool allowPreview)
{
    if (! resource.isValid())
        return {};

    if (resource.getKind() == model::ResourcePath::filePath)
    {
        const auto path = resource.getField (0);
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    if (resource.getKind() != model::ResourcePath::downloadable)
        return {};

    if (const auto full = resource.getUrlLocalFile (0); full.existsAsFile())
        return full;

    if (const auto preview = resource.getUrlLocalFile (1); allowPreview && preview.existsAsFile())
        return preview;

    return {};
}

void addIfFile (const juce::File& file, juce::StringArray& files)
{
    if (file.existsAsFile())
        files.add (file.getFullPathName());
}

juce::String embeddedSampleMessage (bool single)
{
    if (single)
        return "Cannot drag out sample file, Sample is embedded in a Loop or Drum Kit file.\n\n"
               "You can Extract the file on the Sample panel, then drag out.";

    return "Cannot drag out some sample files, 1 or more Samples are embedded in Loop or Drum Kit files.\n\n"
           "You can Extract the files on the Sample panel, then drag out.";
}

/** Runs a load inside one named undo step; a refused transaction leaves the load unrecorded
    rather than closing somebody else's. */
template <typename Load>
void inTransaction (data::UndoManager& undoManager, const juce::String& name, Load&& load)
{
    const auto began = undoManager.beginTransaction (name, false);
    load();
    if (began)
        undoManager.endTransaction();
}
} // namespace

MainContentComponent::MainContentComponent (model::Application& applicationToShow, model::Library& libraryToUse,
                                            model::Settings& settingsToUse, model::BrowserModel& browserModelToUse,
                                            online::UserAccount& userAccountToUse,
                                            data::ControllerManager& controllerManagerToUse)
    : application (applicationToShow), library (libraryToUse), settings (settingsToUse),
      browserModel (browserModelToUse), userAccount (userAccountToUse), controllerManager (controllerManagerToUse),
      mapOverlay (applicationToShow),
      screenshotFolder (juce::File::getSpecialLocation (juce::File::userDesktopDirectory))
{
    setOpaque (true);
    attachTo (this);
    setHostComponent (this);
    Style::getInstance();

    tooltipLookAndFeel = std::make_unique<juce::LookAndFeel_V4>();
    tooltipLookAndFeel->setColour (juce::TooltipWindow::backgroundColourId, tooltipBackground);
    tooltipLookAndFeel->setColour (juce::TooltipWindow::textColourId, tooltipText);
    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);
    tooltipWindow->setLookAndFeel (tooltipLookAndFeel.get());

    helpSystem = std::make_unique<HelpSystem> ("Quarn 2", *this);
    topBar = std::make_unique<TopBar> (application, settings, browserModel, userAccount, *helpSystem,
                                       application.getInstanceUndoManager());
    bottomBar = std::make_unique<BottomBar> (application);

    browserDropArea = std::make_unique<BrowserContentDragDropView> (application);
    addChildComponent (*browserDropArea);

    for (auto* tween : { &libraryTween, &similarSamplesTween, &settingsTween, &advancedSampleTween, &sequencerTween,
                         &sequencerMaximiseTween, &mustHaveSettingsTween, &accountTween, &notificationTween,
                         &browserTween })
        tween->setValue (0.0f);

    addAndMakeVisible (*topBar);
    addAndMakeVisible (*bottomBar);
    addChildComponent (mapOverlay);

    focusClearer = std::make_unique<FocusClearer> (nullptr, *this);

    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);

    browserSettings = browserModel.getChildOfType<model::BrowserSettings>();

    connectModels();
    updateZOrder();
}

MainContentComponent::~MainContentComponent()
{
    if (settingsPanel != nullptr)
        settings.saveToDisk();

    browserPanel.reset();

    sequenceClipHandles.clear();
    clipPlayerHandles.clear();
    drumKitHandles.clear();
    mapHandles.clear();
    generalHandles.clear();

    masterReference.clear();
    tooltipWindow->setLookAndFeel (nullptr);
    tooltipWindow.reset();
    tooltipLookAndFeel.reset();
    helpSystem.reset();
    expansionStoreWindow.reset();
    setHostComponent (nullptr);
}

void MainContentComponent::paint (juce::Graphics& g) { g.fillAll (Style::getInstance()->backgroundColour); }

juce::Component* MainContentComponent::findPanel (Panel panel) const
{
    switch (panel)
    {
        case Panel::topBar: return topBar.get();
        case Panel::bottomBar: return bottomBar.get();
        case Panel::mapPanel: return mapPanel.get();
        case Panel::library: return libraryPanel.get();
        case Panel::drumKit: return drumKitPanel.get();
        case Panel::similarSamples: return similarSamplesView.get();
        case Panel::settings: return settingsPanel.get();
        case Panel::advancedSample: return advancedSamplePanel.get();
        case Panel::sequencer: return sequenceView.get();
        case Panel::browser: return browserPanel.get();
        case Panel::mustHaveSettings: return mustHaveSettingsPanel.get();
        case Panel::mapConvertor: return mapConvertorView.get();
        case Panel::browserDropArea: return browserDropArea.get();
        case Panel::account: return accountBlocker.get();
        case Panel::notification: return notificationPanel.get();
        case Panel::exportOverlay: return exportOverlay.get();
        case Panel::categoryCorrectionOverlay: return categoryCorrectionOverlay.get();
        case Panel::mapOverlay: return const_cast<MapOverlay*> (&mapOverlay);
    }
    return nullptr;
}

//==============================================================================
void MainContentComponent::connectModels()
{
    application.watchChildrenOfType<model::DrumKit> (
        generalHandles, [this] (model::DrumKit* kit) { onDrumKitAdded (kit); },
        [this] (model::DrumKit* kit) { onDrumKitRemoved (kit); }, this);
    application.watchChildrenOfType<model::Map> (
        generalHandles, [this] (model::Map* added) { onMapAdded (added); },
        [this] (model::Map* removed) { onMapRemoved (removed); }, this);
    application.watchChildrenOfType<model::ClipPlayer> (
        generalHandles, [this] (model::ClipPlayer* player) { onClipPlayerAdded (player); },
        [this] (model::ClipPlayer* player) { onClipPlayerRemoved (player); }, this);

    watchMapConvertors();
    connectPanelFlags();
}

void MainContentComponent::watchMapConvertors()
{
    library.watchChildrenOfType<model::SampleMapConvertor> (
        generalHandles,
        [this] (model::SampleMapConvertor* convertor)
        {
            if (mapConvertor != nullptr)
                return;
            mapConvertor = convertor;
            if (mapConvertorView == nullptr)
            {
                mapConvertorView = std::make_unique<QuarnMapConvertorView> (*convertor);
                addAndMakeVisible (*mapConvertorView);
                mapConvertorView->setBounds (getLocalBounds());
                updateZOrder();
            }
        },
        [this] (model::SampleMapConvertor* convertor)
        {
            if (convertor != mapConvertor)
                return;
            mapConvertor = nullptr;
            mapConvertorView.reset();
        },
        this);
}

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
    application.pinBrowserPanel.addCallback (generalHandles, [this] (juce::var&)
                                             {
                                                 layoutBrowserPanel();
                                                 layoutMustHaveSettingsPanel();
                                                 layoutSequencer();
                                             },
                                             this);

    accountTween.setValue (flag (application.showUserManagementPanel) ? 1.0f : 0.0f);
    layoutAccountPanel();
    subscribe (application.showUserManagementPanel, &MainContentComponent::onShowAccountPanel);

    bootstrapNotifications();
    notificationTween.setValue (flag (application.showNotificationPanel) ? 1.0f : 0.0f);
    subscribe (application.showNotificationPanel, &MainContentComponent::onShowNotificationPanel);

    subscribe (application.showSequenceExportPanel, &MainContentComponent::onShowExportPanel);
    subscribe (application.showSampleCategoryCorrectionPanel, &MainContentComponent::onShowCategoryCorrectionPanel);
    subscribe (application.showExpansionBrowser, &MainContentComponent::onShowExpansionBrowser);
}

void MainContentComponent::bootstrapNotifications()
{
    auto* core = findCore();
    if (core == nullptr || core->getChildOfType<model::NotificationsModel>() != nullptr)
        return;

    auto& undoManager = application.getInstanceUndoManager();
    const auto wasRecording = undoManager.isRecordingEnabled();
    undoManager.setRecordingEnabled (false);
    auto* notifications = core->addChildGroup (std::make_unique<model::NotificationsModel>(), this);
    undoManager.setRecordingEnabled (wasRecording);

    notifications->initialise();
    notifications->scheduleCheck ("QRZ", notificationsVersion);
}

model::Core* MainContentComponent::findCore() const { return application.findParentOfType<model::Core>(); }

bool MainContentComponent::contentFolderExists() const
{
    return browserSettings != nullptr && browserSettings->getContentFolder().isDirectory();
}

//==============================================================================
void MainContentComponent::onDrumKitAdded (model::DrumKit* kit)
{
    if (kit == nullptr || drumKit != nullptr)
        return;

    drumKit = kit;
    drumKitPanel = std::make_unique<DrumKitComponent> (*kit, application, settings, application.getInstanceUndoManager(),
                                                       application.getThumbnailCache(),
                                                       controllerManager.getSampleBufferLoader());
    addAndMakeVisible (*drumKitPanel);
    resized();
    updateZOrder();

    kit->activeDrumLayout.addCallback (drumKitHandles, [this] (juce::var&)
                                       {
                                           resized();
                                           updateZOrder();
                                       },
                                       this);
    application.showAdvancedSamplePanel.addCallback (
        drumKitHandles, [this] (juce::var& v) { onShowAdvancedSamplePanel (static_cast<bool> (v)); }, this);
    kit->selectedDrums.addCallback (drumKitHandles, [this] (juce::var&) { updateAdvancedSamplePanel(); }, this);

    if (clipPlayer != nullptr && sequenceClip != nullptr && sequenceView == nullptr)
        createSequenceView();
}

void MainContentComponent::onDrumKitRemoved (model::DrumKit* kit)
{
    if (kit != drumKit)
        return;

    drumKitHandles.clear();
    drumKitPanel.reset();
    mapPanel.reset();
    if (map != nullptr)
        if (auto* listModel = map->getListModel())
            listModel->setDrumKit (nullptr);
    similarSamplesView.reset();
    advancedSamplePanel.reset();
    // Every view below holds the kit; none may outlive it.
    deleteSequenceView();
    exportOverlay.reset();
    categoryCorrectionOverlay.reset();
    drumKit = nullptr;
}

void MainContentComponent::onMapAdded (model::Map* added)
{
    if (added == nullptr || map != nullptr || drumKit == nullptr)
        return;

    map = added;
    if (const auto* element = map->getLibraryElement();
        element != nullptr && element->uuid.getValue().toString() == map->library.getValue().toString())
    {
        mapPanel = std::make_unique<MapPanelView> (*map, *drumKit, settings);
        addAndMakeVisible (*mapPanel);
    }

    similarSamplesTween.setValue (static_cast<bool> (application.showSimilarSamplesPanel.getValue()) ? 1.0f : 0.0f);
    if (similarSamplesView == nullptr)
    {
        similarSamplesView = std::make_unique<SimilarSamplesView> (*map, *drumKit, settings,
                                                                   application.getInstanceUndoManager(),
                                                                   application.showSimilarSamplesPanel);
        addAndMakeVisible (*similarSamplesView);
        updateZOrder();
    }

    layoutSimilarSamplesStrip();
    layoutAdvancedSamplePanel();
    layoutSequencer();

    application.showSimilarSamplesPanel.addCallback (mapHandles, [this] (juce::var& v)
                                                     {
                                                         similarSamplesTween.animateToAtSpeed (
                                                             static_cast<bool> (v) ? 1.0f : 0.0f, similarSamplesSlide,
                                                             [this] (float&)
                                                             {
                                                                 layoutSimilarSamplesStrip();
                                                                 layoutAdvancedSamplePanel();
                                                                 layoutSequencer();
                                                             });
                                                     },
                                                     this);
    map->mapMode.addCallback (mapHandles, [this] (juce::var& mode)
                              {
                                  if (similarSamplesView == nullptr)
                                      return;
                                  similarSamplesView->setVisible (
                                      static_cast<int> (mode) != 2
                                      || static_cast<bool> (application.showSimilarSamplesPanel.getValue()));
                              },
                              this);
    updateZOrder();
    resized();
}

void MainContentComponent::onMapRemoved (model::Map* removed)
{
    if (removed != map)
        return;

    mapHandles.clear();
    mapPanel.reset();
    similarSamplesView.reset();
    map = nullptr;
}

void MainContentComponent::onClipPlayerAdded (model::ClipPlayer* player)
{
    if (player == nullptr || clipPlayer != nullptr)
        return;

    clipPlayer = player;
    player->watchChildrenOfType<model::SequenceClip> (
        clipPlayerHandles, [this] (model::SequenceClip* clip) { onSequenceClipAdded (clip); },
        [this] (model::SequenceClip* clip) { onSequenceClipRemoved (clip); }, this);
}

void MainContentComponent::onClipPlayerRemoved (model::ClipPlayer* player)
{
    if (player != clipPlayer)
        return;

    clipPlayerHandles.clear();
    deleteSequenceView();
    // The clip goes with its player; the export overlay must not keep using it.
    exportOverlay.reset();
    sequenceClip = nullptr;
    clipPlayer = nullptr;
}

void MainContentComponent::onSequenceClipAdded (model::SequenceClip* clip)
{
    if (clip == nullptr || sequenceClip != nullptr)
        return;

    sequenceClip = clip;
    if (clipPlayer != nullptr && drumKit != nullptr && sequenceView == nullptr)
        createSequenceView();
}

void MainContentComponent::onSequenceClipRemoved (model::SequenceClip* clip)
{
    if (clip != sequenceClip)
        return;

    deleteSequenceView();
    exportOverlay.reset();
    sequenceClip = nullptr;
}

void MainContentComponent::createSequenceView()
{
    sequenceView = std::make_unique<SequenceView> (application, *clipPlayer, *sequenceClip, *drumKit, browserModel,
                                                   application.getInstanceUndoManager());
    addAndMakeVisible (*sequenceView);
    updateZOrder();

    application.showSequencerPanel.addCallback (sequenceClipHandles, [this] (juce::var& v)
                                                {
                                                    sequencerTween.animateToAtSpeed (static_cast<bool> (v) ? 1.0f : 0.0f,
                                                                                     quickSlide,
                                                                                     [this] (float&) { layoutSequencer(); });
                                                },
                                                this);
    application.maximiseSequencerPanel.addCallback (
        sequenceClipHandles, [this] (juce::var& v)
        {
            sequencerMaximiseTween.animateToAtSpeed (static_cast<bool> (v) ? 1.0f : 0.0f, slowSlide,
                                                     [this] (float&) { layoutSequencer(); },
                                                     [this] (float&) { updateZOrder(); });
            updateZOrder();
        },
        this);
}

void MainContentComponent::deleteSequenceView()
{
    sequenceClipHandles.clear();
    sequencerTween.setValue (0.0f);
    sequencerMaximiseTween.setValue (0.0f);
    sequenceView.reset();
}

//==============================================================================
void MainContentComponent::closeSettingsPanel()
{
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
    settings.loadFromFile (error, data::getAppDataFolder());
    closeLibraryPanel();
    closeAccountPanel();
}

void MainContentComponent::onShowBrowserPanel (bool show)
{
    const auto layout = [this] (float&)
    {
        layoutBrowserPanel();
        layoutBrowserDropArea();
        layoutMapArea();
    };

    if (! show)
    {
        browserTween.animateToAtSpeed (0.0f, quickSlide, layout);
        return;
    }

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

    if (mustHaveSettingsPanel != nullptr)
        mustHaveSettingsPanel->setContentInstaller (
            std::make_unique<model::QuarnEmbeddedContentInstaller> (&application, &settings));

    mustHaveSettingsTween.animateToAtSpeed (1.0f, quickSlide, layout);
    closeSettingsPanel();
    closeAccountPanel();
}

void MainContentComponent::onShowAccountPanel (bool show)
{
    if (show && accountBlocker == nullptr)
    {
        accountPanel = std::make_unique<UserAccountView> (userAccount, application.showUserManagementPanel);
        accountBlocker = std::make_unique<BackgroundBlocker> (*accountPanel,
                                                              juce::Rectangle<int> (accountContentSize, accountContentSize));
        addChildComponent (*accountBlocker);
        accountBlocker->addOnClick (generalHandles,
                                    [this] { application.showUserManagementPanel.setValue (false, nullptr); });
        updateZOrder();
    }

    accountTween.animateToAtSpeed (show ? 1.0f : 0.0f, slowSlide, [this] (float&) { layoutAccountPanel(); });
}

void MainContentComponent::onShowNotificationPanel (bool show)
{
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

void MainContentComponent::onShowAdvancedSamplePanel (bool show)
{
    if (show && advancedSamplePanel == nullptr)
    {
        advancedSamplePanel = std::make_unique<AdvancedSampleView> (application.getThumbnailCache(), application);
        addAndMakeVisible (*advancedSamplePanel);
        updateZOrder();
        updateAdvancedSamplePanel();
    }

    advancedSampleTween.animateToAtSpeed (show ? 1.0f : 0.0f, quickSlide, [this] (float&) { layoutAdvancedSamplePanel(); },
                                          [this] (float& final)
                                          {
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
    const auto onlyMapSelect = selection.size() == 1 && pads != nullptr && ! pads->isEmpty()
                               && static_cast<int> (pads->getFirst()) == mapSelectPad;

    if (selection.empty() || onlyMapSelect)
        advancedSamplePanel->clearSelection();
    else
        advancedSamplePanel->setSelection (std::move (selection));
}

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

    auto* model = core->getChildOfType<model::ExportSequenceModel>();
    if (model == nullptr)
        model = core->addChildGroup (std::make_unique<model::ExportSequenceModel>(), this);
    model->exportFolder.setValue (exportFolder.getFullPathName(), this);

    exportOverlay = std::make_unique<OverlayContainer> (
        application.showSequenceExportPanel,
        std::make_unique<ExportSequenceView> (application.showSequenceExportPanel, *model, *drumKit, *sequenceClip,
                                              controllerManager.getSampleBufferLoader()));
    addAndMakeVisible (*exportOverlay);
    resized();
}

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
        expansionStoreWindow.reset();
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
    expansionStoreWindow->setCloseCallback ([safeThis = juce::WeakReference<MainContentComponent> (this)]
                                            {
                                                if (auto* self = safeThis.get())
                                                {
                                                    self->application.showExpansionBrowser.setValue (false, self);
                                                    self->expansionStoreWindow.reset();
                                                }
                                                return false;
                                            });

    auto content = std::make_unique<ExpansionBrowserMain> (*expansions, userAccount);
    content->setSize (expansionStoreWidth, expansionStoreHeight);
    expansionStoreWindow->setUsingNativeTitleBar (true);
    expansionStoreWindow->setContentOwned (content.release(), true);
    expansionStoreWindow->setVisible (true);
    expansionStoreWindow->setResizable (true, false);
    if (auto* top = getTopLevelComponent())
        expansionStoreWindow->setCentrePosition (top->getScreenBounds().getCentre());
}

//==============================================================================
bool MainContentComponent::keyPressed (const juce::KeyPress& key)
{
    if (isCtrlKey (key, '1', false))
        saveScreenshot (1.0f);
    if (isCtrlKey (key, '2', false))
        saveScreenshot (2.0f);
    if (isCtrlKey (key, '3', false))
        saveScreenshot (4.0f);
    if (isCtrlKey (key, '5', false))
        exportHelpScreenshots();

    if (application.isStandalone())
    {
        if (key.getKeyCode() == juce::KeyPress::spaceKey && clipPlayer != nullptr)
        {
            const auto state = static_cast<int> (clipPlayer->playState.getValue());
            if (state == 1)
            {
                clipPlayer->playState.setValue (0, this);
            }
            else
            {
                if (! key.getModifiers().isShiftDown())
                    clipPlayer->playheadBeats.setValue (0.0, this);
                clipPlayer->playState.setValue (1, this);
            }
            return true;
        }

        auto& undoManager = application.getInstanceUndoManager();
        if (isCtrlKey (key, 'z', false))
        {
            if (undoManager.canUndo())
                undoManager.undo();
            return true;
        }

        if (isCtrlKey (key, 'y', false) || isCtrlKey (key, 'z', true))
        {
            if (undoManager.canRedo())
                undoManager.redo();
            return true;
        }
    }

    if (mapPanel != nullptr && mapPanel->isVisible())
        return mapPanel->keyPressed (key);

    return false;
}

juce::File MainContentComponent::saveScreenshot (float scale)
{
    const auto image = createComponentSnapshot (getLocalBounds(), true, scale);

    auto file = screenshotFolder.getChildFile ("Quarn_screenshot.png");
    if (file.exists())
        file = file.getNonexistentSibling (false);

    const auto saved = platform::saveFileWhole (file, [&image] (juce::OutputStream& stream)
    {
        juce::PNGImageFormat png;
        return png.writeImageToStream (image, stream) ? juce::Result::ok() : juce::Result::fail ("Could not encode the picture");
    });

    return saved.wasOk() ? file : juce::File();
}

void MainContentComponent::exportHelpScreenshots()
{
    auto& desktop = juce::Desktop::getInstance();
    for (auto& source : desktop.getMouseSources())
    {
        auto* component = source.getComponentUnderMouse();
        if (component == nullptr)
            continue;

        auto* own = dynamic_cast<HelpSectionSource*> (component);
        auto section = own != nullptr ? own->getHelpSection() : HelpSectionSource::findInParents (component);
        if (section != nullptr)
        {
            section->saveScreenshot (screenshotFolder);
            return;
        }
    }
}

//==============================================================================
bool MainContentComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.isEmpty() || files[0].isEmpty())
        return false;

    const juce::File file (files[0]);
    const auto extension = file.getFileExtension().toLowerCase();
    return file.existsAsFile()
           && juce::StringArray { ".qdkp", ".qkd", ".flx", ".qnd", ".qnmap2" }.contains (extension);
}

void MainContentComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty() || ! juce::File::isAbsolutePath (files[0]))
        return;

    const juce::File file (files[0]);
    if (file.existsAsFile())
        loadDroppedFile (file);
}

void MainContentComponent::loadDroppedFile (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    auto& undoManager = application.getInstanceUndoManager();

    if (extension == ".qdkp" || extension == ".qkd")
    {
        std::unique_ptr<model::DrumKit> loaded;
        const auto result = extension == ".qdkp" ? model::readDrumKitFile (file, loaded)
                                                 : model::readLegacyDrumKitFile (file, loaded);
        if (result.failed() || loaded == nullptr || drumKit == nullptr)
            return;

        inTransaction (undoManager, "Load Drum Kit", [&] { model::loadDrumKitIntoModel (*loaded, *drumKit, this); });
    }
    else if (extension == ".flx")
    {
        inTransaction (undoManager, "Load Loop", [&] { model::loadLoopFile (file, application, this); });
    }
    else if (extension == ".qnd")
    {
        inTransaction (undoManager, "Load Sequence file", [&] { model::loadSequenceFile (file, application, this); });
    }
    else if (extension == ".qnmap2")
    {
        const model::ResourcePath resource (file.getFullPathName());
        if (resource.isValid() && resource.getKind() == model::ResourcePath::filePath)
            model::Library::openMapFile (resource, &application, &settings);
    }
}

bool MainContentComponent::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                                                  juce::StringArray& files, bool& canMoveFiles)
{
    const auto* source = details.sourceComponent.get();
    if (map != nullptr && mapPanel != nullptr && source != nullptr && mapPanel->isParentOf (source))
    {
        canMoveFiles = false;
        addDraggedMapSample (details.description, files);
        files.removeEmptyStrings();
        return ! files.isEmpty();
    }

    const auto* object = details.description.getDynamicObject();
    if (object == nullptr)
        return false;

    const auto contentType = object->getProperty ("content_type").toString();
    if (contentType == "Sequence")
    {
        const auto path = object->getProperty ("sequence_file_path").toString();
        if (! juce::File::isAbsolutePath (path))
            return false;

        const auto midi = juce::File (path).withFileExtension ("mid");
        if (! midi.existsAsFile())
            return false;

        files.add (midi.getFullPathName());
        return true;
    }

    if (contentType == "SAMPLE_FILE_DRAG" && object->hasProperty ("sample_resources"))
        return addDraggedSampleResources (object->getProperty ("sample_resources"), files);

    if (contentType == "MAP_SAMPLE_DRAG" && map != nullptr)
    {
        const auto* indices = object->getProperty ("map_indices").getArray();
        if (indices == nullptr || indices->isEmpty())
            return false;

        addDraggedMapSample (indices->getFirst(), files);
        files.removeEmptyStrings();
        return ! files.isEmpty();
    }

    return false;
}

void MainContentComponent::addDraggedMapSample (const juce::var& description, juce::StringArray& files) const
{
    const auto* element = map->getLibraryElement();
    const auto* data = element != nullptr ? element->getLibraryData() : nullptr;
    if (data == nullptr)
        return;

    const auto addResource = [&files] (const juce::String& text)
    { addIfFile (resolveToLocalFile (model::ResourcePath (text), true), files); };

    if (description.isInt() || description.isInt64())
    {
        const auto index = static_cast<juce::int64> (description);
        if (index >= 0 && static_cast<size_t> (index) < data->records.size())
            addResource (data->getSampleFilePath (data->records[static_cast<size_t> (index)]));
        return;
    }

    if (description.isString())
    {
        juce::StringArray tokens;
        tokens.addTokens (description.toString(), ";", "\"");
        for (const auto& token : tokens)
            addResource (token.unquoted());
    }
}

bool MainContentComponent::addDraggedSampleResources (const juce::var& resources, juce::StringArray& files)
{
    const auto* entries = resources.getArray();
    if (entries == nullptr)
        return false;

    auto anyEmbedded = false;
    for (const auto& entry : *entries)
    {
        const model::ResourcePath resource (entry.toString());
        if (resource.getKind() == model::ResourcePath::packEntry)
        {
            const auto extracted = resource.getPackExtractFile();
            if (extracted.existsAsFile())
                files.add (extracted.getFullPathName());
            else
                anyEmbedded = true;
            continue;
        }

        addIfFile (resolveToLocalFile (resource, true), files);
    }

    if (anyEmbedded)
    {
        files.clear();
        if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
            dialog->showError (embeddedSampleMessage (entries->size() == 1));
    }

    files.removeEmptyStrings();
    return ! files.isEmpty();
}

bool MainContentComponent::isInterestedInDragSource (const SourceDetails& details)
{
    return browserDropArea->isInterestedInDragSource (details);
}

void MainContentComponent::itemDragEnter (const SourceDetails& details) { browserDropArea->itemDragEnter (details); }

void MainContentComponent::itemDragExit (const SourceDetails&)
{
    auto* dropArea = browserDropArea.get();
    dropArea->getTween().animateToAtSpeed (0.0f, dropAreaFadeOut, [dropArea] (float& v) { dropArea->onTweenUpdate (v); },
                                           [dropArea] (float& v) { dropArea->onTweenComplete (v); });
}

void MainContentComponent::itemDropped (const SourceDetails& details) { browserDropArea->itemDropped (details); }

//==============================================================================
int MainContentComponent::getTopEdge() const { return topBar != nullptr ? topBar->getBottom() : 0; }

int MainContentComponent::getBottomEdge() const { return bottomBar != nullptr ? bottomBar->getY() : getHeight(); }

int MainContentComponent::getDrumLayout() const
{
    if (drumKit == nullptr)
        return 0;
    const auto layout = static_cast<int> (drumKit->activeDrumLayout.getValue());
    return layout >= 0 && layout <= 6 ? layout : 0;
}

bool MainContentComponent::isBrowserPinned() const
{
    return static_cast<bool> (application.pinBrowserPanel.getValue());
}

juce::Rectangle<int> MainContentComponent::clampToPinnedPanels (juce::Rectangle<int> area) const
{
    auto right = area.getRight();
    if (browserPanel != nullptr)
        right = std::min (right, browserPanel->getX());
    if (mustHaveSettingsPanel != nullptr)
        right = std::min (right, mustHaveSettingsPanel->getX());

    const auto x = std::min (area.getX(), right);
    return { x, area.getY(), right - x, area.getHeight() };
}

int MainContentComponent::getLeftNeighbourEdge (bool forLeftBlockLayout) const
{
    if (similarSamplesView != nullptr && similarSamplesTween.getValue() > 0.0f)
        return similarSamplesView->getRight();
    if (forLeftBlockLayout && drumKitPanel != nullptr)
        return drumKitPanel->getRight();
    return 0;
}

void MainContentComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    topBar->setBounds (0, 0, width, barHeight);
    bottomBar->setBounds (0, height - barHeight, width, barHeight);
    if (mapConvertorView != nullptr)
        mapConvertorView->setBounds (getLocalBounds());

    layoutDrumKitPanel();
    layoutBrowserPanel();
    if (drumKitPanel != nullptr)
        layoutMapArea();

    layoutSettingsPanel();
    if (mapPanel != nullptr)
        mapPanel->setBounds (mapPanelArea);
    layoutSimilarSamplesStrip();
    layoutLibraryPanel();
    layoutMustHaveSettingsPanel();
    layoutSequencer();
    layoutAdvancedSamplePanel();
    layoutBrowserDropArea();
    layoutAccountPanel();
    layoutNotificationPanel();

    const auto bottom = getBottomEdge();
    const juce::Rectangle<int> aboveBottomBar (0, std::min (0, bottom), width, std::max (bottom, 0));
    for (auto* overlay : { exportOverlay.get(), categoryCorrectionOverlay.get() })
        if (overlay != nullptr)
            overlay->setBounds (aboveBottomBar);
}

void MainContentComponent::layoutDrumKitPanel()
{
    if (drumKitPanel == nullptr)
        return;

    if (drumKit == nullptr)
    {
        drumKitPanel->setBounds ({});
        return;
    }

    const auto width = getWidth();
    const auto height = getHeight();
    const auto layout = getDrumLayout();

    juce::Rectangle<int> area;
    if (layout == 0)
    {
        area = { 0, height - drumStripTop, width, drumStripHeight };
    }
    else if (layout == 1)
    {
        const auto panelHeight = juce::jlimit (drumPanelMinHeight, drumPanelMaxHeight,
                                               truncated (static_cast<float> (height) * drumPanelHeightRatio));
        area = { 0, height - panelHeight - barHeight, width, panelHeight };
    }
    else
    {
        area = { 0, barHeight, drumBlockWidth, height - 2 * barHeight };
    }

    if (width >= pinnedDrumKitMinWidth && isBrowserPinned())
        area = clampToPinnedPanels (area);

    drumKitPanel->setBounds (area);
}

void MainContentComponent::layoutMapArea()
{
    if (drumKit == nullptr || drumKitPanel == nullptr)
        return;

    const auto width = getWidth();
    const auto top = getTopEdge();
    const auto bottom = getBottomEdge();
    const auto drums = drumKitPanel->getBounds();

    if (isLeftBlockLayout (getDrumLayout()))
        mapArea = { drums.getWidth(), std::min (top, bottom), std::max (width - drums.getWidth(), 0),
                    std::max (bottom - top, 0) };
    else
        mapArea = { 0, std::min (top, drums.getY()), width, std::max (drums.getY() - top, 0) };

    if (browserPanel != nullptr)
    {
        const auto edge = browserPanel->getX();
        mapArea = { std::min (mapArea.getX(), edge), mapArea.getY(), std::max (edge - mapArea.getX(), 0),
                    mapArea.getHeight() };
    }

    mapPanelArea = mapArea;
    if (similarSamplesView != nullptr)
    {
        const auto shift = truncated (static_cast<float> (similarSamplesStripWidth) * similarSamplesTween.getValue());
        mapPanelArea = { mapArea.getX() + shift, mapArea.getY(), std::max (mapArea.getWidth() - shift, 0),
                         mapArea.getHeight() };
    }

    if (mapPanel != nullptr)
        mapPanel->setBounds (mapPanelArea);
}

void MainContentComponent::layoutSimilarSamplesStrip()
{
    if (similarSamplesView == nullptr)
        return;

    similarSamplesView->setBounds (mapArea.getX(), mapArea.getY(), similarSamplesStripWidth, mapArea.getHeight());
    layoutMapArea();
    repaint();
}

void MainContentComponent::layoutSequencer()
{
    if (drumKit == nullptr || sequenceView == nullptr)
        return;

    const auto width = getWidth();
    const auto top = getTopEdge();
    const auto bottom = getBottomEdge();
    const auto leftBlock = isLeftBlockLayout (getDrumLayout());

    auto height = sequencerHeight;
    auto limit = bottom;
    auto x = 0;

    if (! leftBlock && drumKitPanel != nullptr)
    {
        limit = drumKitPanel->getY();
        if (topBar != nullptr)
            height = std::min (sequencerHeight, drumKitPanel->getY() - top);
    }
    x = getLeftNeighbourEdge (leftBlock);

    juce::Rectangle<int> area (x, 0, std::max (width - x, 0), height);
    if (isBrowserPinned())
        area = clampToPinnedPanels (area);

    const auto shown = sequencerTween.getValue();
    area.setY (limit - truncated (static_cast<float> (height) * ease (shown)));

    if (const auto maximised = sequencerMaximiseTween.getValue(); maximised > 0.0f)
    {
        const auto fullHeight = std::max (bottom - top, 0);
        const juce::Rectangle<int> target (std::min (0, area.getRight()),
                                           bottom - truncated (static_cast<float> (fullHeight) * ease (shown)),
                                           std::max (area.getRight(), 0), fullHeight);
        const auto q = ease (maximised);
        const auto towards = [q] (int from, int to)
        { return from + static_cast<int> (std::nearbyint (static_cast<float> (to - from) * q)); };

        const auto left = towards (area.getX(), target.getX());
        const auto topEdge = towards (area.getY(), target.getY());
        const auto right = towards (area.getRight(), target.getRight());
        const auto bottomEdge = towards (area.getBottom(), target.getBottom());
        area = juce::Rectangle<int>::leftTopRightBottom (std::min (left, right), std::min (topEdge, bottomEdge),
                                                         std::max (left, right), std::max (topEdge, bottomEdge));
    }

    sequenceView->setBounds (area);
    sequenceView->setVisible (shown > 0.0f);
    layoutMapOverlay();
    repaint();
}

void MainContentComponent::layoutAdvancedSamplePanel()
{
    if (drumKit == nullptr || advancedSamplePanel == nullptr)
        return;

    const auto width = getWidth();
    const auto x = getLeftNeighbourEdge (isLeftBlockLayout (getDrumLayout()));
    juce::Rectangle<int> area (x, 0, std::max (width - x, 0), advancedSampleHeight);
    if (isBrowserPinned())
        area = clampToPinnedPanels (area);

    const auto shown = advancedSampleTween.getValue();
    area.setY ((getTopEdge() - advancedSampleHeight)
               + truncated (ease (shown) * static_cast<float> (advancedSampleHeight)));

    advancedSamplePanel->setBounds (area);
    advancedSamplePanel->setVisible (shown > 0.0f);
    layoutMapOverlay();
    repaint();
}

void MainContentComponent::layoutMapOverlay()
{
    mapOverlay.setVisible (advancedSamplePanel != nullptr && advancedSampleTween.getValue() > 0.0f);
    if (mapPanel != nullptr)
        mapOverlay.setBounds (mapPanel->getBounds());
}

void MainContentComponent::layoutSettingsPanel()
{
    if (settingsPanel == nullptr)
        return;

    const auto bottom = getBottomEdge();
    const auto height = bottom - std::min (bottom, barHeight);
    const auto shown = settingsTween.getValue();
    settingsPanel->setBounds (0, (barHeight - height) + truncated (ease (shown) * static_cast<float> (height)),
                              getWidth(), height);
    settingsPanel->setVisible (shown > 0.0f);
}

void MainContentComponent::layoutLibraryPanel()
{
    if (libraryPanel == nullptr)
        return;

    const auto available = getHeight() - barHeight;
    const auto height = available - std::min (available, barHeight);
    const auto shown = libraryTween.getValue();
    libraryPanel->setBounds (0, (barHeight - height) + truncated (ease (shown) * static_cast<float> (height)),
                             getWidth(), height);
    libraryPanel->setVisible (shown > 0.0f);
}

void MainContentComponent::layoutBrowserPanel()
{
    if (browserPanel == nullptr)
        return;

    const auto top = getTopEdge();
    const auto bottom = getBottomEdge();
    const auto panelWidth = std::max (browserPanel->getWidth(), 0);
    const auto shown = browserTween.getValue();
    browserPanel->setBounds (getWidth() + truncated (ease (shown) * static_cast<float> (-panelWidth)),
                             std::min (top, bottom), panelWidth, std::max (bottom - top, 0));
    browserPanel->setVisible (shown > 0.0f);

    if (isBrowserPinned())
    {
        layoutSequencer();
        layoutAdvancedSamplePanel();
        layoutDrumKitPanel();
    }
    repaint();
}

void MainContentComponent::layoutMustHaveSettingsPanel()
{
    if (mustHaveSettingsPanel == nullptr)
        return;

    const auto top = getTopEdge();
    const auto bottom = getBottomEdge();
    const auto panelWidth = std::max (mustHaveSettingsPanel->getWidth(), 0);
    const auto shown = mustHaveSettingsTween.getValue();
    mustHaveSettingsPanel->setBounds (getWidth() + truncated (ease (shown) * static_cast<float> (-panelWidth)),
                                      std::min (top, bottom), panelWidth, std::max (bottom - top, 0));
    mustHaveSettingsPanel->setVisible (shown > 0.0f);

    if (isBrowserPinned())
    {
        layoutSequencer();
        layoutAdvancedSamplePanel();
        layoutDrumKitPanel();
    }
    repaint();
}

void MainContentComponent::layoutBrowserDropArea()
{
    if (browserDropArea == nullptr)
        return;

    auto right = browserPanel != nullptr ? browserPanel->getX() : getWidth();
    auto x = std::min (0, right);
    if (mustHaveSettingsPanel != nullptr)
    {
        right = std::min (right, mustHaveSettingsPanel->getX());
        x = std::min (x, right);
    }

    const auto top = getTopEdge();
    const auto y = bottomBar != nullptr ? std::min (top, getBottomEdge()) : top;
    const auto height = bottomBar != nullptr ? getBottomEdge() - y : std::max (getHeight() - top, 0);
    browserDropArea->setBounds (x, y, right - x, height);
}

void MainContentComponent::layoutAccountPanel()
{
    if (accountBlocker == nullptr)
        return;

    const auto shown = accountTween.getValue();
    accountBlocker->setBounds (getLocalBounds());
    accountBlocker->setVisible (shown > 0.0f);
    accountBlocker->setAlpha (shown);
}

void MainContentComponent::layoutNotificationPanel()
{
    if (notificationPanel == nullptr)
        return;

    const auto top = getTopEdge();
    const auto bottom = getBottomEdge();
    const auto shown = notificationTween.getValue();
    notificationPanel->setBounds (getWidth() + truncated (ease (shown) * static_cast<float> (-NotificationPanel::panelWidth)),
                                  std::min (top, bottom), NotificationPanel::panelWidth, std::max (bottom - top, 0));
    notificationPanel->setVisible (shown > 0.0f);
}

void MainContentComponent::updateZOrder()
{
    const auto toBack = [] (juce::Component* component)
    {
        if (component != nullptr)
            component->toBack();
    };

    const auto sequencerMaximised = sequencerMaximiseTween.getValue() > 0.0f || sequencerMaximiseTween.isRunning();

    toBack (accountBlocker.get());
    toBack (mapConvertorView.get());
    toBack (bottomBar.get());
    toBack (topBar.get());
    toBack (notificationPanel.get());
    toBack (settingsPanel.get());
    toBack (libraryPanel.get());
    toBack (mustHaveSettingsPanel.get());
    toBack (exportOverlay.get());
    toBack (categoryCorrectionOverlay.get());
    toBack (browserDropArea.get());
    toBack (browserPanel.get());
    if (sequencerMaximised)
        toBack (sequenceView.get());
    toBack (drumKitPanel.get());
    toBack (advancedSamplePanel.get());
    if (! sequencerMaximised)
        toBack (sequenceView.get());
    toBack (&mapOverlay);
    toBack (similarSamplesView.get());
    toBack (mapPanel.get());
}
} // namespace view
