/*
 * Lays out and runs a bar of buttons with a title in its middle, whose right-click menu exports
 * and imports snapshots, resizes the window and restores hidden map samples. The panel and
 * playback buttons write values of the application's model, and bindings or callbacks on those
 * values update the buttons, so a change made elsewhere shows too. Callbacks are held by handle
 * members that the destructors clear first. The notification bell and the play button's link to a
 * clip player come and go with their models. resized stores the areas that paint later uses for
 * the dividers.
 */
#include "TopBar.h"

#include "BarIcons.h"
#include "PluginAudioProcessorEditor.h"
#include "Style.h"
#include "StyleSheet.h"
#include "model/analysis/LibraryData.h"
#include "data/InputGuard.h"
#include "data/UndoManager.h"
#include "online/ServiceAvailability.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/ClipPlayer.h"
#include "model/Core.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/online/NotificationsModel.h"
#include "online/UserAccount.h"
#include "platform/WholeFileWriter.h"
#include "view/HelpSystem.h"
#include "view/toolkit/PaddingBase.h"

#include <climits>

namespace view
{
namespace
{
constexpr const char* productTitle = "Quarn";
constexpr const char* productVersion = "2.6.2";
constexpr const char* snapshotPattern = "*.qnp";
constexpr const char* saveContentType = "Loop";
constexpr int titleInset = 2;
constexpr int smallestWidth = 1000;
constexpr int smallestHeight = 650;
constexpr int playStopWidth = 27;
constexpr float sequencerWidthFactor = 0.85f;
/** The buttons' caption size, and the room the narrower sequencer button keeps beside its caption. */
constexpr float captionFontHeight = 16.0f;
constexpr float captionPadding = 5.0f;
constexpr float savePadding = 0.1f;
constexpr int dividerInset = 4;

void styleIconButton (IconButton& button, juce::Colour on, juce::Colour off, juce::Colour onHover, juce::Colour offHover)
{
    button.setToggleable (false);
    button.removeShadows();
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
    button.setFillColours (on, off, onHover, offHover);
}

// Null when the browser model has no settings child; each caller checks for that.
model::BrowserSettings* browserSettingsOf (model::BrowserModel& browser)
{
    return browser.getChildOfType<model::BrowserSettings>();
}

bool hasContentFolder (model::BrowserSettings& settings)
{
    // The absolute-path test comes first because juce::File asserts in debug builds when given a
    // relative path. An unset, empty path fails it too.
    const auto path = settings.mainContentFolder.getValue().toString();
    return juce::File::isAbsolutePath (path) && juce::File (path).isDirectory();
}
} // namespace

juce::File getDefaultPatchFolder()
{
    // An empty File stands for no known music folder; it is passed on so that the file dialog
    // starts in its own default place. The folder is only named here, not created.
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    if (music == juce::File())
        return {};
    return music.getChildFile ("Tessarin").getChildFile ("Quarn").getChildFile ("Exported Patches");
}

juce::Result exportSnapshot (juce::AudioProcessor& processor, const juce::File& file)
{
    // The snapshot is the same block the processor gives a host to save, which is why
    // importSnapshot can hand it back through setStateInformation.
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    return platform::saveFileWhole (file, state);
}

juce::Result importSnapshot (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock block;
    juce::String problem;
    if (! data::InputGuard::readFile (file, data::inputLimits::hostState, block, problem))
        return juce::Result::fail (problem.isNotEmpty() ? problem : "Could not read " + file.getFullPathName());
    // setStateInformation takes its size as an int, so the length of a block above INT_MAX would
    // not survive the cast below.
    if (block.getSize() == 0 || block.getSize() > static_cast<size_t> (INT_MAX))
        return juce::Result::fail ("The snapshot is empty or too large.");

    // A trial parse: the tree is dropped and only problem counts. setStateInformation returns
    // nothing, so a bad file has to be caught here to be reported and to leave the current state
    // alone.
    data::InputGuard::readValueTree (block, data::inputLimits::hostState, problem);
    if (problem.isNotEmpty())
        return juce::Result::fail ("The file is not a Quarn snapshot: " + problem);

    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    return juce::Result::ok();
}

bool restoreRemovedMapSamples (model::Application& application, const void* sender)
{
    // The map, its library element and the library data can each be absent; false means there was
    // nothing to work on, while true is returned even if no sample was hidden.
    auto* map = application.getChildOfType<model::Map>();
    auto* element = map != nullptr ? map->getLibraryElement() : nullptr;
    if (element == nullptr || ! element->hasLibraryData())
        return false;

    auto* data = element->getLibraryDataForEditing();
    std::vector<juce::uint64> restored;
    for (size_t i = 0; i < data->records.size(); ++i)
    {
        auto& record = data->records[i];
        if (record.show_on_map)
            continue;
        record.show_on_map = true;
        record.modified = true;
        // Records and map points share an index, but there may be fewer points; a record beyond
        // them is still restored, just with no point to show.
        if (i < map->getPoints().size())
            map->setPointVisible (static_cast<int> (i), true);
        restored.push_back (i);
    }
    // Sent once after the loop, so listeners find all records updated, and not at all when none
    // changed.
    if (! restored.empty())
        map->onSamplesChanged.call (restored, sender);
    return true;
}

TopBarTitle::TopBarTitle (model::Application& applicationToUse, online::UserAccount& account, HelpSystem& help)
    : LogoTitle (productTitle, juce::String ("v") + productVersion),
      application (applicationToUse),
      userAccount (account),
      helpSystem (help)
{
    hoverDetector.addComponent (this);
    hoverDetector.addOnHoverChanged (handles, [this] (bool) { repaint(); });
}

TopBarTitle::~TopBarTitle()
{
    // The hover callback captures this, so it goes first. Destroying the chooser drops a callback
    // still waiting on an open dialog.
    handles.clear();
    chooser.reset();
}

void TopBarTitle::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        showAdvancedOptionsMenu();
}

