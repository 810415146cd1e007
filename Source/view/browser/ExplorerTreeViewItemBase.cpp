/*
 * Turns content nodes into tree rows that stay in step with them. Opening a row builds a sub-item
 * for each visible child through the explorer's factory, closing it deletes them, and a change to
 * the node's own child list rebuilds them. Selection is passed on to the explorer, while height,
 * renaming and the drag picture are asked of the row component. That component is held weakly and
 * can be absent, so its users here check for null first.
 */
#include "view/browser/ExplorerTreeViewItemBase.h"

#include "model/content/BrowserModel.h"
#include "view/browser/ExplorerContext.h"
#include "view/browser/TreeItemCustomComponentBase.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr juce::uint32 rowTintColour = 0xffadd8e6;
constexpr juce::uint8 hoverAlpha = 0x1a;
constexpr juce::uint8 selectedAlpha = 0x33;
constexpr juce::uint8 separatorAlpha = 0x33;
constexpr juce::uint8 chevronAlpha = 0x80;
// Tints reach this far left so they also cover the tree's indentation.
constexpr int indentCover = 100;
constexpr int defaultRowHeight = 22;
} // namespace

ExplorerTreeViewItemBase::ExplorerTreeViewItemBase (juce::ValueTree& nodeToShow, ExplorerContext& explorerToUse)
    : explorer (explorerToUse), node (nodeToShow)
{
    // Made before this item listens, so that its children arrive as one list, not one by one.
    explorer.getBrowserModel().readDeferredContent (node);
    // JUCE keeps listeners in the individual ValueTree object, not in the data it shares, so the
    // member must be the one listened to: nodeToShow may be a short-lived handle, like the loop
    // variable in rebuildSubItems().
    node.addListener (this);
}

ExplorerTreeViewItemBase::~ExplorerTreeViewItemBase()
{
    // The model's selection refers to this item's node, so it must forget it first.
    if (isSelected())
        explorer.itemSelectionChanged (*this, false);

    // Comes after the selection call, which still hands out this item; from here on weak
    // references to it read null.
    masterReference.clear();
    node.removeListener (this);
}

TreeItemCustomComponentBase* ExplorerTreeViewItemBase::getRowComponent() const noexcept
{
    return rowComponent.get();
}

// Matching is case-sensitive. With the filter "Loop", a "DrumKit" is hidden, while a "Loop" or a
// type outside the first list is shown unless the second list names it. An empty filter leaves
// only the second list in force.
bool ExplorerTreeViewItemBase::isHiddenType (const juce::String& type, const juce::String& filter)
{
    static const juce::StringArray filtered { "Loop", "DrumKit", "Sample", "Sequence", "SequenceChannel" };
    static const juce::StringArray neverShown { "FolderAdditional", "ADSRRoot", "ADSRPack",
                                                "FolderSharedContentRoot", "FolderSharedContent", "metadata" };
    if (filter.isNotEmpty() && type != filter && filtered.contains (type))
        return true;
    return neverShown.contains (type);
}

void ExplorerTreeViewItemBase::deleteSubItems()
{
    const auto hadSubItems = getNumSubItems() > 0;
    clearSubItems();
    if (hadSubItems)
        if (auto* tree = getOwnerView())
            tree->repaint();
}

// Deletes the current sub-items before making new ones, so pointers to them do not survive a call;
// selected ones report their deselection from the destructor.
void ExplorerTreeViewItemBase::rebuildSubItems()
{
    const auto filter = explorer.getContentTypeFilter();
    deleteSubItems();

    for (auto child : node)
    {
        const auto type = child.getType().toString();
        if (isHiddenType (type, filter))
            continue;

        // A type for which the factory returns nothing is skipped. addSubItem() takes ownership,
        // hence the release().
        if (auto created = explorer.getItemFactory().create (type, child, explorer))
            addSubItem (created.release());
    }
}

// Tests each sub-item before its descendants, and never this item itself. Closing a row deletes
// its sub-items, so the search covers the rows that exist now, not every content node.
ExplorerTreeViewItemBase* ExplorerTreeViewItemBase::findItem (bool recursive,
                                                              const std::function<bool (ExplorerTreeViewItemBase&)>& predicate)
{
    for (int i = 0; i < getNumSubItems(); ++i)
    {
        auto* sub = dynamic_cast<ExplorerTreeViewItemBase*> (getSubItem (i));
        if (sub == nullptr)
            continue;
        if (predicate (*sub))
            return sub;
        if (recursive)
            if (auto* found = sub->findItem (true, predicate))
                return found;
    }
    return nullptr;
}

