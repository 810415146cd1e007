/*
 * Builds the root component and creates or deletes its panels as drum kits, maps, clip players and
 * clips come and go in the model. connectModels registers the add and remove handlers; each keeps
 * the first object of its kind and ignores others until that one is removed. The sequencer view
 * needs a kit, a clip player and a clip at once, so whichever handler completes the set creates
 * it. Callback handles are grouped by the object they depend on and cleared before the views they
 * touch are deleted. Keys, file drags and screenshots are handled here or passed on to helpers.
 */
#include "MainContentComponent.h"

#include "audio/ControllerManager.h"
#include "data/BackgroundJob.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/ClipPlayer.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapListModel.h"
#include "model/online/NotificationsModel.h"
#include "model/map/SampleMapConvertor.h"
#include "model/SequenceClip.h"
#include "model/Settings.h"
#include "platform/WholeFileWriter.h"
#include "view/BottomBar.h"
#include "view/DocumentWindowSelfClosing.h"
#include "view/FocusClearer.h"
#include "view/HelpSystem.h"
#include "view/map/MapPanelView.h"
#include "view/NotificationPanel.h"
#include "view/OwnedWindowPlacer.h"
#include "view/SettingsView.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/TopBar.h"
#include "view/kit/AdvancedSampleView.h"
#include "view/browser/BrowserContentDragDropView.h"
#include "view/browser/BrowserSettingsView.h"
#include "view/browser/BrowserView.h"
#include "view/kit/DrumKitComponent.h"
#include "view/kit/SampleDragImage.h"
#include "view/map/DataView.h"
#include "view/map/QuarnMapConvertorView.h"
#include "view/map/LibraryView.h"
#include "view/export/OverlayContainer.h"
#include "view/sequencer/SequenceView.h"
#include "view/kit/SimilarSamplesView.h"
#include "view/account/UserAccountView.h"
#include "view/toolkit/BackgroundBlocker.h"
#include "view/toolkit/TooltipDisplay.h"

namespace view
{
namespace
{
constexpr float dropAreaFadeOut = 10.0f;
constexpr int tooltipDelayMs = 700;
constexpr int notificationsVersion = 2620;
constexpr int screenshotNoticeMs = 4000;
constexpr float problemFontHeight = 16.0f;
constexpr int problemMargin = 24;
constexpr int problemMaxLines = 8;

const juce::Colour tooltipBackground { 0xff000000 };
} // namespace

MainContentComponent::MainContentComponent (model::Application& applicationToShow, model::Library& libraryToUse,
                                            model::Settings& settingsToUse, model::BrowserModel& browserModelToUse,
                                            online::UserAccount& userAccountToUse,
                                            audio::ControllerManager& controllerManagerToUse)
    : application (applicationToShow), library (libraryToUse), settings (settingsToUse),
      browserModel (browserModelToUse), userAccount (userAccountToUse),
      fileTraffic (*this, applicationToShow, settingsToUse), keyCommands (*this, applicationToShow),
      fileDragOut (*this, *this, [this] (const auto& details, auto& files, bool& canMoveFiles)
                   { return collectDraggedOutFiles (details, files, canMoveFiles); }),
      controllerManager (controllerManagerToUse), mapOverlay (applicationToShow),
      // Many Linux homes have no desktop folder: the pictures or home folder take the screenshots then.
      screenshotFolders ({ juce::File::getSpecialLocation (juce::File::userDesktopDirectory),
                           juce::File::getSpecialLocation (juce::File::userPicturesDirectory),
                           juce::File::getSpecialLocation (juce::File::userHomeDirectory) })
{
    data::assertMessageThread();
    setOpaque (true);
    attachTo (this);
    // Makes this component the parent of its own pop-ups and modal background; the destructor
    // undoes it.
    setHostComponent (this);
    Style::getInstance();

    // Text that names no font of its own is drawn in the main embedded font, never a system one.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (
        Style::getInstance()->mainFont.getTypefacePtr());

    tooltipLookAndFeel = std::make_unique<LookAndFeel_ToolTip>();
    tooltipLookAndFeel->setColour (juce::TooltipWindow::backgroundColourId, tooltipBackground);
    tooltipLookAndFeel->setColour (juce::TooltipWindow::textColourId, juce::Colour (style::colours::text::primary));
    // The tooltips are handed this look and feel, so it is made first and deleted after them.
    tooltips = std::make_unique<MouseActiveTooltips> (*this, tooltipDelayMs, *tooltipLookAndFeel);