juce::AudioProcessor* TopBarTitle::findProcessor() const
{
    // Looked up at each use through the parents, as the title has no editor to ask until it is
    // placed inside one.
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        return editor->getAudioProcessor();
    return nullptr;
}

void TopBarTitle::showAdvancedOptionsMenu()
{
    if (findParentComponentOfClass<PluginAudioProcessorEditor>() == nullptr)
        return;
    // Made on the first opening and kept as a member, because the menu is shown asynchronously and
    // still uses it after this method returns.
    if (popupLookAndFeel == nullptr)
        popupLookAndFeel = std::make_unique<juce_look_and_feels::PopupLookAndFeel>();

    juce::PopupMenu menu;
    menu.setLookAndFeel (popupLookAndFeel.get());
    menu.addSectionHeader ("Advanced Options");
    menu.addSeparator();
    menu.addItem (exportItem, "Export snapshot...");
    menu.addItem (importItem, "Import snapshot...");
    menu.addSeparator();
    menu.addItem (resizeItem, "Resize UI to smallest size");
    menu.addSeparator();
    menu.addItem (restoreItem, "Restore removed map samples");
    // The editor can close while the menu is open, so the callback holds a weak reference and does
    // nothing once the title is gone.
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [weak = juce::WeakReference<TopBarTitle> (this)] (int id)
                        {
                            if (auto* self = weak.get())
                                self->runMenuAction (id);
                        });
}

void TopBarTitle::runMenuAction (int id)
{
    switch (id)
    {
        case exportItem:
            if (auto* processor = findProcessor())
                chooseExportFile (*processor);
            break;
        case importItem:
            if (auto* processor = findProcessor())
                chooseImportFile (*processor);
            break;
        case resizeItem:
            // The outermost component is resized, not the title: it goes to 1000 by 650 and the
            // views inside follow.
            if (auto* top = getTopLevelComponent())
                top->setSize (smallestWidth, smallestHeight);
            break;
        case restoreItem:
            restoreRemovedMapSamples (application, &ownerToken);
            break;
        default:
            break;
    }
}

