#pragma once

#include "view/browser/TreeItemCustomComponentBase.h"

namespace model
{
class ContentTypeRegistry;
}

namespace view
{
/** A loop: a kit and a sequence saved together. While the pointer is over the row, two small
    icons at its right end load or drag the kit or the sequence alone; elsewhere the row acts
    on the whole loop. */
class TreeItem_Loop : public TreeItemCustomComponentBase
{
public:
    TreeItem_Loop (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ContentExplorerView& explorer);

    enum MenuId
    {
        copy = 2,
        remove = 5,
        rename = 6,
        reveal = 7
    };

    static juce::var makeDragDescription (const juce::ValueTree& loopNode, const model::ContentTypeRegistry& registry);

    /** What a drag starting at the point carries; void when it starts nothing. */
    juce::var getDragDescriptionAt (juce::Point<int> position) const;
    juce::Rectangle<int> getKitArea() const noexcept { return kitArea; }
    juce::Rectangle<int> getSequenceArea() const noexcept { return sequenceArea; }
    juce::PopupMenu makeMenu() const;
    void menuItemChosen (int id);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void rowMouseUp (const juce::MouseEvent& e) override;
    void rowDragged (const juce::MouseEvent& e) override;
    void rowDoubleClicked (const juce::MouseEvent& e) override;

private:
    juce::Rectangle<int> kitArea, sequenceArea;
    juce::ValueTree kitNode, sequenceNode;
};
} // namespace view