    // Made before the top bar, which is given a reference to it.
    helpSystem = std::make_unique<HelpSystem> ("Quarn 2", *this);
    topBar = std::make_unique<TopBar> (application, settings, browserModel, userAccount, *helpSystem,
                                       application.getInstanceUndoManager());
    bottomBar = std::make_unique<BottomBar> (application);

    browserDropArea = std::make_unique<BrowserContentDragDropView> (application);
    // Added hidden. It exists from construction on, which is why the drag callbacks further down
    // use it without a null check.
    addChildComponent (*browserDropArea);

    // Starts the slides at 0, the closed end; 1 is fully open.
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

    // Null when the browser model has no such child; contentFolderExists checks for that.
    browserSettings = browserModel.getChildOfType<model::BrowserSettings>();

    // Comes after the tween loop, because a handler such as onMapAdded sets a tween from the
    // model, and the loop would put it back to 0.
    connectModels();
    updateZOrder();
}

MainContentComponent::~MainContentComponent()
{
    // A settings panel that is still open means its changes may not be on disk yet.
    if (settingsPanel != nullptr)
        settings.saveToDisk();

    browserPanel.reset();

    // The callbacks behind these handles capture this and use the panels, so they are dropped
    // before the remaining members are destroyed.
    sequenceClipHandles.clear();
    clipPlayerHandles.clear();
    drumKitHandles.clear();
    mapHandles.clear();
    generalHandles.clear();

    masterReference.clear();
    // Reverse order of creation: the tooltips go before the look and feel they were given.
    tooltips.reset();
    tooltipLookAndFeel.reset();
    helpSystem.reset();
    expansionStorePlacer.reset();
    expansionStoreWindow.reset();
    // Takes the pop-ups and the modal background off while this component is still whole.
    setHostComponent (nullptr);
}

void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::background::editor));

    // The library's problem is shown only while there is no map panel to cover the area.
    if (const auto& problem = library.getMapAreaProblem(); mapPanel == nullptr && problem.isNotEmpty())
    {
        g.setColour (juce::Colour (style::colours::text::primary));
        g.setFont (style::fonts::main (problemFontHeight));
        // The margin comes off each side, so an area of 400 by 300 leaves 352 by 252 for the text.
        g.drawFittedText (problem, mapPanelArea.reduced (problemMargin), juce::Justification::centred, problemMaxLines);
    }
}

// Returns null for a panel that is not created at the moment, so callers must check. The caller
// gets no ownership and should not keep the pointer, as the model handlers delete panels at run
// time.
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
        // Answers with the blocker made for the account, not with an account view inside it.
        case Panel::account: return accountBlocker.get();
        case Panel::notification: return notificationPanel.get();
        case Panel::exportOverlay: return exportOverlay.get();
        case Panel::categoryCorrectionOverlay: return categoryCorrectionOverlay.get();
        // The overlay is a plain member, so it is const in this const method, while the other
        // panels are reached through pointers that do not pass constness on.
        case Panel::mapOverlay: return const_cast<MapOverlay*> (&mapOverlay);
    }
    return nullptr;
}

//==============================================================================
void MainContentComponent::connectModels()
{
    // Kits are watched before maps, because onMapAdded ignores a map while no kit is held. These
    // handles last until the destructor; callbacks tied to one kit, map or player go into their
    // own lists, so removing that object leaves these in place.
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
            // One convertor is handled at a time; another one added meanwhile is ignored, and its
            // removal is ignored as well.
            if (mapConvertor != nullptr)
                return;
            mapConvertor = convertor;
            if (mapConvertorView == nullptr)
            {
                mapConvertorView = std::make_unique<QuarnMapConvertorView> (*convertor);
                addAndMakeVisible (*mapConvertorView);
                // Covers the whole window, not just the map area.
                mapConvertorView->setBounds (getLocalBounds());
                updateZOrder();
            }
        },
        [this] (model::SampleMapConvertor* convertor)
        {
            if (convertor != mapConvertor)
                return;
            // Both are reset, so the next convertor added gets a fresh view.
            mapConvertor = nullptr;
            mapConvertorView.reset();
        },
        this);
}

