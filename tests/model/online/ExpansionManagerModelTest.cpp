/*
 * Exercises the model that merges store offers and installed expansions by id, using hand-made
 * trees instead of a server. The helpers build those trees and boil the visible items down to a
 * list of ids, so an expectation can be written as plain strings. A typical test feeds copies in,
 * sets filters and a sort function, applies them and reads the ids back. Others link the model to
 * a login state or to a browser's content tree, change those from outside and check that the model
 * follows until it is unlinked.
 */
#include "model/content/BrowserModel.h"
#include "model/online/ExpansionFilters.h"
#include "model/online/ExpansionManagerModel.h"
#include "online/UserAccount.h"
#include "platform/Folders.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using Item = model::ExpansionManagerModel::ExpansionItem;

// The id doubles as the name, so sorting by name in these tests gives id order. Premium is marked
// by an empty child of type "premium", not by a property.
juce::ValueTree metadata (const juce::String& id, int version, bool premium = false)
{
    juce::ValueTree tree ("metadata");
    tree.setProperty ("id", id, nullptr).setProperty ("version", version, nullptr).setProperty ("name", id, nullptr);
    if (premium)
        tree.appendChild (juce::ValueTree ("premium"), nullptr);
    return tree;
}

// Wraps metadata the way an installed entry appears in the browser's content tree, with the id
// repeated on the outer node. A ValueTree is a handle to shared data, so the caller's metadata and
// the new child are the same object, and a later change through one shows in the other.
juce::ValueTree installedNode (const juce::ValueTree& meta)
{
    juce::ValueTree node ("Expansion");
    node.setProperty ("id", meta["id"], nullptr);
    node.appendChild (meta, nullptr);
    return node;
}

// Keeps the model's own order, so it checks sorting as well as filtering. An item may hold a
// single copy, hence the fall-back from the installed tree to the store's.
juce::StringArray visibleIds (const model::ExpansionManagerModel& model)
{
    juce::StringArray ids;
    for (const auto* item : model.getVisibleItems())
    {
        const auto installed = item->getTree (Item::Installed);
        ids.add ((installed.isValid() ? installed : item->getTree (Item::Store))["id"].toString());
    }
    return ids;
}

// The comma fold pushes one filter per type in the order written. That order matters because the
// first filter in the list decides the list mode.
template <typename... F>
model::ExpansionManagerModel::Filters makeFilters()
{
    model::ExpansionManagerModel::Filters list;
    (list.push_back (std::make_unique<F>()), ...);
    return list;
}

// Store offers a (free), b (premium, newer than installed), c (free); installed are b and d (premium, gone from the store).
struct StoreFixture
{
    // Premium for "b" is set on the store copy alone and for "d" on the installed copy alone, so a
    // premium filter that finds both must look at either side.
    StoreFixture()
    {
        model.addInstalledExpansion (installedNode (metadata ("b", 10100)));
        model.addInstalledExpansion (installedNode (metadata ("d", 10100, true)));
        // The last tree has no id and must not become an item. Six trees go in altogether, the two
        // copies of "b" merge and this one is dropped, which leaves four items.
        model.setAvailableExpansions ({ metadata ("a", 10100), metadata ("b", 10101, true), metadata ("c", 10100),
                                        juce::ValueTree ("metadata") });
    }

    // Takes the visible list through the full cycle: filters and sort order are set first, then
    // applied, and the ids are read last. Sorting by name makes the expected order independent of
    // the order in which copies were added.
    juce::StringArray show (model::ExpansionManagerModel::Filters list)
    {
        model.setFilters (list);
        model.setSortFunction ([] (const juce::ValueTree& x, const juce::ValueTree& y) { return x["name"].toString() < y["name"].toString(); });
        model.applyFilters();
        return visibleIds (model);
    }

    model::ExpansionManagerModel model;
};

