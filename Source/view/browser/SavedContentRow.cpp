/*
 * Draws and handles one saved drum kit, sequence or loop row, taking the differences from the
 * SavedContentKind it is given. A row with parts also has spots for its kit and its sequence:
 * resized() places them, and painting, double-clicks and drags all use those same rectangles.
 * Loading, saving and deleting go to the explorer, the clipboard and file reveal to its browser
 * model. While the explorer is saving, the mouse handlers here do nothing.
 */
#include "view/browser/SavedContentRow.h"

#include "model/content/BrowserModel.h"
#include "view/browser/ExplorerContext.h"
#include "view/toolkit/FileDragOut.h"

namespace view
{
// The part nodes are looked up once, here; if there is no such child the result is an invalid
// ValueTree. Their initialisers read the kind member, so it must stay declared before them.
SavedContentRow::SavedContentRow (ExplorerTreeViewItemBase& itemToUse, juce::ValueTree& nodeToShow,
                                  ExplorerContext& explorerToUse, const SavedContentKind& kindToShow)
    : TreeItemCustomComponentBase (itemToUse, nodeToShow, explorerToUse),
      kind (kindToShow),
      kitNode (kind.hasParts ? nodeToShow.getChildWithName (savedContentKinds::drumKit.type) : juce::ValueTree()),
      sequenceNode (kind.hasParts ? nodeToShow.getChildWithName (savedContentKinds::sequence.type) : juce::ValueTree())
{
    if (kind.closedIcon != nullptr)
        setIcons (explorer.getIcon (kind.closedIcon), explorer.getIcon (kind.openIcon));
    setRenameable (isEditable());
    // A row with parts chooses what to load itself.
    setLoadOnDoubleClick (! kind.hasParts);
    if (kind.hasParts)
        setRepaintsOnMouseActivity (true);
}

// For a kind that is not limited the model is not asked: such a row is editable even when
// embedded.
bool SavedContentRow::isEditable() const
{
    return ! kind.limitedWhenEmbedded || ! explorer.getBrowserModel().isEmbeddedContent (node);
}

void SavedContentRow::resized()
{
    TreeItemCustomComponentBase::resized();
    if (! kind.hasParts)
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    // At 200 by 22 the sequence spot covers x 176 to 196, the kit spot 154 to 174, and the label
    // starts at 22 and is 130 wide. The limits matter for narrow rows: at 60 wide the label starts
    // at 12 with width 0 instead of -10.
    sequenceArea = { w - 24, 0, 20, 20 };
    kitArea = { w - 46, 0, 20, 20 };
    label.setBounds (juce::jmin (w - 48, h), 0, juce::jmax (0, w - 48 - h), h);
}

void SavedContentRow::paint (juce::Graphics& g)
{
    paintContent (g, getWidth(), getHeight());
    if (kind.closedIcon == nullptr)
        paintTypePicture (g);
    // The parts show only while the pointer is over the row or its children; the constructor
    // turned on repaints for mouse activity so that they come and go.
    if (kind.hasParts && isMouseOverOrDragging (true))
        paintParts (g);
}

void SavedContentRow::paintTypePicture (juce::Graphics& g)
{
    const auto& image = explorer.getTypeImage (kind.type);
    const auto h = getHeight();
    // A height of 22 gives a side of 18, a margin of 2 above and below. Under 5 the side is 0, so
    // it cannot turn negative. The image is centred on the square, not scaled to it.
    const auto side = h < 5 ? 0 : h - 4;
    const auto square = juce::Rectangle<int> (2, 2, side, side);
    g.drawImageAt (image, square.getCentreX() - image.getWidth() / 2, square.getCentreY() - image.getHeight() / 2);
}

void SavedContentRow::paintParts (juce::Graphics& g)
{
    const auto& kitImage = explorer.getTypeImage (savedContentKinds::drumKit.type);
    const auto& sequenceImage = explorer.getTypeImage (savedContentKinds::sequence.type);
    g.drawImageAt (kitImage, kitArea.getCentreX() - kitImage.getWidth() / 2, kitArea.getCentreY() - kitImage.getHeight() / 2);
    g.drawImageAt (sequenceImage, sequenceArea.getCentreX() - sequenceImage.getWidth() / 2,
                   sequenceArea.getCentreY() - sequenceImage.getHeight() / 2);
}

juce::PopupMenu SavedContentRow::makeMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (kind.displayName);
    menu.addSeparator();
    if (kind.overwriteText != nullptr)
    {
        menu.addItem (kind.menu.overwrite, kind.overwriteText, kind.overwriteOffered);
        menu.addSeparator();
    }
    if (isEditable())
    {
        menu.addItem (kind.menu.copy, "Copy");
        menu.addItem (kind.menu.remove, "Delete");
        menu.addItem (kind.menu.rename, "Rename");
        menu.addSeparator();
    }
    menu.addItem (kind.menu.reveal, "Show in Explorer");
    return menu;
}

