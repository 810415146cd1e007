#pragma once

#include "data/BackgroundJob.h"
#include "data/CallbackList.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/Highlightable.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace view
{
class FolderChooser;

/** The editable list of sample folders: add by chooser or drop, remove by selection, and
    point a missing folder to its new place. Every user change publishes the whole list. */
class MultiFileList final : public juce::Component,
                            public juce::ListBoxModel,
                            public juce::FileDragAndDropTarget,
                            public Highlightable
{
public:
    using RelocateHandler = std::function<bool (const juce::String& oldPath, const juce::String& newPath)>;

    explicit MultiFileList (const juce::String& extensionList);
    ~MultiFileList() override;

    void addFiles (const std::vector<juce::File>& newFiles, bool notify);
    void removeSelectedFiles();
    void clear();

    /** Reads the text getFilesAsString writes: paths joined with ";", quoted where needed. */
    void setFilesFromString (const juce::String& text);
    juce::String getFilesAsString() const;
    const std::vector<juce::File>& getFiles() const noexcept { return files; }

    void addOnFilesChanged (data::CallbackHandles& handles, std::function<void (std::vector<juce::File>&)> callback,
                            const void* ownerTag);
    /** Hears the folders the user picked: chosen, dropped, or a relocation's new folder. */
    void addOnFoldersChosen (data::CallbackHandles& handles, std::function<void (std::vector<juce::File>&)> callback,
                             const void* ownerTag);
    void setReadOnly (bool shouldBeReadOnly);
    void setFindButtonVisible (bool shouldBeVisible);
    void setEmptyText (const juce::String& text);
    void setEmptyComponent (std::unique_ptr<juce::Component> component);
    void setRelocateCallbacks (RelocateHandler handler, std::function<void()> relocated);
    void setLastFolder (const juce::String& path) { lastFolder = juce::File (path); }
    void deselectAll() { box.deselectAllRows(); }

    /** Points the single selected entry to a new folder through the relocate handler. */
    void relocateSelected (const juce::File& newFolder);

    juce::ListBox& getListBox() noexcept { return box; }
    Button& getAddButton() noexcept { return addButton; }
    Button& getRemoveButton() noexcept { return removeButton; }
    Button& getFindButton() noexcept { return findButton; }
    juce::String getRowText (int row) const;
    juce::Colour getRowColour (int row, bool selected) const;

    /** Looks again, away from the message thread, which folders are missing; the list does
        so itself whenever it changes or is shown. */
    void checkFoldersExist();
    bool isCheckingFolders() const noexcept { return existenceCheck.isRunning(); }

    void enablementChanged() override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override { return (int) files.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void backgroundClicked (const juce::MouseEvent&) override { deselectAll(); }
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;

    bool isInterestedInFileDrag (const juce::StringArray& paths) override;
    void fileDragEnter (const juce::StringArray& paths, int x, int y) override;
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray& paths) override;
    void filesDropped (const juce::StringArray& paths, int x, int y) override;

    void highlightChanged() override { repaint(); }

private:
    static bool isAbsolutePath (const juce::String& path);
    bool isMissing (int row) const;
    int pathWidth (const juce::File& file) const;
    void updateMinimumRowWidth();
    void updateButtons();
    void updateEmptyComponent();
    void notifyChanged();
    /** Adds what the user chose; a very large folder (the home folder, say) only once the user
        said so to a question that names it. */
    void addChosenFiles (std::vector<juce::File> chosen);
    void askToAddVeryLargeFolders (std::vector<juce::File> folders);
    void chooseFolder (const juce::String& title, std::function<void (const juce::File&)> whenChosen);
    void chooseFoldersToAdd();
    void chooseRelocation();
    void animateDragHighlight (float target);

    std::vector<juce::String> extensions;
    juce::ListBox box;
    int textInset = 4;
    juce::Font font;
    juce::Rectangle<int> listArea;
    int minimumRowWidth = 0;
    Tween<float> dragHighlight { *this };
    Button addButton { "Add...", false, "Add a folder" };
    Button removeButton { "Remove", false, "Remove a folder from this list" };
    Button findButton { "Find...", false, "Replace this folder" };
    std::vector<juce::File> files;
    bool readOnly = false;
    bool findButtonVisible = false;
    juce::String emptyText;
    std::unique_ptr<juce::Component> emptyComponent;
    juce::File lastFolder;
    data::CallbackList<std::vector<juce::File>&> onFilesChanged;
    data::CallbackList<std::vector<juce::File>&> onFoldersChosen;
    RelocateHandler relocateHandler;
    std::function<void()> onRelocated;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<FolderChooser> folderChooser;
    data::CallbackHandles handles;
    const char ownerTag = 0;
    /** By path, what the last look found; a folder not looked at yet counts as present. */
    std::map<juce::String, bool> missingByPath;
    data::BackgroundJob existenceCheck { "Sample folder check" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiFileList)
};
} // namespace view
