/*
 * Declares the browser's content view, which is at once a component, a source of help and the
 * context that tree items call back into. Items read the mode, the type filter, icons and the item
 * factory from it, and report selections, loads, deletions and new folders to it. The save members
 * form a cycle: beginSave opens the mode, the selection and the name editor fill in the target,
 * and endSave restores the normal layout after a save, a failed write or a cancel.
 */
#pragma once

#include "data/CallbackList.h"
#include "view/browser/BrowserContentTypeChooser.h"
#include "view/browser/ExplorerContext.h"
#include "view/browser/ExplorerTreeViewItemBase.h"
#include "view/browser/TreeView_NoFileDrop.h"
#include "view/PopupLookAndFeel.h"
#include "view/toolkit/LookAndFeel_PathLabel.h"
#include "view/toolkit/HelpSection.h"
#include "view/toolkit/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class Application;
class BrowserModel;
} // namespace model

namespace view
{
class ConfirmationDialog;

/** The content tree of the user's content folder, packs and maps, with its toolbar, and the
    save bar of save mode, in which the explorer lifts itself above the editor and lets the
    user pick the folder to save the current kit, sequence or loop into. */
class ContentExplorerView : public juce::Component, public HelpSectionSource, public ExplorerContext
{
public:
    using MenuPresenter = std::function<void (juce::PopupMenu&, std::function<void (int)>)>;

    ContentExplorerView (model::Application& application, model::BrowserModel& browserModel);
    ~ContentExplorerView() override;

    model::Application& getApplication() noexcept override { return application; }
    model::BrowserModel& getBrowserModel() noexcept override { return browserModel; }
    bool isSaving() const noexcept override { return saving; }
    // Also the type being saved while in save mode: confirmSave takes it from here, so filter and
    // save type can't drift apart.
    const juce::String& getContentTypeFilter() const noexcept override { return contentTypeFilter; }
    const ItemFactory& getItemFactory() const noexcept override { return itemFactory; }
    juce::LookAndFeel& getPopupLookAndFeel() noexcept { return popupLookAndFeel; }
    juce::Drawable* getIcon (const juce::String& name) const override;
    const juce::Image& getTypeImage (const juce::String& type) const override;

    void itemSelectionChanged (ExplorerTreeViewItemBase& item, bool isNowSelected) override;
    void setContentTypeFilter (const juce::String& type);
    void collapseAll();
    void refreshFromDisk();

    // Save mode
    void beginSave (const juce::String& contentType) override;
    void endSave();
    // Accepts a folder or a content item of the filtered type; an invalid node clears the location
    // and disables saving.
    void setSaveLocation (const juce::ValueTree& node);
    void updateSavePathLabel();
    void onSaveTypeChosen (const juce::String& newType);
    void onSaveTreeChanged (const juce::ValueTree& changed);
    void confirmSave();
    // Writes the content and then puts its node into the tree under the chosen folder. With
    // replaceExisting, the old node of the same type and name is removed first.
    void saveIntoTargetFolder (const juce::String& name, const juce::File& folder, const juce::String& type, bool replaceExisting);
    // Returns the node for the written file, or an invalid one if nothing was saved or no node
    // could be made.
    juce::ValueTree saveContent (const juce::String& name, const juce::File& folder, const juce::String& type);

    // Loading and removing
    void loadContent (const juce::ValueTree& node) override;
    void confirmMoveToTrash (const juce::ValueTree& node, const juce::String& what) override;
    void addNewFolder (ExplorerTreeViewItemBase& item, const juce::String& name) override;

    void askYesNo (ConfirmationDialog* dialog, const juce::String& title, const juce::String& message,
                   std::function<void()> onYes, std::function<void()> onNo);
    void showError (const juce::String& message);

    /** Tests put their own menu presenter in place of the pop-up menu. */
    void presentMenu (juce::PopupMenu& menu, std::function<void (int)> onResult) override;
    void setMenuPresenter (MenuPresenter presenter) { menuPresenter = std::move (presenter); }

    juce::TreeView& getTree() noexcept { return tree; }
    ExplorerTreeViewItemBase* getRootItem() const noexcept { return rootItem.get(); }
    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getSavePathLabel() noexcept { return savePathLabel; }
    BrowserContentTypeChooser& getTypeChooser() noexcept { return typeChooser; }
    // The save buttons are created in the constructor and live as long as the view, so these
    // references need no null check.
    IconButton& getSaveButton() noexcept { return *saveButton; }
    IconButton& getCancelButton() noexcept { return *cancelButton; }
    const juce::ValueTree& getSaveTargetFolder() const noexcept { return saveTargetFolder; }
    const juce::String& getSaveFolderPath() const noexcept { return saveFolderPath; }

    std::unique_ptr<HelpSection> getHelpSection() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;

    // Height in pixels that resized() takes from the tree for the path label and the name editor.
    static constexpr int saveBarHeight = 64;

private:
    void buildIcons();
    void buildToolbar();
    void registerItemTypes();
    void buildSaveBar();
    void onContentStateChanged (const juce::var& value);
    void rebuildAllSubItems (ExplorerTreeViewItemBase& item);
    void liftIntoPopupLayer();
    void returnFromPopupLayer();
    void restoreOutputChannels (const std::vector<juce::var>& channels);
    // Used as a pair around a reload of the kit: remember before, restore after, matched by pad
    // index.
    std::vector<juce::var> rememberOutputChannels() const;

    model::Application& application;
    model::BrowserModel& browserModel;
    std::unique_ptr<IconButton> homeButton, refreshButton, expansionButton;
    // Plain pointers to the buttons owned above, used to show and hide them together.
    std::vector<juce::Component*> toolbarComponents;
    TreeView_NoFileDrop tree;
    // Owned here and not by the tree, which must be given another root, or none, before this is
    // replaced or reset.
    std::unique_ptr<ExplorerTreeViewItemBase> rootItem;
    ItemFactory itemFactory;
    juce_look_and_feels::PopupLookAndFeel popupLookAndFeel;
    juce_look_and_feels::LookAndFeel_PathLabel pathLabelLookAndFeel;
    std::unordered_map<juce::String, std::unique_ptr<juce::Drawable>> icons;
    std::unordered_map<juce::String, juce::Image> typeImages;
    juce::String contentTypeFilter;
    // Holds a value only between the start of a rebuild and the next loaded state.
    std::unique_ptr<juce::XmlElement> savedOpenness;
    bool saving = false;
    // The folder path is empty when there is no valid location; the name is kept then, so it is
    // still there when another folder is picked.
    juce::String saveName, saveFolderPath;
    juce::ValueTree saveTargetFolder;
    juce::Label titleLabel;
    BrowserContentTypeChooser typeChooser;
    juce::Label savePathLabel;
    juce::TextEditor nameEditor;
    std::unique_ptr<IconButton> saveButton, cancelButton;
    std::vector<juce::Component*> saveModeComponents;
    // A safe pointer, because the parent may be destroyed while the view is in the popup layer.
    // Null means the view was not lifted.
    juce::Component::SafePointer<juce::Component> originalParent;
    juce::Rectangle<int> originalBounds;
    MenuPresenter menuPresenter;
    // Two lifetimes: callbackHandles last as long as the view, while saveModeHandles are cleared
    // when a save begins and ends.
    data::CallbackHandles callbackHandles, saveModeHandles;
    // Only its address is used, passed along when callbacks are registered and values are set; the
    // value 0 means nothing.
    const char ownerTag = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ContentExplorerView)
    JUCE_DECLARE_NON_COPYABLE (ContentExplorerView)
};
} // namespace view
