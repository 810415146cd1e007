#pragma once

#include "data/CallbackList.h"
#include "view/NotificationButton.h"
#include "view/PopupLookAndFeel.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/HoverDetector.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LogoTitle.h"
#include "view/toolkit/Tween.h"
#include "view/toolkit/UserAccountToolbarItem.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace data
{
class UndoManager;
}

namespace model
{
class Application;
class BrowserModel;
class ClipPlayer;
class Settings;
} // namespace model

namespace online
{
class UserAccount;
}

namespace view
{
class HelpSystem;

/** "Exported Patches" in Tessarin/Quarn in the user's music folder; not created here. */
juce::File getDefaultPatchFolder();

/** Writes the processor's whole state into the file through a temporary file, so that a
    failed write leaves any earlier file as it was. */
juce::Result exportSnapshot (juce::AudioProcessor& processor, const juce::File& file);

/** Hands the file's bytes to the processor only when they pass the checks host state gets. */
juce::Result importSnapshot (juce::AudioProcessor& processor, const juce::File& file);

/** Shows the samples removed from the open map again; false when no map data is open. */
bool restoreRemovedMapSamples (model::Application& application, const void* sender);

/** The product title of the top bar; a right click opens the advanced options menu. */
class TopBarTitle : public LogoTitle
{
public:
    enum MenuItem
    {
        exportItem = 1,
        importItem = 2,
        restoreItem = 7,
        resizeItem = 10
    };

    TopBarTitle (model::Application& application, online::UserAccount& userAccount, HelpSystem& helpSystem);
    ~TopBarTitle() override;

    void showAdvancedOptionsMenu();
    /** Runs a menu choice; 0 (dismissed) does nothing. */
    void runMenuAction (int id);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics&) override {}

private:
    juce::AudioProcessor* findProcessor() const;
    void chooseExportFile (juce::AudioProcessor& processor);
    void chooseImportFile (juce::AudioProcessor& processor);
    static void reportFailure (const juce::String& title, const juce::Result& result);

    model::Application& application;
    online::UserAccount& userAccount;
    HelpSystem& helpSystem;
    std::unique_ptr<juce_look_and_feels::PopupLookAndFeel> popupLookAndFeel;
    std::unique_ptr<juce::FileChooser> chooser;
    HoverDetector hoverDetector { *this };
    data::CallbackHandles handles;
    const char ownerToken = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TopBarTitle)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBarTitle)
};

/** The strip across the top of the root view: the panel toggles and the sequencer's Play/Stop
    on the left, the title in the middle, and Undo, Redo, Save, the account and the
    notifications on the right. It owns no data; everything it shows lives in the models,
    which outlive it. */
class TopBar : public juce::Component
{
public:
    static constexpr int barHeight = 38;
    static constexpr float saveDelaySeconds = 0.4f;

    TopBar (model::Application& application, model::Settings& settings, model::BrowserModel& browserModel,
            online::UserAccount& userAccount, HelpSystem& helpSystem, data::UndoManager& undoManager);
    ~TopBar() override;

    void updateUndoRedoTooltips();

    Button& getMapsButton() noexcept { return *mapsButton; }
    Button& getBrowserButton() noexcept { return *browserButton; }
    Button& getSequencerButton() noexcept { return *sequencerButton; }
    Button& getPlayStopButton() noexcept { return *playStopButton; }
    IconButton& getUndoButton() noexcept { return *undoButton; }
    IconButton& getRedoButton() noexcept { return *redoButton; }
    IconButton& getSaveButton() noexcept { return *saveButton; }
    UserAccountToolbarItem& getAccountItem() noexcept { return *accountItem; }
    NotificationButton* getNotificationButton() const noexcept { return notificationButton.get(); }
    TopBarTitle& getTitle() noexcept { return title; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void browserClicked (bool on);
    void saveClicked (bool pressed);
    void sendSaveRequest();
    void updateBrowserToggle();
    void clipPlayerAdded (model::ClipPlayer* player);
    void clipPlayerRemoved (model::ClipPlayer* player);

    model::Application& application;
    model::Settings& settings;
    model::BrowserModel& browserModel;
    online::UserAccount& userAccount;
    HelpSystem& helpSystem;
    data::UndoManager& undoManager;
    std::unique_ptr<Button> mapsButton, sequencerButton, playStopButton, browserButton;
    TopBarTitle title;
    juce::DropShadower shadower;
    juce::Rectangle<int> undoRedoArea;
    std::unique_ptr<IconButton> undoButton, redoButton;
    juce::Rectangle<int> saveArea;
    std::unique_ptr<IconButton> saveButton;
    juce::Rectangle<int> accountArea;
    std::unique_ptr<UserAccountToolbarItem> accountItem;
    juce::Rectangle<int> notificationArea;
    std::unique_ptr<NotificationButton> notificationButton;
    model::ClipPlayer* clipPlayer = nullptr;
    Tween<bool> saveDelay { *this };
    data::CallbackHandles handles, clipPlayerHandles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};
} // namespace view
