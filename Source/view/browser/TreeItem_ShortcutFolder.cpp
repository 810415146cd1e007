/*
 * Shows a folder from elsewhere on disk as a browser row whose right-click menu has a single
 * action, revealing it in the file manager.
 */
#include "view/browser/TreeItem_ShortcutFolder.h"

#include "platform/Launcher.h"
#include "platform/PathText.h"
#include "view/browser/ExplorerContext.h"

namespace view
{
TreeItem_ShortcutFolder::TreeItem_ShortcutFolder (ExplorerTreeViewItemBase& itemToUse, juce::ValueTree& nodeToShow,
                                                  ExplorerContext& explorerToUse)
    : TreeItemCustomComponentBase (itemToUse, nodeToShow, explorerToUse)
{
    setIcons (explorer.getIcon ("folder_additional_closed"), explorer.getIcon ("folder_additional_open"));
}

juce::PopupMenu TreeItem_ShortcutFolder::makeMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Shortcut Folder");
    menu.addSeparator();
    menu.addItem (reveal, "Show in Explorer");
    return menu;
}

void TreeItem_ShortcutFolder::menuItemChosen (int id)
{
    if (id != reveal)
        return;
    // The target is resolved at the moment of the choice, so a folder that has since been deleted,
    // or a text that gives no absolute file, does nothing.
    if (const auto folder = platform::PathText::toAbsoluteFile (node["target"].toString()); folder.has_value() && folder->isDirectory())
        platform::Launcher::revealInFileManager (*folder);
}

void TreeItem_ShortcutFolder::rowMouseUp (const juce::MouseEvent& e)
{
    // The event may be relative to another component, so its position is converted first. A
    // release outside the row opens no menu.
    if (explorer.isSaving() || ! getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()) || ! e.mods.isRightButtonDown())
        return;
    auto menu = makeMenu();
    showMenuAsync (menu, [this] (int id) { menuItemChosen (id); });
}
} // namespace view
