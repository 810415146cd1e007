/*
 * Draws the filter panel in a series of states, alone and inside the whole map panel, and writes
 * each state out as a picture. A test opens a map, puts the view on a stage, changes filters or
 * section heights, lets animations finish and pumps messages before the snapshot. The few
 * expectations guard the set-up; the pictures carry the rest. Where a test touches the folder
 * tree, that tree must be built first.
 */
#include "view/map/DataViewFixture.h"
#include "view/toolkit/DialogStage.h"

#include "model/map/MapFilterModel.h"
#include "view/map/CollapsibleFilterComponent.h"
#include "view/map/MapFilterView.h"
#include "view/map/MapFilter_Categories.h"
#include "view/map/MapFilter_Favorites.h"
#include "view/map/MapFilter_FolderTree.h"
#include "view/map/MapFilter_TextSearch.h"
#include "view/map/MapPanelView.h"
#include "view/toolkit/IconButton.h"

#include <gtest/gtest.h>

TEST (MapFilterPictures, TheFilterPanelOnTheBuiltInMap)
{
    // Declared before the map, so the folder outlives the map opened from it.
    quarn_test::TemporaryFolder folder;
    auto map = data_view_test::openBuiltInMap (folder.get());
    ASSERT_NE (map, nullptr);
    quarn_test::DialogStage stage (260, 900);
    auto panel = std::make_unique<view::MapFilterView> (*map, map->getFilterModel());
    stage.addAndMakeVisible (*panel);
    panel->setBounds (0, 0, 260, 900);

    // The casts below rely on the panel's section order: 0 text search, 1 favourites, 2
    // categories, 3 folder tree.
    const auto section = [&] (int i) -> view::CollapsibleFilterComponent& { return *panel->getSection (i); };
    auto& categories = *dynamic_cast<view::MapFilter_Categories*> (section (2).getContent());
    auto& favourites = *dynamic_cast<view::MapFilter_Favorites*> (section (1).getContent());
    auto& search = *dynamic_cast<view::MapFilter_TextSearch*> (section (0).getContent());
    auto& folders = *dynamic_cast<view::MapFilter_FolderTree*> (section (3).getContent());
    // The image is thrown away: drawing the section is what starts the tree's build, which the
    // pumping then waits out.
    folders.createComponentSnapshot (folders.getLocalBounds());
    ASSERT_TRUE (quarn_test::pumpUntil ([&folders] { return folders.isTreeBuilt(); }));
    // With settle false, running animations are left as they stand. The predicate that stays false
    // turns pumpUntil into a plain wait of 100, so its result is ignored.
    const auto shoot = [&] (const char* name, bool settle = true)
    {
        if (settle)
            stage.finishAnimations();
        // The tree view lays out its rows on the message loop.
        quarn_test::pumpUntil ([] { return false; }, 100);
        quarn_test::writePicture (toolkit_test::snapshot (*panel), name);
    };
    const auto clickCategory = [&] (int index, juce::ModifierKeys mods)
    {
        auto& b = *categories.getCategoryButtons()[(size_t) index];
        // The flip is silent, so that only the call to clicked, which carries the modifiers, acts
        // as the click.
        b.setToggleState (! b.getToggleState(), juce::dontSendNotification);
        b.clicked (mods);
    };

    shoot ("map-filter-all-open");

    // The plain click selects the first category alone and the Ctrl click adds the second.
    clickCategory (0, {});
    clickCategory (1, juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (panel->getCountLabel().getText().contains ("/"));
    shoot ("map-filter-two-categories");

    search.getSearchField().setText ("snare", juce::sendNotificationSync);
    // Two ticks of 33 ms put the search stripe 66 ms into its run of a little over 0.15 s.
    search.stepAnimation();
    search.stepAnimation();
    shoot ("map-filter-search-animating", false);

    favourites.getShowToggle().setToggleState (true, true, true);
    shoot ("map-filter-favourites-on");
    // Filters have piled up from picture to picture until here; the last one starts from none.
    map->getFilterModel()->clearAllFilters();

    section (0).animateOpenAmount (0.0f);
    section (2).animateOpenAmount (0.0f);
    folders.setChecked (folders.getTree().getChild (1), false);
    shoot ("map-filter-some-collapsed");

    panel.reset();
}

TEST (MapFilterPictures, AFolderTreeWithTickedUntickedAndMixedFolders)
{
    // The built-in map keeps its samples one level below its root folders; this map has two.
    auto map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (70));
    quarn_test::DialogStage stage (260, 500);
    auto panel = std::make_unique<view::MapFilterView> (*map, map->getFilterModel());
    stage.addAndMakeVisible (*panel);
    panel->setBounds (0, 0, 260, 500);
    auto& folders = *dynamic_cast<view::MapFilter_FolderTree*> (panel->getSection (3)->getContent());
    folders.createComponentSnapshot (folders.getLocalBounds());
    ASSERT_TRUE (quarn_test::pumpUntil ([&folders] { return folders.isTreeBuilt(); }));
    // Closing the categories leaves more height to the tree, which takes what the other sections
    // don't use.
    panel->getSection (2)->animateOpenAmount (0.0f);

    auto* rootFolder = folders.getTreeView().getRootItem()->getSubItem (0);
    ASSERT_NE (rootFolder, nullptr);
    rootFolder->setOpen (true);
    // Three children are needed: number 1 is opened here and number 2 is partly unticked below.
    ASSERT_GE (rootFolder->getNumSubItems(), 3);
    rootFolder->getSubItem (1)->setOpen (true);
    const auto rootNode = folders.getTree().getChild (0);
    // Child 0 is unticked whole, child 1 stays ticked and child 2 loses only its first child, so
    // the root reads as mixed.
    folders.setChecked (rootNode.getChild (0), false);
    folders.setChecked (rootNode.getChild (2).getChild (0), false);
    EXPECT_TRUE (static_cast<bool> (rootNode.getProperty ("children_mixed_state")));

    stage.finishAnimations();
    quarn_test::pumpUntil ([] { return false; }, 100);
    quarn_test::writePicture (toolkit_test::snapshot (*panel), "map-filter-folder-tree-states");
    panel.reset();
}

TEST (MapFilterPictures, TheMapPanelWithTheFilterPanelOpen)
{
    quarn_test::TemporaryFolder folder;
    auto map = data_view_test::openBuiltInMap (folder.get());
    ASSERT_NE (map, nullptr);
    // The fixture takes over the map, so it is reached through f.map from here on.
    data_view_test::DisplayFixture f (std::move (map));
    auto panel = std::make_unique<view::MapPanelView> (*f.map, f.kit, f.settings);
    f.stage.setSize (1200, 750);
    f.stage.addAndMakeVisible (*panel);
    panel->setBounds (0, 0, 1200, 750);
    f.map->mapFiltersShowHide.setValue (true, nullptr);
    // Only bit 0 is set, so just the category numbered 0 passes.
    f.map->getFilterModel()->addFilter (std::make_unique<model::filter::Filter_Category> (juce::BigInteger (0b1)), nullptr);
    f.stage.finishAnimations();
    quarn_test::pumpUntil ([] { return false; }, 100);
    quarn_test::writePicture (f.stage.createComponentSnapshot (panel->getBounds(), false, 1.0f), "map-panel-filter-sections");
    panel.reset();
}