void MainContentComponent::bootstrapNotifications()
{
    auto* core = findCore();
    // Makes repeated calls harmless: the model is created once per core, and nothing happens
    // without a core.
    if (core == nullptr || core->getChildOfType<model::NotificationsModel>() != nullptr)
        return;

    auto& undoManager = application.getInstanceUndoManager();
    // Adding the group must not become an undo step. The earlier state is put back afterwards
    // instead of simply switching recording on, since it may have been off already.
    const auto wasRecording = undoManager.isRecordingEnabled();
    undoManager.setRecordingEnabled (false);
    auto* notifications = core->addChildGroup (std::make_unique<model::NotificationsModel>(), this);
    undoManager.setRecordingEnabled (wasRecording);

    notifications->initialise();
    notifications->scheduleCheck ("QRZ", notificationsVersion);
}

// Null when the application model does not sit below a core.
model::Core* MainContentComponent::findCore() const { return application.findParentOfType<model::Core>(); }

bool MainContentComponent::contentFolderExists() const
{
    // Missing settings count the same as a missing folder.
    return browserSettings != nullptr && browserSettings->getContentFolder().isDirectory();
}

//==============================================================================
void MainContentComponent::onDrumKitAdded (model::DrumKit* kit)
{
    // A second kit is ignored while one is held, because the panels are bound to the first.
    if (kit == nullptr || drumKit != nullptr)
        return;

    drumKit = kit;
    drumKitPanel = std::make_unique<DrumKitComponent> (*kit, application, settings, application.getInstanceUndoManager(),
                                                       thumbnails->get(),
                                                       controllerManager.getSampleBufferLoader());
    addAndMakeVisible (*drumKitPanel);
    resized();
    updateZOrder();

    // A different drum layout can change the room the kit needs, so the whole window is laid out
    // again.
    kit->activeDrumLayout.addCallback (drumKitHandles, [this] (juce::var&)
                                       {
                                           resized();
                                           updateZOrder();
                                       },
                                       this);
    // The property belongs to the application, but its handle is kept with the kit's, so the
    // callback ends when the kit goes.
    application.showAdvancedSamplePanel.addCallback (
        drumKitHandles, [this] (juce::var& v) { onShowAdvancedSamplePanel (static_cast<bool> (v)); }, this);
    kit->selectedDrums.addCallback (drumKitHandles, [this] (juce::var&) { updateAdvancedSamplePanel(); }, this);

    // The clip may have arrived before the kit. onSequenceClipAdded makes the same check for the
    // opposite order.
    if (clipPlayer != nullptr && sequenceClip != nullptr && sequenceView == nullptr)
        createSequenceView();
}