/** The model makes its download cache in the program's data folder: keep it out of the user's. */
class ExpansionManagerModel : public ::testing::Test
{
    // Declared before the override that points into it: members are destroyed in reverse order, so
    // the override ends while the temporary folder object still exists.
    quarn_test::TemporaryFolder temp;
    platform::Folders::ScopedOverride folders { temp.getChildFile ("roaming"), temp.getChildFile ("common") };
};
} // namespace

// A new model starts with the "Available" filter rather than with none, and clearing the filters
// is what gives "All". The two state values can be read on the model but must stay out of the tree
// it hands out, which holds settings such as the account panel's visibility.
TEST_F (ExpansionManagerModel, StartsEmptyShowingAvailableOnlyAndKeepsRunStateOutOfItsTree)
{
    model::ExpansionManagerModel model;
    EXPECT_EQ (model.getFilterNames(), juce::StringArray ("Available"));
    EXPECT_TRUE (model.getVisibleItems().empty());
    EXPECT_EQ (int (model.availableExpansionsState.getValue()), 0);
    // A loaded content database gives the same value 2 further down, so a model without a browser
    // does not count as populating.
    EXPECT_EQ (int (model.installedListPopulating.getValue()), 2);

    const auto tree = model.getValueTree();
    EXPECT_TRUE (tree.hasProperty ("show_user_account_panel"));
    EXPECT_FALSE (tree.hasProperty ("available_expansions_state"));
    EXPECT_FALSE (tree.hasProperty ("installed_list_populating"));

    model.clearFilters (false);
    EXPECT_EQ (model.getFilterNames(), juce::StringArray ("All"));
}

// The login is set before the account is handed over, so the model has to read the current state
// at that moment as well as listen for later changes.
TEST_F (ExpansionManagerModel, StoreStateFollowsTheLogin)
{
    online::UserAccount account;
    account.loginState.setValue (online::UserAccount::signedIn, nullptr);

    model::ExpansionManagerModel model;
    model.setUserAccount (&account);
    EXPECT_EQ (int (model.availableExpansionsState.getValue()), 2);

    model.setAvailableExpansions ({ metadata ("a", 10100) });
    // Signing out resets the state to 0 but leaves the list already received, so "a" stays
    // visible.
    account.loginState.setValue (online::UserAccount::signedOut, nullptr);
    EXPECT_EQ (int (model.availableExpansionsState.getValue()), 0);
    EXPECT_EQ (visibleIds (model), juce::StringArray ("a"));

    // Taking the account away must also end the listening: the sign-in on the next line no longer
    // moves the state from 0.
    model.setUserAccount (nullptr);
    account.loginState.setValue (online::UserAccount::signedIn, nullptr);
    EXPECT_EQ (int (model.availableExpansionsState.getValue()), 0);
}

