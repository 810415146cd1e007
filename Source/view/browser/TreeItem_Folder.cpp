/*
 * Builds a folder row's context menu, carries out the chosen entry and toggles the folder on
 * double-click. A right-button release leads through makeMenu and showMenuAsync to menuItemChosen,
 * which hands most of the work to the explorer or the browser model. Content roots get neither
 * Delete nor Rename. Menu and toggling are both refused while the explorer is saving.
 */
#include "view/browser/TreeItem_Folder.h"

#include "model/content/BrowserCreatePackModel.h"
#include "model/content/BrowserModel.h"
#include "model/content/ContentObject.h"
#include "platform/PathText.h"
#include "view/browser/ExplorerContext.h"
#include "view/browser/ExplorerTreeViewItemBase.h"

namespace view
{
TreeItem_Folder::TreeItem_Folder (ExplorerTreeViewItemBase& itemToUse, juce::ValueTree& nodeToShow, ExplorerContext& explorerToUse)
    : TreeItemCustomComponentBase (itemToUse, nodeToShow, explorerToUse)
{
    setRenameable (! model::isContentRoot (node));
    setIcons (explorer.getIcon ("folder_closed"), explorer.getIcon ("folder_open"));
}

juce::PopupMenu TreeItem_Folder::makeMenu() const
{
    auto& browser = explorer.getBrowserModel();
    juce::PopupMenu menu;
    menu.addSectionHeader ("Folder");
    menu.addSeparator();
    menu.addItem (newFolder, "New Folder");
    menu.addSeparator();
    menu.addItem (saveLoop, "Save Loop");
    menu.addItem (saveDrumKit, "Save Drum Kit");
    menu.addItem (saveSequence, "Save Sequence");
    menu.addSeparator();
    menu.addItem (copy, "Copy");
    // Paste stays visible but greyed out when the clipboard's content cannot go into this folder;
    // its text comes from the browser model.
    menu.addItem (paste, browser.getPasteMenuText(), browser.canPasteInto (node));
    // A root is the content folder's own place, which only the content settings change.
    if (! model::isContentRoot (node))
    {
        menu.addItem (remove, "Delete");
        menu.addItem (rename, "Rename");
    }
    menu.addSeparator();
    menu.addItem (createExpansion, "Create Expansion...");
    menu.addSeparator();
    menu.addItem (reveal, "Show in Explorer");
    return menu;
}

void TreeItem_Folder::menuItemChosen (int id)
{
    auto& browser = explorer.getBrowserModel();
    switch (id)
    {
        case newFolder:
            // The new folder is added through the tree item, so nothing happens once that item is
            // gone.
            if (auto* owner = item.get())
                explorer.addNewFolder (*owner, "NewFolder");
            break;
        // The save calls pass only the content type, not this folder's node.
        case saveLoop: explorer.beginSave ("Loop"); break;
        case saveDrumKit: explorer.beginSave ("DrumKit"); break;
        case saveSequence: explorer.beginSave ("Sequence"); break;
        case copy: browser.setClipboard (node); break;
        case paste: browser.pasteContent (node); break;
        case remove:
            // Repeats the menu's own condition, since this method is public and can be called with
            // an id the menu did not offer.
            if (! model::isContentRoot (node))
                explorer.confirmMoveToTrash (node, "Folder");
            break;
        case rename:
            if (! model::isContentRoot (node))
                startRename();
            break;
        case createExpansion:
        {
            const auto location = browser.getContentTypes().getDiskPath (node);
            // An expansion needs a real folder on disk: a location of another kind, or a path that
            // gives no absolute file, ends the command without opening anything.
            if (location.getKind() != model::ResourcePath::filePath)
                break;
            const auto folder = platform::PathText::toAbsoluteFile (location.getField (0));
            if (! folder.has_value())
                break;
            model::BrowserCreatePackModel::openFor (browser, *folder, node);
            break;
        }
        case reveal: browser.revealContentFile (node); break;
        default: break;
    }
}

void TreeItem_Folder::rowMouseUp (const juce::MouseEvent& e)
{
    // The position is taken relative to the row, so releasing the button after leaving the row
    // opens no menu.
    const auto position = e.getEventRelativeTo (this).getPosition();
    if (explorer.isSaving() || ! getLocalBounds().contains (position) || ! e.mods.isRightButtonDown())
        return;

    auto menu = makeMenu();
    showMenuAsync (menu, [this] (int id) { menuItemChosen (id); });
}

void TreeItem_Folder::rowDoubleClicked (const juce::MouseEvent& e)
{
    // The base class passes on double-clicks during a save too, so the check is needed here. Its
    // own loading stays off, because this row does not enable it.
    if (! e.mods.isLeftButtonDown() || explorer.isSaving())
        return;
    if (auto* owner = item.get())
        owner->setOpen (! owner->isOpen());
}
} // namespace view