void TopBarTitle::chooseExportFile (juce::AudioProcessor& processor)
{
    // The dialog lives as long as its FileChooser and launchAsync returns at once, so the chooser
    // has to be a member. Opening another dialog replaces it.
    chooser = std::make_unique<juce::FileChooser> ("Export Quarn patch...", getDefaultPatchFolder(), snapshotPattern);
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;
    chooser->launchAsync (flags,
                          [&processor] (const juce::FileChooser& fc)
                          {
                              // Cancelling gives an empty File, and then nothing is written. The
                              // callback captures the processor but not the title, so the
                              // processor has to outlive the dialog.
                              const auto file = fc.getResult();
                              if (file != juce::File())
                                  reportFailure ("Export snapshot", exportSnapshot (processor, file));
                          });
}

void TopBarTitle::chooseImportFile (juce::AudioProcessor& processor)
{
    chooser = std::make_unique<juce::FileChooser> ("Import Quarn patch...", getDefaultPatchFolder(), snapshotPattern);
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync (flags,
                          [&processor] (const juce::FileChooser& fc)
                          {
                              const auto file = fc.getResult();
                              if (file != juce::File())
                                  reportFailure ("Import snapshot", importSnapshot (processor, file));
                          });
}

void TopBarTitle::reportFailure (const juce::String& title, const juce::Result& result)
{
    if (result.failed())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, result.getErrorMessage());
}