// Covers one item without a model: which trees it accepts, when it reports an update, and that its
// callbacks run on a change of value and not on each call of a setter.
TEST_F (ExpansionManagerModel, ItemsTakeOnlyMetadataTreesAndReportRealChanges)
{
    Item item;
    int stateCalls = 0, textCalls = 0;
    const auto stateHandle = item.onStateChanged.add ([&] { ++stateCalls; }, nullptr);
    const auto textHandle = item.onProgressTextChanged.add ([&] (juce::String&) { ++textCalls; }, nullptr);

    struct Case { int installed, store; bool update; };
    // A 0 stands for a missing copy. An update needs both copies and a higher store version: 10100
    // against 10101 is one, equal versions or an installed 10102 against 10101 are not.
    for (const auto& c : { Case { 10100, 10101, true }, Case { 10101, 10101, false }, Case { 10102, 10101, false },
                           Case { 10100, 0, false }, Case { 0, 10101, false } })
    {
        // The same item goes through all the cases, so an invalid tree must clear the old copy. If
        // the store's 10101 survived from the third case, the fourth would compare 10100 with it
        // and wrongly report an update.
        item.setTree (c.installed > 0 ? metadata ("x", c.installed) : juce::ValueTree(), Item::Installed);
        item.setTree (c.store > 0 ? metadata ("x", c.store) : juce::ValueTree(), Item::Store);
        EXPECT_EQ (item.isUpdateAvailable(), c.update) << c.installed << " / " << c.store;
    }

    item.setTree (metadata ("x", 10100), Item::Installed);
    item.setTree (metadata ("x", 10101), Item::Store);
    // A valid tree of another type is ignored instead of replacing or clearing the copy, so the
    // 10100 metadata stays and the update is still reported. An unknown part number, 7 here, gives
    // an invalid tree.
    item.setTree (juce::ValueTree ("Expansion"), Item::Installed);
    EXPECT_TRUE (item.getTree (Item::Installed).hasType ("metadata"));
    EXPECT_TRUE (item.isUpdateAvailable());
    EXPECT_FALSE (item.getTree (7).isValid());

    // These are the values a new item already has, so neither callback may run.
    item.setState (Item::Idle);
    item.setProgressText ({});
    EXPECT_EQ (stateCalls + textCalls, 0);
    item.setState (Item::Installing);
    item.setProgressText ("Downloading 10%");
    // Repeating the same text must not announce it again, which is why two calls count as one
    // change.
    item.setProgressText ("Downloading 10%");
    EXPECT_EQ (stateCalls, 1);
    EXPECT_EQ (textCalls, 1);
}

// The sign runs from the first tree to the second: 1 means the second is newer and -1 means the
// first is. A result of 0 covers equal versions but also a comparison that can't be made, so it
// does not prove that the versions match.
TEST_F (ExpansionManagerModel, VersionsCompareOnlyBetweenMetadataTrees)
{
    using M = model::ExpansionManagerModel;
    EXPECT_EQ (M::compareVersions (metadata ("x", 10100), metadata ("x", 10101)), 1);
    EXPECT_EQ (M::compareVersions (metadata ("x", 10101), metadata ("x", 10100)), -1);
    EXPECT_EQ (M::compareVersions (metadata ("x", 10101), metadata ("x", 10101)), 0);
    // Version 10200 is higher than 10100, yet the result is 0 because the second tree is not of
    // type "metadata". An invalid first tree ends the same way on the next line.
    EXPECT_EQ (M::compareVersions (metadata ("x", 10100), juce::ValueTree ("other").setProperty ("version", 10200, nullptr)), 0);
    EXPECT_EQ (M::compareVersions ({}, metadata ("x", 10101)), 0);
}

TEST_F (ExpansionManagerModel, StoreAndInstalledCopiesMergeByIdAndFilterByTab)
{
    StoreFixture f;
    EXPECT_EQ (f.model.getNumItems(), 4);
    EXPECT_TRUE (f.model.getItem ("b")->isUpdateAvailable());

    // "Available" means offered but not installed: "b" is in the store too, yet it is listed under
    // the installed items.
    EXPECT_EQ (f.show (makeFilters<model::Filter_Available>()), juce::StringArray ({ "a", "c" }));
    EXPECT_EQ (f.show (makeFilters<model::Filter_Installed>()), juce::StringArray ({ "b", "d" }));
    EXPECT_EQ (f.show (makeFilters<model::Filter_Premium>()), juce::StringArray ({ "b", "d" }));
    EXPECT_EQ (f.show (makeFilters<model::Filter_Available, model::Filter_Free>()), juce::StringArray ({ "a", "c" }));
    EXPECT_EQ (f.show (makeFilters<model::Filter_UpdateAvailable>()), juce::StringArray ("b"));
    EXPECT_EQ (f.show ({}), juce::StringArray ({ "a", "b", "c", "d" }));
    // Counting uses the filters passed in, not those last set. The model's own list is empty here,
    // yet the count is 2, and an empty argument matches all four items.
    EXPECT_EQ (f.model.countMatchingItems (makeFilters<model::Filter_Installed, model::Filter_Premium>()), 2);
    EXPECT_EQ (f.model.countMatchingItems ({}), 4);
}

