#pragma once

#include "view/browser/TreeItemCustomComponentBase.h"

namespace model
{
class ContentTypeRegistry;
}

namespace view
{
/** A map file: opens as the current map on double-click, can become the start-up map, shows
    in the file manager and drags onto the editor's drop area. */
class TreeItem_Map : public TreeItemCustomComponentBase
{
public:
    TreeItem_Map (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ExplorerContext& explorer);

    enum MenuId
    {
        setStartupMap = 4,
        reveal = 8
    };

    static juce::var makeDragDescription (const juce::ValueTree& node, const model::ContentTypeRegistry& registry);

    const juce::String& getMapPath() const noexcept { return mapPath; }
    juce::PopupMenu makeMenu (bool& isStartupMap) const;
    void menuItemChosen (int id, bool wasStartupMap);

    void rowMouseUp (const juce::MouseEvent& e) override;
    void rowDragged (const juce::MouseEvent& e) override;
    void rowDoubleClicked (const juce::MouseEvent& e) override;

private:
    juce::String mapPath;
};
} // namespace view
