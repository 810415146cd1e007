#pragma once

#include "data/CallbackList.h"
#include "model/map/FolderTreeModelBuilder.h"
#include "view/toolkit/Button.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace model
{
class MapFilterModel;
}

namespace view
{
class MapFilter_FolderTreeRoot;

/** The "Folder Tree" section: the map's sample folders with tick boxes, "All" and "None";
    the ticked folders become one folder filter. Owns the tree the filter model builds of the
    map when the section is first drawn or shown. Message thread only. */
class MapFilter_FolderTree : public juce::Component
{
public:
    explicit MapFilter_FolderTree (model::MapFilterModel* model);
    ~MapFilter_FolderTree() override;

    void checkAll();
    void uncheckAll();
    /** Replaces the folder filter with the ticked folders, or none while all are ticked. */
    void applyFolderFilter();

    /** Ticks or unticks the item's folder as model::FolderTreeTicks::setTicked does, and
        applies the filter. */
    void setChecked (juce::ValueTree node, bool checked);

    const juce::ValueTree& getTree() const noexcept { return tree; }
    /** True once the tree of the map has arrived (or the map had none to give). */
    bool isTreeBuilt() const noexcept { return treeState == TreeState::built; }
    juce::TreeView& getTreeView() noexcept { return treeView; }
    view::Button& getAllButton() noexcept { return *selectionButtons[0]; }
    view::Button& getNoneButton() noexcept { return *selectionButtons[1]; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    enum class TreeState
    {
        notStarted,
        building,
        built
    };

    void buildTreeOnceSeen();
    void treeArrived (juce::ValueTree built);

    model::MapFilterModel* model;
    juce::ValueTree tree;
    juce::Label selectLabel;
    std::vector<std::unique_ptr<view::Button>> selectionButtons;
    juce::TreeView treeView;
    std::unique_ptr<MapFilter_FolderTreeRoot> rootItem;
    data::CallbackHandles handles, buttonHandles;
    const char ownerTag = 0;
    TreeState treeState = TreeState::notStarted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapFilter_FolderTree)
};
} // namespace view
