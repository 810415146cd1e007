#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace view
{
class ExplorerContext;
class TreeItemCustomComponentBase;

/** One row of the content tree: stands for one content node, builds its sub-items from the
    node's children each time it opens (hidden and filtered types left out) and lets a row
    component of its type draw and handle the row. */
class ExplorerTreeViewItemBase : public juce::TreeViewItem, private juce::ValueTree::Listener
{
public:
    ExplorerTreeViewItemBase (juce::ValueTree& node, ExplorerContext& explorer);
    ~ExplorerTreeViewItemBase() override;

    void rebuildSubItems();

    /** The first sub-item that satisfies the predicate, depth first when recursive. */
    ExplorerTreeViewItemBase* findItem (bool recursive, const std::function<bool (ExplorerTreeViewItemBase&)>& predicate);

    void startRename();
    juce::ValueTree& getNode() noexcept { return node; }
    ExplorerContext& getExplorer() noexcept { return explorer; }
    TreeItemCustomComponentBase* getRowComponent() const noexcept;
    bool isHovered() const noexcept { return hovered; }

    /** The row component reports the mouse entering or leaving the row. */
    void setHovered (bool isHovered);

    /** Whether a child of this type is left out of the tree under the filter. */
    static bool isHiddenType (const juce::String& type, const juce::String& filter);

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemHeight() const override;
    void paintItem (juce::Graphics& g, int width, int height) override;
    void paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area,
                               juce::Colour backgroundColour, bool isMouseOver) override;
    void itemSelectionChanged (bool isNowSelected) override;

    /** A picture of the row's closed icon, for drags the tree starts itself. */
    juce::Image createDragImage() const;

protected:
    juce::WeakReference<TreeItemCustomComponentBase> rowComponent;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;
    void childListChanged (const juce::ValueTree& parent);
    void deleteSubItems();

    bool hovered = false;
    ExplorerContext& explorer;
    juce::ValueTree node;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExplorerTreeViewItemBase)
    JUCE_DECLARE_NON_COPYABLE (ExplorerTreeViewItemBase)
};
} // namespace view
