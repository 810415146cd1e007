#pragma once

#include "data/CallbackList.h"
#include "model/content/EmbeddedContentInstaller.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/HelpSection.h"
#include "view/toolkit/Icon.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/WelcomeScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace model
{
class BrowserModel;
class BrowserSettings;
} // namespace model

namespace view
{
/** Where the user keeps drum kits, loops, sequences and maps. Proposes a "TessarinContent"
    folder in a place the user picks; Save creates it, stores it in "browser_settings.dat",
    installs the built-in content into it and loads or scans the content database there.
    Shown by the root view with a close button and, without one, by the welcome screen while
    no content folder exists. Message thread only. */
class BrowserSettingsView : public WelcomeScreen::ContentFolderView, public HelpSectionSource
{
public:
    BrowserSettingsView (model::BrowserModel& browserModel, model::BrowserSettings& browserSettings, bool closable);
    ~BrowserSettingsView() override;

    /** The installer that Save runs; replaces (and deletes) any earlier one. */
    void setContentInstaller (std::unique_ptr<model::EmbeddedContentInstallerBase> installer);
    model::EmbeddedContentInstallerBase* getContentInstaller() const noexcept { return contentInstaller.get(); }

    void addOnDone (data::CallbackHandles& handles, std::function<void()> callback);
    void addOnFinished (data::CallbackHandles& handles, std::function<void()> callback) override
    {
        addOnDone (handles, std::move (callback));
    }

    /** Reads the stored folder again, dropping one picked but not saved. */
    void refreshFromSettings();
    void updateFolderState();

    /** Opens the system's folder chooser; it answers later, through folderPicked. */
    void chooseFolder();
    /** What the chooser reports: proposes "TessarinContent" in (or as) the picked folder. */
    void folderPicked (const juce::File& picked);
    /** Proposes a folder that Save creates with any missing parents, while none is chosen. */
    void offerFolder (const juce::File& folder);
    void save();

    std::unique_ptr<HelpSection> getHelpSection() override;

    const juce::String& getChosenFolder() const noexcept { return chosenFolder; }
    bool isFolderValid() const noexcept { return folderValid; }
    bool isCreatePending() const noexcept { return createPending; }
    juce::Label& getPathLabel() noexcept { return pathLabel; }
    Button& getBrowseButton() noexcept { return browseButton; }
    Button& getSaveButton() noexcept { return saveButton; }
    Button* getCancelButton() const noexcept { return cancelButton.get(); }
    IconButton* getCloseButton() const noexcept { return closeButton.get(); }
    juce::FileChooser* getActiveChooser() const noexcept { return chooser.get(); }

    /** The width the panel keeps while it slides in from the right edge. */
    static constexpr int defaultWidth = 420;
    static constexpr const char* proposedFolderName = "TessarinContent";

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void hidePanel();
    void setBrowseOutline (juce::Colour colour);

    model::BrowserModel& browserModel;
    model::BrowserSettings& browserSettings;
    const bool closable;
    bool createPending = false;
    bool offered = false;
    bool folderValid = false;
    std::unique_ptr<IconButton> closeButton;
    Icon loopIcon, drumKitIcon, sequenceIcon;
    juce::Label descriptionLabel, captionLabel, pathLabel;
    Button browseButton { "...", false, "Set the content folder location" };
    juce::String chosenFolder;
    Button saveButton { "Save", false, {} };
    std::unique_ptr<Button> cancelButton;
    std::unique_ptr<model::EmbeddedContentInstallerBase> contentInstaller;
    std::unique_ptr<juce::FileChooser> chooser;
    data::CallbackList<> doneCallbacks;
    data::CallbackHandles handles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserSettingsView)
};
} // namespace view