TEST_F (ExpansionManagerModel, TheFirstFilterTellsWhetherTheListShowsTheStoreItsUpdatesOrTheInstalledItems)
{
    using Mode = model::ExpansionManagerModel::ListMode;
    struct Case
    {
        const char* tab;
        model::ExpansionManagerModel::Filters filters;
        Mode mode;
    };
    // A second filter such as premium or free narrows the list without changing its mode. No
    // filter at all gives the installed mode, the same as the installed tab.
    Case cases[] = { { "Available", makeFilters<model::Filter_Available>(), Mode::store },
                     { "Premium", makeFilters<model::Filter_Available, model::Filter_Premium>(), Mode::store },
                     { "Free", makeFilters<model::Filter_Available, model::Filter_Free>(), Mode::store },
                     { "Update Available", makeFilters<model::Filter_UpdateAvailable>(), Mode::updates },
                     { "Installed", makeFilters<model::Filter_Installed>(), Mode::installed },
                     { "Installed premium", makeFilters<model::Filter_Installed, model::Filter_Premium>(), Mode::installed },
                     { "All", {}, Mode::installed } };

    // One model serves all the cases, so each call to setFilters has to replace the earlier list.
    // If filters piled up, "Available" would stay first and the update and installed cases would
    // still report the store mode.
    model::ExpansionManagerModel model;
    for (auto& c : cases)
    {
        model.setFilters (c.filters);
        EXPECT_EQ (model.getListMode(), c.mode) << c.tab;
        EXPECT_EQ (model.hasFilterOfType<model::Filter_Available>(), c.mode == Mode::store) << c.tab;
    }
}

// Checks what happens when an item loses one or both of its copies: the loss is announced per
// copy, the item goes when nothing is left in it, and the visible list is right without another
// call to applyFilters.
TEST_F (ExpansionManagerModel, DroppingCopiesAnnouncesThemAndDeletesEmptyItems)
{
    StoreFixture f;
    f.show ({});
    juce::StringArray announced;
    int itemsChanged = 0;
    // Reads the id through the item inside the callback, so the announcement has to come while the
    // copy is still in place. The suffix tells an installed copy from a store copy.
    const auto deleting = f.model.onItemDeleting.add (
        [&] (model::ExpansionManagerModel::ExpansionItemDeleting& d)
        { announced.add (d.item.getTree (d.type)["id"].toString() + (d.type == Item::Installed ? ":i" : ":s")); }, nullptr);
    const auto changed = f.model.onItemsChanged.add ([&] { ++itemsChanged; }, nullptr);

    // This node is newly built and lacks the premium child the fixture used, so removal has to
    // match by id and not by tree identity or content.
    f.model.removeInstalledExpansion (installedNode (metadata ("d", 10100)));
    EXPECT_EQ (announced, juce::StringArray ("d:i"));
    EXPECT_EQ (f.model.getItem ("d"), nullptr);
    EXPECT_EQ (itemsChanged, 1);
    EXPECT_EQ (visibleIds (f.model), juce::StringArray ({ "a", "b", "c" }));

    // An empty store list takes the store copy from every item. Of the three left, "a" and "c" had
    // nothing else and disappear, while "b" lives on through its installed copy and has no update
    // any more.
    f.model.setAvailableExpansions ({});
    EXPECT_EQ (f.model.getNumItems(), 1);
    EXPECT_FALSE (f.model.getItem ("b")->isUpdateAvailable());
    EXPECT_EQ (visibleIds (f.model), juce::StringArray ("b"));
}

