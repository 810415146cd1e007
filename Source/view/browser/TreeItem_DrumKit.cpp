/*
 * Paints the row of a saved drum kit, builds its context menu and starts its drags. A right-button
 * release builds the menu and shows it through the base class, which passes the chosen id to
 * menuItemChosen. Menu and drag are both refused while the explorer is saving. Loading on
 * double-click is only switched on here; the base class carries it out.
 */
#include "view/browser/TreeItem_DrumKit.h"

#include "model/content/BrowserModel.h"
#include "model/content/ContentItemHandlers.h"
#include "view/browser/BrowserIcons.h"
#include "view/browser/ContentExplorerView.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr int largeKitWidth = 245;
constexpr int largeKitHeight = 241;
} // namespace

TreeItem_DrumKit::TreeItem_DrumKit (ExplorerTreeViewItemBase& itemToUse, juce::ValueTree& nodeToShow, ContentExplorerView& explorerToUse)
    : TreeItemCustomComponentBase (itemToUse, nodeToShow, explorerToUse)
{
    // Uses the same test as the menu, so startRename works where Rename is offered and does
    // nothing for embedded content.
    setRenameable (! explorer.getBrowserModel().isEmbeddedContent (node));
    setLoadOnDoubleClick (true);
}

void TreeItem_DrumKit::paint (juce::Graphics& g)
{
    paintContent (g, getWidth(), getHeight());
    const auto& image = explorer.getTypeImage ("DrumKit");
    const auto h = getHeight();
    // A height of 22 gives a square of 18 at (2, 2) with its centre at 11, so a picture 16 wide is
    // drawn at x = 11 - 8 = 3. The picture is centred, not scaled; heights below 5 give an empty
    // square instead of a negative size.
    const auto side = h < 5 ? 0 : h - 4;
    const auto square = juce::Rectangle<int> (2, 2, side, side);
    g.drawImageAt (image, square.getCentreX() - image.getWidth() / 2, square.getCentreY() - image.getHeight() / 2);
}

juce::PopupMenu TreeItem_DrumKit::makeMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Drum Kit");
    menu.addSeparator();
    menu.addItem (overwrite, "Save Drum Kit (overwrite)");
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

void TreeItem_DrumKit::menuItemChosen (int id)
{
    auto& browser = explorer.getBrowserModel();
    switch (id)
    {
        case overwrite: explorer.beginSave ("DrumKit"); break;
        case copy: browser.setClipboard (node); break;
        case remove: explorer.confirmMoveToTrash (node, "Drum Kit"); break;
        case rename: startRename(); break;
        case reveal: browser.revealContentFile (node); break;
        default: break;
    }
}

void TreeItem_DrumKit::rowMouseUp (const juce::MouseEvent& e)
{
    if (explorer.isSaving() || ! e.mods.isRightButtonDown())
        return;
    auto menu = makeMenu();
    showMenuAsync (menu, [this] (int id) { menuItemChosen (id); });
}

juce::Image TreeItem_DrumKit::makeDragImage()
{
    // Integer halving turns 245 by 241 into a picture of 122 by 120.
    auto image = renderBrowserIcon (BrowserIcon::drumKit, largeKitWidth / 2, largeKitHeight / 2, juce::Colour (style::colours::content::kit));
    image.multiplyAllAlphas (dragImageAlpha);
    return image;
}

void TreeItem_DrumKit::rowDragged (const juce::MouseEvent& e)
{
    if (explorer.isSaving())
        return;
    auto* container = findDragContainer();
    if (container == nullptr)
        return;

    const auto description = model::ContentObject_DrumKit::makeDragDescription (node, explorer.getBrowserModel().getContentTypes());
    // Places the picture's top left corner 50 pixels left of and above the pointer.
    const juce::Point<int> offset (-dragImageSize / 2, -dragImageSize / 2);
    container->startDragging (description, this, juce::ScaledImage (makeDragImage(), 1.0), false, &offset, &e.source);
}
} // namespace view
