/*
 * Shows a saved sequence as a row of the browser, with a right-click menu and dragging. A
 * right-button release builds the menu in makeMenu, and the chosen id comes back to
 * menuItemChosen, which hands the work to the explorer, its browser model or the row's own rename.
 * Menu and drag are both refused while the explorer is saving. Embedded content can only be
 * revealed.
 */
#include "view/browser/TreeItem_Sequence.h"

#include "model/content/BrowserModel.h"
#include "model/content/ContentItemHandlers.h"
#include "view/browser/BrowserIcons.h"
#include "view/browser/ContentExplorerView.h"
#include "view/toolkit/FileDragOut.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr int largeSequenceWidth = 244;
constexpr int largeSequenceHeight = 246;
} // namespace

TreeItem_Sequence::TreeItem_Sequence (ExplorerTreeViewItemBase& itemToUse, juce::ValueTree& nodeToShow, ContentExplorerView& explorerToUse)
    : TreeItemCustomComponentBase (itemToUse, nodeToShow, explorerToUse)
{
    // Uses the same test as makeMenu, so the renameable state and the Rename entry agree.
    setRenameable (! explorer.getBrowserModel().isEmbeddedContent (node));
    setLoadOnDoubleClick (true);
}

void TreeItem_Sequence::paint (juce::Graphics& g)
{
    paintContent (g, getWidth(), getHeight());
    const auto& image = explorer.getTypeImage ("Sequence");
    const auto h = getHeight();
    // Keeps a 2 pixel margin all round: a height of 24 gives a side of 20 and a centre at 12.
    // Heights under 5 give 0 instead of a negative side.
    const auto side = h < 5 ? 0 : h - 4;
    const auto square = juce::Rectangle<int> (2, 2, side, side);
    g.drawImageAt (image, square.getCentreX() - image.getWidth() / 2, square.getCentreY() - image.getHeight() / 2);
}

juce::PopupMenu TreeItem_Sequence::makeMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Sequence");
    menu.addSeparator();
    // The false disables the entry: it is visible but cannot be picked, and menuItemChosen has no
    // case for it.
    menu.addItem (overwrite, "Save (overwrite)", false);
    menu.addSeparator();
    if (! explorer.getBrowserModel().isEmbeddedContent (node))
    {
        menu.addItem (copy, "Copy");
        menu.addItem (remove, "Delete");
        menu.addItem (rename, "Rename");
        menu.addSeparator();
    }
    menu.addItem (reveal, "Show in Explorer");
    return menu;
}

void TreeItem_Sequence::menuItemChosen (int id)
{
    auto& browser = explorer.getBrowserModel();
    switch (id)
    {
        case copy: browser.setClipboard (node); break;
        case remove: explorer.confirmMoveToTrash (node, "Sequence"); break;
        case rename: startRename(); break;
        case reveal: browser.revealContentFile (node); break;
        default: break;
    }
}

void TreeItem_Sequence::rowMouseUp (const juce::MouseEvent& e)
{
    if (explorer.isSaving() || ! e.mods.isRightButtonDown())
        return;
    auto menu = makeMenu();
    showMenuAsync (menu, [this] (int id) { menuItemChosen (id); });
}

void TreeItem_Sequence::rowDragged (const juce::MouseEvent& e)
{
    if (explorer.isSaving())
        return;
    const auto description = model::ContentObject_Sequence::makeDragDescription (node, explorer.getBrowserModel().getContentTypes());
    // Half the large size in whole pixels, 122 by 123.
    auto image = renderBrowserIcon (BrowserIcon::sequence, largeSequenceWidth / 2, largeSequenceHeight / 2, juce::Colour (style::colours::content::sequence));
    image.multiplyAllAlphas (dragImageAlpha);
    // Negative halves, so the offset points up and to the left.
    const juce::Point<int> offset (-dragImageSize / 2, -dragImageSize / 2);
    // A sequence leaves the window as its MIDI file.
    FileDragOut::startDragging (*this, description, juce::ScaledImage (image, 1.0), &offset, &e.source);
}
} // namespace view
