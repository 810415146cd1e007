/*
 * The row for the folder that holds the maps. Its right-click menu can install the embedded map
 * into the content folder and rescan, or show the folder on disk; a double-click opens or closes
 * the row. Installing reports back through an error text, where empty means success, and the menu
 * handler shows any other text in a dialog.
 */
#include "view/browser/TreeItem_MapRoot.h"

#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/content/EmbeddedContentInstaller.h"
#include "view/browser/ExplorerContext.h"
#include "view/browser/ExplorerTreeViewItemBase.h"
#include "view/toolkit/ConfirmationDialog.h"

namespace view
{
TreeItem_MapRoot::TreeItem_MapRoot (ExplorerTreeViewItemBase& itemToUse, juce::ValueTree& nodeToShow, ExplorerContext& explorerToUse)
    : TreeItemCustomComponentBase (itemToUse, nodeToShow, explorerToUse)
{
    setIcons (explorer.getIcon ("map"), explorer.getIcon ("map"));
}

juce::PopupMenu TreeItem_MapRoot::makeMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Map");
    menu.addSeparator();
    menu.addItem (reinstallMap, "Reinstall Quarn 2 map");
    menu.addSeparator();
    menu.addItem (reveal, "Show in Explorer");
    return menu;
}

juce::String TreeItem_MapRoot::reinstallBuiltInMap()
{
    auto& browser = explorer.getBrowserModel();
    // Preset to the failure that applies when there are no browser settings or the content folder
    // is missing; it is overwritten only once the folder is known to exist.
    juce::String error ("Main content folder does not exist.\nPlease ensure this is correctly setup in Browser Settings.");
    if (auto* settings = browser.getChildOfType<model::BrowserSettings>())
    {
        const auto folder = settings->getContentFolder();
        if (folder.isDirectory())
        {
            error = model::installEmbeddedMapFile (folder).getErrorMessage();
            // The rescan runs only after a successful install, and its own error, if any, becomes
            // the result. Without it the tree would not pick up the new file here.
            if (error.isEmpty())
                error = browser.getContentTypes().rescanFolder (node, {});
        }
    }
    return error;
}

void TreeItem_MapRoot::menuItemChosen (int id)
{
    if (id == reinstallMap)
    {
        if (const auto error = reinstallBuiltInMap(); error.isNotEmpty())
            if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
                dialog->showError (error);
    }
    else if (id == reveal)
    {
        explorer.getBrowserModel().revealContentFile (node);
    }
}

void TreeItem_MapRoot::rowMouseUp (const juce::MouseEvent& e)
{
    if (explorer.isSaving() || ! e.mods.isRightButtonDown())
        return;
    auto menu = makeMenu();
    showMenuAsync (menu, [this] (int id) { menuItemChosen (id); });
}

void TreeItem_MapRoot::rowDoubleClicked (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || explorer.isSaving())
        return;
    // The row holds its tree item through a pointer that can be null, hence the check before
    // toggling.
    if (auto* owner = item.get())
        owner->setOpen (! owner->isOpen());
}
} // namespace view
