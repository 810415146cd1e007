/*
 * Declares the map library panel, which owns its browser, its edit panel and the widgets of the
 * missing-folder hint, and refers to the application and browser settings without owning them.
 */
#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/Icon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace model
{
class Application;
class BrowserModel;
class BrowserSettings;
class Library;
class Settings;
} // namespace model

namespace view
{
class LibraryBrowser;
class LibraryCreateEditLoad;

/** The map library panel: the grid of maps with the create/edit panel over it, or, while
    the content folder that holds the maps is missing, a hint that leads to the settings. */
class LibraryView : public juce::Component
{
public:
    LibraryView (model::Application& application, model::BrowserModel& browser, model::Library& library,
                 model::Settings& settings);
    ~LibraryView() override;

    // Tests the folder on disk again and updates the display; without browser settings the folder
    // counts as missing.
    void contentFolderChanged();
    void openSettingsClicked();

    bool doesContentFolderExist() const noexcept { return contentFolderExists; }
    LibraryBrowser& getBrowser() noexcept { return *browserView; }
    LibraryCreateEditLoad& getCreateEditLoad() noexcept { return *createEditLoad; }
    // Null until the folder has been found missing once; afterwards the button is kept and merely
    // hidden. The same holds for the warning icon.
    Button* getOpenSettingsButton() const noexcept { return openSettingsButton.get(); }
    Icon* getWarningIcon() const noexcept { return warningIcon.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr const char* hintText
        = "To create and use sample maps you must first setup the Browser content folder on disk.";

private:
    void updateContentFolderState();
    void browserSettingsAdded (model::BrowserSettings* settings);
    void browserSettingsRemoved (model::BrowserSettings* settings);

    model::Application& application;
    // Not owned; null until settings are reported and again once they are removed.
    model::BrowserSettings* browserSettings = nullptr;
    bool contentFolderExists = false;
    std::unique_ptr<LibraryBrowser> browserView;
    std::unique_ptr<LibraryCreateEditLoad> createEditLoad;
    std::unique_ptr<Button> openSettingsButton;
    std::unique_ptr<Icon> warningIcon;
    data::CallbackHandles buttonHandles;
    data::CallbackHandles settingsHandles;
    data::CallbackHandles folderHandles;
    // Only the address is used, to mark this view as the owner of its callbacks and value changes;
    // the content is not read.
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryView)
};
} // namespace view