void SavedContentRow::menuItemChosen (int id)
{
    // 0 means the menu was dismissed. It has to be caught before the comparisons, because a loop's
    // overwrite id is also 0.
    if (id == 0)
        return;
    auto& browser = explorer.getBrowserModel();
    if (id == kind.menu.overwrite)
    {
        if (kind.overwriteOffered)
            explorer.beginSave (kind.type);
    }
    else if (id == kind.menu.copy)
        browser.setClipboard (node);
    else if (id == kind.menu.remove)
        explorer.confirmMoveToTrash (node, kind.displayName);
    else if (id == kind.menu.rename)
        startRename();
    else if (id == kind.menu.reveal)
        browser.revealContentFile (node);
}

void SavedContentRow::rowMouseUp (const juce::MouseEvent& e)
{
    if (explorer.isSaving() || ! e.mods.isRightButtonDown())
        return;
    // JUCE sends the release to the component that was pressed, so the pointer may have left the
    // row by now. The event may be relative to another component, hence the conversion.
    if (kind.menuOnlyInsideRow && ! getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
        return;
    auto menu = makeMenu();
    showMenuAsync (menu, [this] (int id) { menuItemChosen (id); });
}

void SavedContentRow::rowDoubleClicked (const juce::MouseEvent& e)
{
    // Rows without parts have load on double-click switched on in the constructor; handling them
    // here too would load twice.
    if (! kind.hasParts || explorer.isSaving())
        return;
    const auto position = e.getEventRelativeTo (this).getPosition();
    if (kitArea.contains (position))
        explorer.loadContent (kitNode);
    else if (sequenceArea.contains (position))
        explorer.loadContent (sequenceNode);
    else
        explorer.loadContent (node);
}

// In a row with parts the spot that is hit decides; elsewhere, such as over the icon at the left,
// the result is a void var. dragPictureAt() must test the same areas in the same order, or picture
// and content would not match.
juce::var SavedContentRow::getDragDescriptionAt (juce::Point<int> position) const
{
    const auto& registry = explorer.getBrowserModel().getContentTypes();
    if (! kind.hasParts)
        return kind.describe (node, registry);
    if (kitArea.contains (position))
        return savedContentKinds::drumKit.describe (kitNode, registry);
    if (sequenceArea.contains (position))
        return savedContentKinds::sequence.describe (sequenceNode, registry);
    if (label.getBounds().contains (position))
        return kind.describe (node, registry);
    return {};
}

// The caller does not own the picture; null means that nothing can be dragged from this position.
const ContentDragPicture* SavedContentRow::dragPictureAt (juce::Point<int> position) const
{
    if (! kind.hasParts)
        return &kind.dragPicture;
    if (kitArea.contains (position))
        return &savedContentKinds::loopKitPicture;
    if (sequenceArea.contains (position))
        return &savedContentKinds::loopSequencePicture;
    if (label.getBounds().contains (position))
        return &kind.dragPicture;
    return nullptr;
}

juce::Image SavedContentRow::makeDragImage (const ContentDragPicture& picture) const
{
    // Halves the stored size with integer division: 245 by 241 becomes 122 by 120.
    auto image = renderBrowserIcon (picture.icon, picture.width / 2, picture.height / 2, juce::Colour (picture.colour));
    if (picture.faded)
        image.multiplyAllAlphas (dragImageAlpha);
    return image;
}

void SavedContentRow::rowDragged (const juce::MouseEvent& e)
{
    if (explorer.isSaving())
        return;
    if (kind.hasParts)
        dragPartAt (e);
    else
        dragWhole (e);
}

void SavedContentRow::dragWhole (const juce::MouseEvent& e)
{
    const juce::Point<int> offset (-dragImageSize / 2, -dragImageSize / 2);
    const auto& registry = explorer.getBrowserModel().getContentTypes();
    if (kind.dragsOutAsFile)
    {
        const auto description = kind.describe (node, registry);
        FileDragOut::startDragging (*this, description, juce::ScaledImage (makeDragImage (kind.dragPicture), 1.0), &offset,
                                    &e.source);
        return;
    }

    auto* container = findDragContainer();
    if (container == nullptr)
        return;
    const auto description = kind.describe (node, registry);
    container->startDragging (description, this, juce::ScaledImage (makeDragImage (kind.dragPicture), 1.0), false, &offset,
                              &e.source);
}

void SavedContentRow::dragPartAt (const juce::MouseEvent& e)
{
    // The part under the pointer decides what travels: presses that began on a child, and
    // moves while a drag is already under way, start nothing.
    if (e.originalComponent != this)
        return;
    auto* container = findDragContainer();
    if (container == nullptr || container->isDragAndDropActive())
        return;

    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto* picture = dragPictureAt (position);
    // Where there is no picture, getDragDescriptionAt() has no content either, so no empty drag
    // starts.
    if (picture == nullptr)
        return;

    const juce::Point<int> offset (-dragImageSize / 2, -dragImageSize / 2);
    container->startDragging (getDragDescriptionAt (position), this, juce::ScaledImage (makeDragImage (*picture), 1.0), false,
                              &offset, &e.source);
}
} // namespace view