TopBar::TopBar (model::Application& applicationToUse, model::Settings& settingsToUse, model::BrowserModel& browser,
                online::UserAccount& account, HelpSystem& help, data::UndoManager& undo)
    : application (applicationToUse),
      settings (settingsToUse),
      browserModel (browser),
      userAccount (account),
      helpSystem (help),
      undoManager (undo),
      title (applicationToUse, account, help),
      shadower (Style::getInstance()->panelShadow)
{
    // Promises JUCE that paint covers the full bounds, so nothing behind the bar is redrawn;
    // fillPanelBackground must keep filling the whole area with opaque colour.
    setOpaque (true);

    mapsButton = std::make_unique<Button> ("Maps", true, "Create a new map or switch to a previous one");
    mapsButton->bindValue (&application.showMapBrowserPanel);
    addAndMakeVisible (*mapsButton);

    sequencerButton = std::make_unique<Button> ("Sequencer", true, "Sequencer");
    sequencerButton->setShape (1);
    sequencerButton->bindValue (&application.showSequencerPanel);
    addAndMakeVisible (*sequencerButton);

    playStopButton = std::make_unique<Button> (juce::String(), true, "Play/Stop the Sequencer");
    playStopButton->setShape (2);
    auto play = makeBarIcon (BarIcon::play);
    play->replaceColour (juce::Colours::black, juce::Colour (style::colours::text::primary));
    playStopButton->setIcon (makeBarIcon (BarIcon::stop), std::move (play));
    // The stop square sits on the button's "on" fill: it takes the colour text has there.
    const auto stopColour = playStopButton->getColours().onText;
    playStopButton->getIcon()->setFillColours (stopColour, juce::Colour (style::colours::icon::normal), stopColour, juce::Colour (style::colours::icon::hover));
    addAndMakeVisible (*playStopButton);

    browserButton = std::make_unique<Button> ("Browser", true, "Browser");
    // Not bound to a value like its neighbours: the toggle stands for two, the browser panel and
    // the settings panel, which browserClicked writes and updateBrowserToggle combines.
    browserButton->addOnClick (handles, [this] (bool on) { browserClicked (on); });
    addAndMakeVisible (*browserButton);

    // The bar's own writes (Save opening the browser) must show on the toggle too.
    application.showBrowserPanel.addCallback (handles, [this] (juce::var&) { updateBrowserToggle(); }, nullptr);
    if (auto* browserSettings = browserSettingsOf (browserModel))
        browserSettings->showMustHaveSettingsPanel.addCallback (
            handles, [this] (juce::var&) { updateBrowserToggle(); }, nullptr);

    addAndMakeVisible (title);
    shadower.setOwner (this);

    undoButton = std::make_unique<IconButton> (makeBarIcon (BarIcon::undo), "UNDO the last sample change.");
    styleIconButton (*undoButton, juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::hover));
    undoButton->addOnClick (handles,
                            [this] (bool)
                            {
                                if (undoManager.canUndo())
                                    undoManager.undo();
                            });
    addAndMakeVisible (*undoButton);

    redoButton = std::make_unique<IconButton> (makeBarIcon (BarIcon::redo), "REDO the last sample change.");
    styleIconButton (*redoButton, juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::hover));
    redoButton->addOnClick (handles,
                            [this] (bool)
                            {
                                if (undoManager.canRedo())
                                    undoManager.redo();
                            });
    addAndMakeVisible (*redoButton);

    // The callback only comes with a change, so the direct call below sets the first state.
    undoManager.addOnChange (handles, [this] { updateUndoRedoTooltips(); });
    updateUndoRedoTooltips();

    saveButton = std::make_unique<IconButton> (makeBarIcon (BarIcon::save), "Save this Loop, Drum Kit, or Sequence.");
    styleIconButton (*saveButton, juce::Colour (style::colours::text::primary), juce::Colour (style::colours::text::primary), juce::Colour (style::colours::text::highlight), juce::Colour (style::colours::text::highlight));
    saveButton->setPadding (std::make_unique<PaddingProportional> (savePadding, savePadding, savePadding, savePadding));
    saveButton->addOnClick (handles, [this] (bool pressed) { saveClicked (pressed); });
    addAndMakeVisible (*saveButton);

    accountItem = std::make_unique<UserAccountToolbarItem> (userAccount, application.showUserManagementPanel);
    // Without a service there is nobody to sign in with: the icon is off and says why.
    if (! online::isServiceConfigured())
    {
        accountItem->getIconButton().setTooltip (online::getServiceNotSetUpText());
        accountItem->getIconButton().setEnabled (false);
    }
    addAndMakeVisible (*accountItem);

    if (auto* core = dynamic_cast<model::Core*> (application.getParentGroup()))
        core->watchChildrenOfType<model::NotificationsModel> (
            handles,
            [this] (model::NotificationsModel* notifications)
            {
                notificationButton = std::make_unique<NotificationButton> (*notifications, application.showNotificationPanel);
                // Notifications come from the service: without one the bell is off and says why.
                if (! online::isServiceConfigured())
                {
                    notificationButton->getIconButton().setTooltip (online::getServiceNotSetUpText());
                    notificationButton->getIconButton().setEnabled (false);
                }
                addAndMakeVisible (*notificationButton);
                // The model can arrive after the bar was laid out, so the new bell needs its
                // bounds set now.
                resized();
            },
            [this] (model::NotificationsModel*) { notificationButton.reset(); }, &ownerToken);

    application.watchChildrenOfType<model::ClipPlayer> (
        handles, [this] (model::ClipPlayer* player) { clipPlayerAdded (player); },
        [this] (model::ClipPlayer* player) { clipPlayerRemoved (player); }, &ownerToken);
}

TopBar::~TopBar()
{
    // Callbacks and the delay capture this and use the buttons, so they are stopped before the
    // members are destroyed. The two bound buttons then let go of the application's values, which
    // the bar does not own.
    clipPlayerHandles.clear();
    handles.clear();
    saveDelay.stop();
    mapsButton->bindValue (nullptr);
    sequencerButton->bindValue (nullptr);
}

void TopBar::updateBrowserToggle()
{
    // The toggle is on when either panel is shown, so opening the settings panel alone also lights
    // it.
    auto shown = static_cast<bool> (application.showBrowserPanel.getValue());
    if (auto* browserSettings = browserSettingsOf (browserModel))
        shown = shown || static_cast<bool> (browserSettings->showMustHaveSettingsPanel.getValue());
    browserButton->setToggleState (shown, false, &ownerToken);
}

void TopBar::browserClicked (bool on)
{
    // Switching off clears both values. Switching on leaves the settings panel as it is when a
    // content folder exists, and otherwise opens it with the browser.
    application.showBrowserPanel.setValue (on, &ownerToken);
    auto* browserSettings = browserSettingsOf (browserModel);
    if (browserSettings == nullptr)
        return;
    if (on && hasContentFolder (*browserSettings))
        return;
    browserSettings->showMustHaveSettingsPanel.setValue (on, &ownerToken);
}