void ExplorerTreeViewItemBase::startRename()
{
    if (auto* row = rowComponent.get())
        row->startRename();
}

void ExplorerTreeViewItemBase::setHovered (bool isHovered)
{
    if (hovered == isHovered)
        return;
    hovered = isHovered;
    repaintItem();
}

bool ExplorerTreeViewItemBase::mightContainSubItems()
{
    if (auto* row = rowComponent.get())
        if (row->mayHaveSubItems())
            return true;
    // Counts the node's children, not the sub-items, because a row may have no sub-items until it
    // opens.
    return node.getNumChildren() > 0;
}

juce::String ExplorerTreeViewItemBase::getUniqueName() const
{
    const auto type = node.getType().toString();
    const auto name = node["name"].toString();
    // A "Loop" named "My Beat" gives "Loop_My_Beat"; one without a name gives "Loop".
    return name.isEmpty() ? type : type + "_" + name.replaceCharacter (' ', '_');
}

void ExplorerTreeViewItemBase::itemOpennessChanged (bool isNowOpen)
{
    if (auto* row = rowComponent.get())
    {
        // Telling the row may change its height, and the tree needs a new layout only if it did.
        const auto heightBefore = getItemHeight();
        row->opennessChanged (isNowOpen);
        if (getItemHeight() != heightBefore)
            treeHasChanged();
    }

    if (isNowOpen)
        rebuildSubItems();
    else
        deleteSubItems();
}

int ExplorerTreeViewItemBase::getItemHeight() const
{
    if (auto* row = rowComponent.get())
        return row->getRowHeight();
    return defaultRowHeight;
}

void ExplorerTreeViewItemBase::paintItem (juce::Graphics& g, int width, int height)
{
    const auto rowArea = juce::Rectangle<int> (-indentCover, 0, width + indentCover, height);
    if (hovered)
    {
        g.setColour (juce::Colour (rowTintColour).withAlpha (hoverAlpha));
        g.fillRect (rowArea);
    }
    if (isSelected())
    {
        g.setColour (juce::Colour (rowTintColour).withAlpha (selectedAlpha));
        g.fillRect (rowArea);
    }
    if (width > -indentCover)
    {
        g.setColour (juce::Colour (style::colours::outline::normal).withAlpha (separatorAlpha));
        g.fillRect (juce::Rectangle<float> (-(float) indentCover, (float) height - 1.0f, (float) (width + indentCover), 1.0f));
    }
}

void ExplorerTreeViewItemBase::paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour, bool)
{
    const auto box = area.withSizeKeepingCentre (juce::jmin (8.0f, area.getWidth()), juce::jmin (5.0f, area.getHeight()));
    juce::Path chevron;
    chevron.startNewSubPath (box.getBottomLeft());
    chevron.lineTo (box.getCentreX(), box.getY());
    chevron.lineTo (box.getBottomRight());

    // The path points up: 90 degrees clockwise makes it point right for a closed row, 180 degrees
    // down for an open one.
    const auto angle = juce::degreesToRadians (isOpen() ? 180.0f : 90.0f);
    chevron.applyTransform (juce::AffineTransform::rotation (angle, box.getCentreX(), box.getCentreY()));
    g.setColour (juce::Colour (style::colours::icon::normal).withAlpha (chevronAlpha));
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void ExplorerTreeViewItemBase::itemSelectionChanged (bool isNowSelected)
{
    explorer.itemSelectionChanged (*this, isNowSelected);
}

juce::Image ExplorerTreeViewItemBase::createDragImage() const
{
    auto* row = rowComponent.get();
    if (row == nullptr || row->getClosedIcon() == nullptr)
        return {};

    const int size = 100;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    row->getClosedIcon()->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
    return image;
}

void ExplorerTreeViewItemBase::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    repaintItem();
}

void ExplorerTreeViewItemBase::childListChanged (const juce::ValueTree& parent)
{
    // Listeners also hear of changes deeper down, which concern the items of those nodes; without
    // this test every ancestor would throw away its sub-items too. The comparison is of node
    // identity, not contents.
    if (parent != node)
        return;
    rebuildSubItems();
    treeHasChanged();
}

void ExplorerTreeViewItemBase::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) { childListChanged (parent); }
void ExplorerTreeViewItemBase::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) { childListChanged (parent); }
void ExplorerTreeViewItemBase::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) { childListChanged (parent); }
} // namespace view
