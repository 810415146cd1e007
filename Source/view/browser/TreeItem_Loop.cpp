#include "view/browser/TreeItem_Loop.h"

#include "model/content/BrowserModel.h"
#include "model/content/ContentItemHandlers.h"
#include "view/browser/BrowserIcons.h"
#include "view/browser/ContentExplorerView.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr int largePictureSide = 244;
} // namespace

TreeItem_Loop::TreeItem_Loop (ExplorerTreeViewItemBase& itemToUse, juce::ValueTree& nodeToShow, ContentExplorerView& explorerToUse)
    : TreeItemCustomComponentBase (itemToUse, nodeToShow, explorerToUse),
      kitNode (nodeToShow.getChildWithName ("DrumKit")),
      sequenceNode (nodeToShow.getChildWithName ("Sequence"))
{
    setIcons (explorer.getIcon ("loop_closed"), explorer.getIcon ("loop_open"));
    setRenameable (true);
    setRepaintsOnMouseActivity (true);
}

juce::var TreeItem_Loop::makeDragDescription (const juce::ValueTree& loopNode, const model::ContentTypeRegistry& registry)
{
    auto object = new juce::DynamicObject();
    object->setProperty ("content_type", "Loop");
    object->setProperty ("name", loopNode["name"].toString());
    const auto selfContained = static_cast<bool> (loopNode.getProperty ("self_contained", false));
    object->setProperty ("self_contained", selfContained);

    if (selfContained)
    {
        object->setProperty ("loop_file_path", registry.getDiskPath (loopNode).toString());
        return juce::var (object);
    }

    if (const auto kit = loopNode.getChildWithName ("DrumKit"); kit.isValid())
        if (const auto d = model::ContentObject_DrumKit::makeDragDescription (kit, registry); d.hasProperty ("drum_kit_file_path"))
            object->setProperty ("drum_kit_file_path", d["drum_kit_file_path"]);
    if (const auto sequence = loopNode.getChildWithName ("Sequence"); sequence.isValid())
        if (const auto d = model::ContentObject_Sequence::makeDragDescription (sequence, registry); d.hasProperty ("sequence_file_path"))
            object->setProperty ("sequence_file_path", d["sequence_file_path"]);
    return juce::var (object);
}

void TreeItem_Loop::resized()
{
    TreeItemCustomComponentBase::resized();
    const auto w = getWidth();
    const auto h = getHeight();
    sequenceArea = { w - 24, 0, 20, 20 };
    kitArea = { w - 46, 0, 20, 20 };
    label.setBounds (juce::jmin (w - 48, h), 0, juce::jmax (0, w - 48 - h), h);
}

void TreeItem_Loop::paint (juce::Graphics& g)
{
    paintContent (g, getWidth(), getHeight());
    if (! isMouseOverOrDragging (true))
        return;
    const auto& kitImage = explorer.getTypeImage ("DrumKit");
    const auto& sequenceImage = explorer.getTypeImage ("Sequence");
    g.drawImageAt (kitImage, kitArea.getCentreX() - kitImage.getWidth() / 2, kitArea.getCentreY() - kitImage.getHeight() / 2);
    g.drawImageAt (sequenceImage, sequenceArea.getCentreX() - sequenceImage.getWidth() / 2,
                   sequenceArea.getCentreY() - sequenceImage.getHeight() / 2);
}

juce::PopupMenu TreeItem_Loop::makeMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Loop");
    menu.addSeparator();
    menu.addItem (copy, "Copy");
    menu.addItem (remove, "Delete");
    menu.addItem (rename, "Rename");
    menu.addSeparator();
    menu.addItem (reveal, "Show in Explorer");
    return menu;
}

void TreeItem_Loop::menuItemChosen (int id)
{
    auto& browser = explorer.getBrowserModel();
    switch (id)
    {
        case copy: browser.setClipboard (node); break;
        case remove: explorer.confirmMoveToTrash (node, "Loop"); break;
        case rename: startRename(); break;
        case reveal: browser.revealContentFile (node); break;
        default: break;
    }
}

void TreeItem_Loop::rowMouseUp (const juce::MouseEvent& e)
{
    if (explorer.isSaving() || ! getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()) || ! e.mods.isRightButtonDown())
        return;
    auto menu = makeMenu();
    showMenuAsync (menu, [this] (int id) { menuItemChosen (id); });
}

void TreeItem_Loop::rowDoubleClicked (const juce::MouseEvent& e)
{
    if (explorer.isSaving())
        return;
    const auto position = e.getEventRelativeTo (this).getPosition();
    if (kitArea.contains (position))
        explorer.loadContent (kitNode);
    else if (sequenceArea.contains (position))
        explorer.loadContent (sequenceNode);
    else
        explorer.loadContent (node);
}

juce::var TreeItem_Loop::getDragDescriptionAt (juce::Point<int> position) const
{
    const auto& registry = explorer.getBrowserModel().getContentTypes();
    if (kitArea.contains (position))
        return model::ContentObject_DrumKit::makeDragDescription (kitNode, registry);
    if (sequenceArea.contains (position))
        return model::ContentObject_Sequence::makeDragDescription (sequenceNode, registry);
    if (label.getBounds().contains (position))
        return makeDragDescription (node, registry);
    return {};
}

void TreeItem_Loop::rowDragged (const juce::MouseEvent& e)
{
    if (explorer.isSaving() || e.originalComponent != this)
        return;
    auto* container = findDragContainer();
    if (container == nullptr || container->isDragAndDropActive())
        return;

    const auto position = e.getEventRelativeTo (this).getPosition();
    juce::Image image;
    const auto half = largePictureSide / 2;
    if (kitArea.contains (position))
        image = renderBrowserIcon (BrowserIcon::drumKit, half, half, juce::Colour (style::colours::content::kit));
    else if (sequenceArea.contains (position))
        image = renderBrowserIcon (BrowserIcon::sequence, half, half, juce::Colour (style::colours::content::sequence));
    else if (label.getBounds().contains (position))
    {
        image = renderBrowserIcon (BrowserIcon::loop, half, half, juce::Colour (style::colours::content::loop));
        image.multiplyAllAlphas (dragImageAlpha);
    }
    else
        return;

    const juce::Point<int> offset (-dragImageSize / 2, -dragImageSize / 2);
    container->startDragging (getDragDescriptionAt (position), this, juce::ScaledImage (image, 1.0), false, &offset, &e.source);
}
} // namespace view