void TopBar::saveClicked (bool pressed)
{
    auto* browserSettings = browserSettingsOf (browserModel);
    if (! pressed || browserSettings == nullptr)
        return;

    if (! hasContentFolder (*browserSettings))
    {
        // Saving needs a content folder. Without one the browser and its settings panel are opened
        // and no request is sent; Save has to be pressed again afterwards.
        if (! static_cast<bool> (application.showBrowserPanel.getValue()))
            application.showBrowserPanel.setValue (true, &ownerToken);
        browserSettings->showMustHaveSettingsPanel.setValue (true, &ownerToken);
        return;
    }

    // While the browser is still opening, a press restarts the wait: one request follows the last press.
    if (static_cast<bool> (application.showBrowserPanel.getValue()) && ! saveDelay.isRunning())
    {
        sendSaveRequest();
        return;
    }
    if (! static_cast<bool> (application.showBrowserPanel.getValue()))
        application.showBrowserPanel.setValue (true, &ownerToken);
    // The browser was just opened or is still in its wait, so the request follows after
    // saveDelaySeconds. The callback captures this, which is why the destructor stops the delay.
    saveDelay.start (false, true, saveDelaySeconds, [] (bool&) {}, [this] (bool&) { sendSaveRequest(); });
}

void TopBar::sendSaveRequest()
{
    juce::String type (saveContentType);
    browserModel.saveContentRequested.call (type, this);
}

void TopBar::clipPlayerAdded (model::ClipPlayer* player)
{
    // The button follows one player at a time: players added while one is held are ignored.
    if (clipPlayer != nullptr)
        return;
    clipPlayer = player;
    // The click handler holds the bare player pointer, so clipPlayerRemoved has to clear these
    // handles when the player goes. Switching off also takes the playhead back to beat 0.
    playStopButton->addOnClick (clipPlayerHandles,
                                [player] (bool on)
                                {
                                    player->playState.setValue (on ? model::ClipPlayer::playing : model::ClipPlayer::stopped,
                                                                nullptr);
                                    if (! on)
                                        player->playheadBeats.setValue (0.0, nullptr);
                                });
    // The other direction: a play state set elsewhere shows on the button, where any value but
    // playing counts as off.
    player->playState.addCallback (
        clipPlayerHandles,
        [this] (juce::var& value)
        { playStopButton->setToggleState (static_cast<int> (value) == model::ClipPlayer::playing, false, &ownerToken); },
        &ownerToken);
}

void TopBar::clipPlayerRemoved (model::ClipPlayer* player)
{
    if (player != clipPlayer)
        return;
    // Both directions of the link are cut before the pointer is dropped, and the button is
    // switched off so that it does not go on showing a playing state.
    clipPlayerHandles.clear();
    playStopButton->setToggleState (false, false, &ownerToken);
    clipPlayer = nullptr;
}

void TopBar::updateUndoRedoTooltips()
{
    undoButton->setEnabled (undoManager.canUndo());
    if (const auto* name = undoManager.getUndoDescription())
        undoButton->setTooltip ("Undo: " + *name);
    else
        undoButton->setTooltip ("Nothing to UNDO");

    redoButton->setEnabled (undoManager.canRedo());
    if (const auto* name = undoManager.getRedoDescription())
        redoButton->setTooltip ("Redo: " + *name);
    else
        redoButton->setTooltip ("Nothing to REDO");
}

