/*
 * Shows the map's folders as rows with tick boxes and turns the ticks into one folder filter on
 * the model. The folders are requested when the section is first painted or shown, arrive through
 * a callback and are moved into the section's own tree, which also holds the ticks. A user's
 * change updates the ticks first and then replaces the filter, while the model's filter callback
 * only resets the ticks.
 */
#include "MapFilter_FolderTree.h"

#include "model/map/FolderTreeTicks.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapIds.h"
#include "view/map/CollapsibleFilterComponent.h"
#include "view/StyleSheet.h"
#include "view/map/MapFilter_FolderTreeRoot.h"

namespace view
{
namespace
{
constexpr int treeSelectionLeft = 50;
} // namespace

MapFilter_FolderTree::MapFilter_FolderTree (model::MapFilterModel* filterModel)
    : model (filterModel), tree (model::ids::folderTree::rootType)
{
    data::assertMessageThread();
    setTitle ("Folder Tree");

    addSelectAllNoneRow (*this, "Folders", selectLabel, selectionButtons, buttonHandles, [this] (bool selectAll)
    {
        if (selectAll)
        {
            // checkAll changes ticks only, so the filter has to be removed here; uncheckAll
            // applies the filter itself.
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

    rootItem = std::make_unique<MapFilter_FolderTreeRoot> (tree, this);
    treeView.setRootItem (rootItem.get());

    // The flag is ignored: either way every folder is ticked again. checkAll leaves the filter
    // alone, so this callback cannot set off another filter change.
    if (model != nullptr)
        model->addFilterCallback<model::filter::Filter_Folder> (handles, [this] (bool) { checkAll(); }, &ownerTag);
}

MapFilter_FolderTree::~MapFilter_FolderTree()
{
    // The callbacks capture this, so they go first. The tree view keeps a plain pointer to the
    // root item and must let go of it before the item is deleted.
    handles.clear();
    buttonHandles.clear();
    treeView.setRootItem (nullptr);
    rootItem.reset();
}

void MapFilter_FolderTree::paint (juce::Graphics&)
{
    buildTreeOnceSeen();
}

void MapFilter_FolderTree::visibilityChanged()
{
    // A hidden parent makes isShowing false here; the first paint then starts the build instead.
    if (isShowing())
        buildTreeOnceSeen();
}

void MapFilter_FolderTree::buildTreeOnceSeen()
{
    data::assertMessageThread();
    if (treeState != TreeState::notStarted)
        return;

    // Without a map, or with a broken one, the root stays empty: no rows, nothing to filter by.
    treeState = TreeState::building;
    // A false result means that no tree will come, so the state moves straight on to built.
    if (model == nullptr || ! model->buildFolderTree (handles, [this] (juce::ValueTree built) { treeArrived (std::move (built)); }))
        treeState = TreeState::built;
}

void MapFilter_FolderTree::treeArrived (juce::ValueTree built)
{
    // Only the root folders move across; their sub-trees come with them.
    while (built.getNumChildren() > 0)
    {
        // A node can have only one parent, so it leaves the old tree before joining this one. Each
        // removal shifts the rest down, so index 0 is the next folder.
        auto child = built.getChild (0);
        built.removeChild (0, nullptr);
        tree.appendChild (child, nullptr);
    }

    treeState = TreeState::built;
    // Sub-items are made when an item opens, so a new root item is needed to pick up the folders
    // that have just arrived.
    treeView.setRootItem (nullptr);
    rootItem = std::make_unique<MapFilter_FolderTreeRoot> (tree, this);
    treeView.setRootItem (rootItem.get());
}

void MapFilter_FolderTree::checkAll()
{
    model::FolderTreeTicks::tickAll (tree);
}

void MapFilter_FolderTree::uncheckAll()
{
    model::FolderTreeTicks::untickAll (tree);
    applyFolderFilter();
}

void MapFilter_FolderTree::applyFolderFilter()
{
    if (model == nullptr)
        return;
    auto result = model::FolderTreeModelBuilder::getCheckedFolderHashes (tree);
    // The flag is true when no new filter follows the removal.
    model->removeFilters<model::filter::Filter_Folder> (result.allChecked, &ownerTag);
    if (! result.allChecked)
        model->addFilter (std::make_unique<model::filter::Filter_Folder> (std::move (result.hashes)), &ownerTag);
}

void MapFilter_FolderTree::setChecked (juce::ValueTree node, bool checked)
{
    // ValueTree copies share their data, so ticking this by-value node changes the section's tree.
    model::FolderTreeTicks::setTicked (node, checked);
    applyFolderFilter();
}

void MapFilter_FolderTree::resized()
{
    selectLabel.setBounds (0, 0, treeSelectionLeft, 30);
    auto x = treeSelectionLeft;
    for (auto& b : selectionButtons)
    {
        // A text 20.3 pixels wide gives a button of 21 + 12 = 33, so the next one starts at 50 +
        // 33 + 4 = 87.
        const auto w = static_cast<int> (std::ceil (b->getFont().getStringWidthFloat (b->getText()))) + 12;
        b->setBounds (x, 5, w, 20);
        x += w + 4;
    }
    treeView.setBounds (4, 34, juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight() - 38));
}
} // namespace view