// A second installed copy with the same id is ignored, even with the higher version 10200, and a
// node without metadata adds no item.
TEST_F (ExpansionManagerModel, TheFirstInstalledCopyOfAnIdStaysAndIsACopy)
{
    model::ExpansionManagerModel model;
    auto first = metadata ("a", 10100);
    model.addInstalledExpansion (installedNode (first));
    model.addInstalledExpansion (installedNode (metadata ("a", 10200)));
    model.addInstalledExpansion (juce::ValueTree ("Expansion"));

    // This tree is also the child of the node handed to the model. Version 10100 is still read
    // back after the change to 10300, so the model must have taken its own copy.
    first.setProperty ("version", 10300, nullptr);
    EXPECT_EQ (model.getNumItems(), 1);
    EXPECT_EQ (int (model.getItem ("a")->getTree (Item::Installed)["version"]), 10100);
}

TEST_F (ExpansionManagerModel, ProgressReachesTheItemOnlyWhileTheModelLives)
{
    // Both functions are declared outside the block so that they outlive the model. Calling them
    // afterwards must do nothing, and the one made for an unknown id must be callable even while
    // the model lives.
    std::function<void (const juce::String&)> progress, unknown;
    {
        model::ExpansionManagerModel model;
        model.setAvailableExpansions ({ metadata ("a", 10100) });
        progress = model.makeProgressFunction ("a");
        unknown = model.makeProgressFunction ("z");
        progress ("Installing");
        unknown ("ignored");
        EXPECT_EQ (model.getItem ("a")->getProgressText(), "Installing");
    }
    progress ("after");
    unknown ("after");
}

// The browser is declared before the model, so it is still there when the model is destroyed.
TEST_F (ExpansionManagerModel, InstalledPartFollowsTheBrowsersDatabase)
{
    model::BrowserModel browser;
    juce::ValueTree root ("PacksInstalledRoot");
    root.appendChild (installedNode (metadata ("a", 10100)), nullptr);
    // A plain folder beside the expansion shows that children of other types are passed over.
    root.appendChild (juce::ValueTree ("Folder"), nullptr);
    browser.getContentTree() = juce::ValueTree ("BrowserContentModel");
    browser.getContentTree().appendChild (root, nullptr);

    model::ExpansionManagerModel model;
    // With the default "Available" filter the installed items would be hidden, and the later
    // checks of the visible list would find nothing.
    model.clearFilters (false);
    model.setBrowserModel (&browser);
    // The tree already holds an expansion, but nothing is read from it until the browser reports
    // its database as loaded.
    EXPECT_EQ (model.getNumItems(), 0);

    struct Step { int state; int populating; int items; };
    // Rebuilding empties the installed part and sets the populating value to 1. Saving must not
    // end that phase, and a loaded database sets 2 and reads the tree again, so the item count
    // runs 1, 0, 0, 1.
    for (const auto& step :
         { Step { model::BrowserModel::contentDatabaseLoaded, 2, 1 }, Step { model::BrowserModel::contentRebuilding, 1, 0 },
           Step { model::BrowserModel::contentDatabaseSaving, 1, 0 }, Step { model::BrowserModel::contentDatabaseLoaded, 2, 1 } })
    {
        browser.contentState.setValue (step.state, nullptr);
        EXPECT_EQ (int (model.installedListPopulating.getValue()), step.populating) << step.state;
        EXPECT_EQ (model.getNumItems(), step.items) << step.state;
    }

    // Once loaded, the model follows single changes of the tree without a new state change. Child
    // 0 is "a", because it was appended first.
    root.appendChild (installedNode (metadata ("b", 10100)), nullptr);
    EXPECT_NE (model.getItem ("b"), nullptr);
    root.removeChild (0, nullptr);
    EXPECT_EQ (model.getItem ("a"), nullptr);
    model.applyFilters();
    EXPECT_EQ (visibleIds (model), juce::StringArray ("b"));

    // Disconnecting drops the items and stops the listening, which the node appended afterwards
    // proves.
    model.disconnect();
    EXPECT_EQ (model.getNumItems(), 0);
    EXPECT_TRUE (model.getVisibleItems().empty());
    root.appendChild (installedNode (metadata ("c", 10100)), nullptr);
    EXPECT_EQ (model.getNumItems(), 0);
}