void TopBar::resized()
{
    const auto* style = Style::getInstance();
    const auto w = getWidth();
    const auto h = getHeight();
    const auto W = style->buttonWidth;
    const auto H = style->controlHeight;
    const auto M = style->margin;
    const auto y0 = (h - H) / 2;
    // Width of a right-hand slot: a control with a margin on each side, 28 + 2 × 8 = 44 with the
    // default metrics.
    const auto S = juce::jmax (0, H + 2 * M);

    // From the left, with the default metrics: Maps at 8 to 108, Browser at 116 to 216, Sequencer
    // at 224 to 309, and the play button one pixel on, from 310 to 337.
    mapsButton->setBounds (M, y0, W, H);
    browserButton->setBounds (mapsButton->getRight() + M, y0, W, H);
    sequencerButton->setBounds (browserButton->getRight() + M, y0, juce::jmax (0, static_cast<int> (W * sequencerWidthFactor)), H);
    playStopButton->setBounds (sequencerButton->getRight() + 1, y0, playStopWidth, H);

    // The sequencer button is narrower than the others: its caption shrinks to fit rather than
    // being cut at the button's edge.
    auto captionFont = style->getFont (captionFontHeight);
    // An 85 pixel button leaves 85 - 2 × 5 = 75 for the caption. The test for positive room keeps
    // the font height above zero.
    const auto room = (float) sequencerButton->getWidth() - 2.0f * captionPadding;
    const auto captionWidth = captionFont.getStringWidthFloat (sequencerButton->getText());
    if (captionWidth > room && room > 0.0f)
        captionFont.setHeight (captionFontHeight * room / captionWidth);
    sequencerButton->setFont (captionFont);

    // The title is drawn at its full size and scaled down to the bar, so that the logo and the
    // lettering fit inside its height instead of being cut at its edges.
    title.setTransform ({});
    title.setCentrePosition (w / 2, h / 2);
    if (const auto available = h - 2 * titleInset; title.getHeight() > available && available > 0)
    {
        // A title 60 high in a bar 44 high has 44 - 2 × 2 = 40 available, so fit is 0.67. Scaling
        // about the title's centre keeps it in the middle of the bar.
        const auto fit = static_cast<float> (available) / static_cast<float> (title.getHeight());
        title.setTransform (juce::AffineTransform::scale (fit, fit, static_cast<float> (title.getBounds().getCentreX()),
                                                          static_cast<float> (title.getBounds().getCentreY())));
    }

    const auto placeIn = [&] (juce::Component* item, juce::Rectangle<int> area)
    {
        // The bell may not exist yet; its slot stays reserved, so the other items do not move when
        // it arrives. A 28 pixel item starts 22 - 14 = 8 into its 44 pixel slot.
        if (item != nullptr)
            item->setBounds (area.getX() + S / 2 - H / 2, h / 2 - H / 2, H, H);
    };
    // Slots are laid from the right edge inwards: in a bar 1000 wide they start at 956, 912 and
    // 868.
    notificationArea = { w - S, 0, S, h };
    placeIn (notificationButton.get(), notificationArea);
    accountArea = { notificationArea.getX() - S, 0, S, h };
    placeIn (accountItem.get(), accountArea);
    saveArea = { accountArea.getX() - S, 0, S, h };
    placeIn (saveButton.get(), saveArea);

    // One margin plus two buttons with 2 pixels each: 8 + 2 × 30 = 68. In a bar 1000 wide the area
    // starts at 800, with Undo at 804 to 832 and Redo at 836 to 864, four pixels apart.
    const auto G = juce::jmax (0, M + 2 * (H + 2));
    undoRedoArea = { saveArea.getX() - G, y0, G, H };
    undoButton->setBounds (undoRedoArea.getX() + G / 2 - H - 2, undoRedoArea.getY() + H / 2 - H / 2, H, H);
    redoButton->setBounds (undoRedoArea.getX() + G / 2 + 2, undoRedoArea.getY() + H / 2 - H / 2, H, H);
}

void TopBar::paint (juce::Graphics& g)
{
    const auto* style = Style::getInstance();
    style->fillPanelBackground (g, getLocalBounds());
    const auto top = dividerInset;
    const auto bottom = getBottom() - dividerInset;
    // The left edge of each right-hand area gets a divider, at the positions the last call of
    // resized stored.
    for (const auto x : { notificationArea.getX(), accountArea.getX(), saveArea.getX(), undoRedoArea.getX() })
        style->drawVerticalDivider (g, x, top, bottom, 1.0f);
}
} // namespace view
