#include "MapFilter_FolderTree.h"

#include "model/map/MapFilterModel.h"
#include "view/map/CollapsibleFilterComponent.h"
#include "view/StyleSheet.h"
#include "view/map/MapFilter_FolderTreeRoot.h"

namespace view
{
namespace
{
constexpr int selectionLeft = 50;
const juce::Identifier isChecked ("is_checked");
const juce::Identifier allParentsChecked ("all_parents_checked");
const juce::Identifier mixedState ("children_mixed_state");

void setIfDifferent (juce::ValueTree& node, const juce::Identifier& id, bool value)
{
    if (! node.hasProperty (id) || static_cast<bool> (node.getProperty (id)) != value)
        node.setProperty (id, value, nullptr);
}

void setBelow (juce::ValueTree node, const juce::Identifier& id, bool value, bool includeNode)
{
    if (includeNode && node.hasProperty (id))
        setIfDifferent (node, id, value);
    for (auto child : node)
        setBelow (child, id, value, true);
}

void forEachItem (juce::ValueTree node, const std::function<void (juce::ValueTree&)>& visit)
{
    for (auto child : node)
    {
        visit (child);
        forEachItem (child, visit);
    }
}
} // namespace

MapFilter_FolderTree::MapFilter_FolderTree (model::MapFilterModel* filterModel)
    : model (filterModel), tree ("FolderTreeRoot")
{
    setTitle ("Folder Tree");

    addSelectAllNoneRow (*this, "Folders", selectLabel, selectionButtons, buttonHandles, [this] (bool selectAll)
    {
        if (selectAll)
        {
            if (model != nullptr)
                model->removeFilters<model::filter::Filter_Folder> (true, &ownerTag);
            checkAll();
        }
        else
        {
            uncheckAll();
        }
    });

    treeView.setRootItemVisible (false);
    treeView.setColour (juce::TreeView::backgroundColourId, juce::Colour (style::colours::background::dark));
    treeView.setTitle ("Folders");
    addAndMakeVisible (treeView);

    builder = std::make_unique<model::FolderTreeModelBuilder>();
    if (model != nullptr && model->getMap() != nullptr)
    {
        // A failed build leaves the empty root: no rows, nothing to filter by.
        juce::String error;
        builder->buildFromMap (error, *model->getMap(), tree);
    }

    rootItem = std::make_unique<MapFilter_FolderTreeRoot> (tree, this);
    treeView.setRootItem (rootItem.get());

    if (model != nullptr)
        model->addFilterCallback<model::filter::Filter_Folder> (handles, [this] (bool) { checkAll(); }, &ownerTag);
}

MapFilter_FolderTree::~MapFilter_FolderTree()
{
    handles.clear();
    buttonHandles.clear();
    treeView.setRootItem (nullptr);
    rootItem.reset();
    builder.reset();
}

void MapFilter_FolderTree::checkAll()
{
    forEachItem (tree, [] (juce::ValueTree& item)
    {
        setIfDifferent (item, isChecked, true);
        setIfDifferent (item, allParentsChecked, true);
        setIfDifferent (item, mixedState, false);
    });
}

void MapFilter_FolderTree::uncheckAll()
{
    forEachItem (tree, [] (juce::ValueTree& item)
    {
        setIfDifferent (item, isChecked, false);
        setIfDifferent (item, mixedState, false);
    });
    applyFolderFilter();
}

void MapFilter_FolderTree::applyFolderFilter()
{
    if (model == nullptr)
        return;
    auto result = model::FolderTreeModelBuilder::getCheckedFolderHashes (tree);
    model->removeFilters<model::filter::Filter_Folder> (result.allChecked, &ownerTag);
    if (! result.allChecked)
        model->addFilter (std::make_unique<model::filter::Filter_Folder> (std::move (result.hashes)), &ownerTag);
}

void MapFilter_FolderTree::setChecked (juce::ValueTree node, bool checked)
{
    const auto value = static_cast<bool> (node.getProperty (mixedState)) ? false : checked;
    setBelow (node, isChecked, value, true);
    setBelow (node, mixedState, false, true);
    updateParentStates (node);
    applyFolderFilter();
}

void MapFilter_FolderTree::updateParentStates (juce::ValueTree node)
{
    for (auto parent = node.getParent(); parent.isValid(); parent = parent.getParent())
    {
        int ticked = 0;
        auto anyMixed = false;
        for (const auto& child : parent)
        {
            ticked += static_cast<bool> (child.getProperty (isChecked)) ? 1 : 0;
            anyMixed = anyMixed || static_cast<bool> (child.getProperty (mixedState));
        }

        if (ticked == 0)
        {
            if (static_cast<bool> (parent.getProperty (isChecked)))
                parent.setProperty (isChecked, false, nullptr);
            if (static_cast<bool> (parent.getProperty (mixedState)))
                parent.setProperty (mixedState, false, nullptr);
            continue;
        }

        if (! static_cast<bool> (parent.getProperty (isChecked)))
            parent.setProperty (isChecked, true, nullptr);
        const auto mixed = anyMixed || ticked < parent.getNumChildren();
        if (static_cast<bool> (parent.getProperty (mixedState)) != mixed)
            parent.setProperty (mixedState, mixed, nullptr);
    }
}

void MapFilter_FolderTree::resized()
{
    selectLabel.setBounds (0, 0, selectionLeft, 30);
    auto x = selectionLeft;
    for (auto& b : selectionButtons)
    {
        const auto w = static_cast<int> (std::ceil (b->getFont().getStringWidthFloat (b->getText()))) + 12;
        b->setBounds (x, 5, w, 20);
        x += w + 4;
    }
    treeView.setBounds (4, 34, juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight() - 38));
}
} // namespace view