void MainContentComponent::onDrumKitRemoved (model::DrumKit* kit)
{
    if (kit != drumKit)
        return;

    // Cleared first, so that no kit callback runs while the panels are being deleted.
    drumKitHandles.clear();
    drumKitPanel.reset();
    mapPanel.reset();
    // The list model belongs to the map, which can outlive the kit, so it must let go of the kit
    // here.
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
    // Without a kit neither the map panel nor the similar samples view can be built, so the map is
    // not taken on.
    if (added == nullptr || map != nullptr || drumKit == nullptr)
        return;

    map = added;
    // The map panel is made only when the map's library value equals the uuid of its library
    // element. Otherwise mapPanel stays null and paint can show the library's problem in its
    // place, while the similar samples view is still created.
    if (const auto* element = map->getLibraryElement();
        element != nullptr && element->uuid.getValue().toString() == map->library.getValue().toString())
    {
        mapPanel = std::make_unique<MapPanelView> (*map, *drumKit, settings);
        mapPanel->getDataView().setDragImageMaker (createSampleDragImage);
        addAndMakeVisible (*mapPanel);
    }

    // Set directly, so a strip that was left open appears at once instead of sliding in.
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
                                                         // The three layouts run on each step of the slide,
                                                         // so the advanced sample panel and the sequencer
                                                         // move along with the strip.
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
                                  // In list mode the strip is visible only if its panel is
                                  // switched on. In the other modes it stays visible, and the
                                  // tween alone decides how far it is open.
                                  similarSamplesView->setVisible (
                                      static_cast<int> (mode) != model::Map::listMode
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

    // The handles go before the view, because the callbacks behind them use both the view and the
    // map.
    mapHandles.clear();
    mapPanel.reset();
    similarSamplesView.reset();
    map = nullptr;
}

void MainContentComponent::onClipPlayerAdded (model::ClipPlayer* player)
{
    // The first player is kept; another one is ignored until it is removed.
    if (player == nullptr || clipPlayer != nullptr)
        return;

    clipPlayer = player;
    // The clip handlers are tied to this player through clipPlayerHandles, so clearing that list
    // stops the watching.
    player->watchChildrenOfType<model::SequenceClip> (
        clipPlayerHandles, [this] (model::SequenceClip* clip) { onSequenceClipAdded (clip); },
        [this] (model::SequenceClip* clip) { onSequenceClipRemoved (clip); }, this);
}

void MainContentComponent::onClipPlayerRemoved (model::ClipPlayer* player)
{
    if (player != clipPlayer)
        return;

    // With the watching stopped here, onSequenceClipRemoved can no longer be relied on for the
    // clip, so the lines below do its work too.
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
    // The view needs all three objects. If the kit is still missing, onDrumKitAdded creates the
    // view later.
    if (clipPlayer != nullptr && drumKit != nullptr && sequenceView == nullptr)
        createSequenceView();
}

void MainContentComponent::onSequenceClipRemoved (model::SequenceClip* clip)
{
    if (clip != sequenceClip)
        return;

    // The view and the export overlay use the clip, so both go before the pointer is cleared.
    deleteSequenceView();
    exportOverlay.reset();
    sequenceClip = nullptr;
}

void MainContentComponent::createSequenceView()
{
    // Dereferences clipPlayer, sequenceClip and drumKit without a check; callers make sure that
    // all three are set.
    sequenceView = std::make_unique<SequenceView> (application, *clipPlayer, *sequenceClip, *drumKit, browserModel,
                                                   application.getInstanceUndoManager());
    addAndMakeVisible (*sequenceView);
    updateZOrder();

    // These properties belong to the application and outlast the view. Their handles are therefore
    // kept in sequenceClipHandles, which deleteSequenceView clears.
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
            // The first function runs on each step, the second once the slide has ended.
            sequencerMaximiseTween.animateToAtSpeed (static_cast<bool> (v) ? 1.0f : 0.0f, slowSlide,
                                                     [this] (float&) { layoutSequencer(); },
                                                     [this] (float&) { updateZOrder(); });
            // The order is updated at the start as well as at the end, so the stacking follows the
            // new state during the slide and again when it is complete.
            updateZOrder();
        },
        this);
}

void MainContentComponent::deleteSequenceView()
{
    // Can be called with no view present, as the kit, player and clip handlers do. The callbacks
    // go first, so none can start a slide on a view that is being deleted, and both tweens return
    // to closed for the next view.
    sequenceClipHandles.clear();
    sequencerTween.setValue (0.0f);
    sequencerMaximiseTween.setValue (0.0f);
    sequenceView.reset();
}

//==============================================================================
bool MainContentComponent::keyPressed (const juce::KeyPress& key)
{
    // The program's own key commands come first, then a visible map panel. Returning false lets
    // the key travel on to the parent component.
    if (keyCommands.keyPressed (key, clipPlayer))
        return true;

    if (mapPanel != nullptr && mapPanel->isVisible())
        return mapPanel->keyPressed (key);

    return false;
}

juce::File MainContentComponent::getScreenshotFolder() const
{
    // The order of the list is the order of preference. An empty file means that none of the
    // folders exists.
    for (const auto& folder : screenshotFolders)
        if (folder.isDirectory())
            return folder;
    return {};
}

// Returns the file written, or an empty file when there is no folder or the writing fails; both
// failures are also shown in the dialog.
juce::File MainContentComponent::saveScreenshot (float scale)
{
    // The notice of the previous screenshot is not part of the next one.
    auto& dialog = getDialog();
    // Hides the dialog only if it shows the screenshot notice; another message stays in the
    // picture.
    const auto hideNotice = screenshotNoticeShown && dialog.isVisible();
    if (hideNotice)
        dialog.setVisible (false);
    // The scale sets the pixel size: a window of 1200 by 800 at scale 2 gives a picture of 2400 by
    // 1600.
    const auto image = createComponentSnapshot (getLocalBounds(), true, scale);
    if (hideNotice)
        dialog.setVisible (true);

    const auto folder = getScreenshotFolder();
    if (folder == juce::File())
    {
        dialog.showError ("There is no folder to save the screenshot in.");
        return {};
    }

    // Earlier screenshots are kept: if the name is taken, a number is appended, as in
    // Quarn_screenshot2.png.
    auto file = folder.getChildFile ("Quarn_screenshot.png");
    if (file.exists())
        file = file.getNonexistentSibling (false);

    // The lambda holds the image by reference, so it must run before this method returns. A failed
    // encoding becomes a failed result and is reported like a disk error.
    const auto saved = platform::saveFileWhole (file, [&image] (juce::OutputStream& stream)
    {
        juce::PNGImageFormat png;
        return png.writeImageToStream (image, stream) ? juce::Result::ok() : juce::Result::fail ("Could not encode the picture");
    });

    if (saved.failed())
    {
        // The dialog now shows an error, which the next screenshot must not hide as if it were the
        // notice.
        screenshotNoticeShown = false;
        dialog.showError ("The screenshot could not be saved to " + file.getFullPathName() + ": " + saved.getErrorMessage());
        return {};
    }

    screenshotNoticeShown = true;
    dialog.show ({ "Screenshot saved", "Saved to " + file.getFullPathName(), ConfirmationDialog::okButtons(), screenshotNoticeMs },
                 [safe = juce::Component::SafePointer<MainContentComponent> (this)] (int)
                 {
                     // The dialog may answer after this component is deleted; the pointer is then
                     // null and nothing is touched.
                     if (safe != nullptr)
                         safe->screenshotNoticeShown = false;
                 });
    return file;
}

void MainContentComponent::exportHelpScreenshots()
{
    auto& desktop = juce::Desktop::getInstance();
    // Takes the first pointer that is over a component with a help section and saves that one
    // section.
    for (auto& source : desktop.getMouseSources())
    {
        auto* component = source.getComponentUnderMouse();
        if (component == nullptr)
            continue;

        auto* own = dynamic_cast<HelpSectionSource*> (component);
        // The component under the pointer is asked first; if it is no section source itself, its
        // parents are searched.
        auto section = own != nullptr ? own->getHelpSection() : HelpSectionSource::findInParents (component);
        if (section != nullptr)
        {
            // A failure only goes to the log, with no dialog.
            if (const auto saved = section->saveScreenshot (getScreenshotFolder()); saved.failed())
                juce::Logger::writeToLog ("Help screenshot not saved: " + saved.getErrorMessage());
            return;
        }
    }
}

//==============================================================================
bool MainContentComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return RootFileTraffic::isLoadable (files);
}

void MainContentComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // The kit may be null here, when files are dropped before one is loaded.
    fileTraffic.loadDroppedFiles (files, drumKit);
}

bool MainContentComponent::collectDraggedOutFiles (const juce::DragAndDropTarget::SourceDetails& details,
                                                   juce::StringArray& files, bool& canMoveFiles)
{
    // Called through the lambda given to fileDragOut in the constructor. The map and its panel are
    // passed as they stand at that moment and may be null.
    return fileTraffic.collectDraggedOutFiles (details, files, canMoveFiles, map, mapPanel.get());
}

bool MainContentComponent::isInterestedInDragSource (const SourceDetails& details)
{
    // This component is the drop target, but the drop area decides what it accepts and shows the
    // response.
    return browserDropArea->isInterestedInDragSource (details);
}

void MainContentComponent::itemDragEnter (const SourceDetails& details) { browserDropArea->itemDragEnter (details); }

void MainContentComponent::itemDragExit (const SourceDetails&)
{
    auto* dropArea = browserDropArea.get();
    // Leaving fades the drop area out through its own tween instead of hiding it at once. Its
    // update and complete handlers do the drawing changes, so the fade stays in step with the drop
    // area's other animations.
    dropArea->getTween().animateToAtSpeed (0.0f, dropAreaFadeOut, [dropArea] (float& v) { dropArea->onTweenUpdate (v); },
                                           [dropArea] (float& v) { dropArea->onTweenComplete (v); });
}

void MainContentComponent::itemDropped (const SourceDetails& details) { browserDropArea->itemDropped (details); }
} // namespace view
