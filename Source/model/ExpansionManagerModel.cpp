/*
 * Keeps one item per content pack id, which joins the metadata of the installed pack with that of
 * the store, and builds the filtered and sorted list of visible items from them. Installed
 * metadata comes from the browser's content tree once its database is loaded, store metadata
 * through setAvailableExpansions. Each source can drop its tree separately, and an item is deleted
 * when both are gone. The visible list holds plain pointers to the items, so removals go through
 * removeEmptyItems, and applyFilters has to run before changes show in that list.
 */
#include "ExpansionManagerModel.h"

#include "model/BrowserModel.h"
#include "model/ContentObject.h"
#include "model/ExpansionFilters.h"
#include "model/ExpansionMetadata.h"
#include "online/OnlineTaskManager.h"
#include "online/UserAccount.h"

namespace model
{
namespace
{
// The browser's state while it writes its database; it has no name of its own there.
constexpr int contentDatabaseSaving = 6;

bool isMetadata (const juce::ValueTree& tree)
{
    return tree.isValid() && tree.hasType ("metadata");
}
} // namespace

//==============================================================================
juce::ValueTree ExpansionManagerModel::ExpansionItem::getTree (int type) const
{
    switch (type)
    {
        case Installed: return installedTree;
        case Store: return storeTree;
        default: return {};
    }
}

void ExpansionManagerModel::ExpansionItem::setTree (const juce::ValueTree& tree, int type)
{
    // An invalid tree is accepted because that is how dropTree clears a side. A valid tree of
    // another type is ignored and the old one stays.
    if (tree.isValid() && ! isMetadata (tree))
        return;

    if (type == Installed)
        installedTree = tree;
    else if (type == Store)
        storeTree = tree;

    refreshUpdateAvailable();
}

void ExpansionManagerModel::ExpansionItem::refreshUpdateAvailable()
{
    // Both sides must be present: installed version 3 with store version 5 gives true, while equal
    // versions or a missing side give false.
    updateAvailable = isMetadata (installedTree) && isMetadata (storeTree)
                      && getMetadataVersion (installedTree) < getMetadataVersion (storeTree);
}

void ExpansionManagerModel::ExpansionItem::setState (int newState)
{
    if (newState == state)
        return;

    // The value is stored before the call, so that a callback reading the item sees the new state.
    state = newState;
    onStateChanged.call (this);
}

void ExpansionManagerModel::ExpansionItem::setProgressText (const juce::String& text)
{
    if (text == progressText)
        return;

    progressText = text;
    onProgressTextChanged.call (progressText, this);
}

//==============================================================================
ExpansionManagerModel::ExpansionManagerModel() : DataGroup (typeName, schemaVersion)
{
    addDataValue (&showUserAccountPanel, true);

    // setFilters moves the filters out of the list it is given and empties it, so it needs a named
    // list rather than a temporary.
    Filters initial;
    initial.push_back (std::make_unique<Filter_Available>());
    setFilters (initial);
    applyFilters();
}

ExpansionManagerModel::~ExpansionManagerModel()
{
    stopListeningToInstalledRoot();
}

juce::String ExpansionManagerModel::getDescription() const
{
    return "Manages listing, downloading, install, and uninstall of Quarn content packs. \n\nCHILDREN: NONE";
}

void ExpansionManagerModel::setUserAccount (online::UserAccount* account)
{
    if (account == userAccount)
        return;

    // The subscriptions belong to the previous account and have to go before the new account's
    // callback is added to the same handles.
    accountSubscriptions.clear();
    userAccount = account;

    if (userAccount == nullptr)
        return;

    userAccount->loginState.addCallback (accountSubscriptions, [this] (juce::var& state) { onLoginStateChanged (state); }, &ownerToken);
    userAccount->getTaskManager().addTaskGroup (downloadTaskGroup, 1);
}

void ExpansionManagerModel::onLoginStateChanged (const juce::var& state)
{
    // Only the state value changes on login or logout; the store trees of the items are not
    // touched here.
    const auto loggedIn = static_cast<int> (state) == online::UserAccount::signedIn;
    availableExpansionsState.setValue (loggedIn ? 2 : 0, &ownerToken);
}

void ExpansionManagerModel::setBrowserModel (BrowserModel* browser)
{
    if (browser == browserModel)
        return;

    browserModel = browser;
    browserSubscriptions.clear();

    // A new browser does not fill the list at this point. The installed packs are read when its
    // content state reports a loaded database.
    if (browserModel != nullptr)
    {
        browserModel->contentState.addCallback (browserSubscriptions,
                                                [this] (juce::var& state) { onBrowserContentStateChanged (state); },
                                                &ownerToken);
        return;
    }

    // Without a browser the installed side is emptied, while items that also have a store tree
    // live on.
    stopListeningToInstalledRoot();
    clearInstalledExpansions();
    onItemsChanged.call (&ownerToken);
    applyFilters();
}

void ExpansionManagerModel::onBrowserContentStateChanged (const juce::var& value)
{
    const auto state = varToEnum (value, BrowserModel::contentNotLoaded);
    // The value is 1 from the start of a rebuild up to saving and 2 in all other states, so 2
    // alone does not mean that packs were found.
    const auto busy = state >= BrowserModel::contentRebuildStarting && state <= contentDatabaseSaving;
    installedListPopulating.setValue (busy ? 1 : 2, &ownerToken);

    if (state != BrowserModel::contentDatabaseLoaded)
    {
        const auto hadRoot = stopListeningToInstalledRoot();
        clearInstalledExpansions();
        // Listeners are told only when a root was attached. The further states of a rebuild find
        // none and so cause no more updates.
        if (hadRoot)
        {
            onItemsChanged.call (&ownerToken);
            applyFilters();
        }
        return;
    }

    stopListeningToInstalledRoot();
    installedRoot = browserModel->getContentTree().getChildWithName (content_keys::packsInstalledRootType);
    if (installedRoot.isValid())
    {
        // JUCE ties a listener to the ValueTree object it was added to, not to the shared data, so
        // the root is kept as a member for as long as changes are to be heard.
        installedRoot.addListener (this);
        for (const auto& child : installedRoot)
            if (child.hasType (content_keys::expansionType))
                addInstalledExpansion (child);
    }

    onItemsChanged.call (&ownerToken);
    applyFilters();
}

bool ExpansionManagerModel::stopListeningToInstalledRoot()
{
    if (! installedRoot.isValid())
        return false;

    // The listener is removed before the assignment, because a ValueTree keeps its listeners when
    // it is pointed at another tree and would report the redirection to them.
    installedRoot.removeListener (this);
    installedRoot = {};
    return true;
}

void ExpansionManagerModel::disconnect()
{
    setBrowserModel (nullptr);
    setUserAccount (nullptr);
}

//==============================================================================
ExpansionManagerModel::ExpansionItem* ExpansionManagerModel::getItem (const juce::String& id) const
{
    const auto found = items.find (id);
    return found == items.end() ? nullptr : found->second.get();
}

void ExpansionManagerModel::dropTree (ExpansionItem& item, ExpansionItem::Type type)
{
    // The callback comes before the tree is cleared, so that listeners can still read it. The
    // clear methods call this for each item, also for one without a tree of that type. They are
    // looping over the items then, so a callback must not add or remove any.
    ExpansionItemDeleting deleting { item, type };
    onItemDeleting.call (deleting, &ownerToken);
    item.setTree ({}, type);
}

void ExpansionManagerModel::setAvailableExpansions (const juce::Array<juce::ValueTree>& trees)
{
    // Items known only from the store are destroyed here and made anew below, so pointers to them
    // do not survive this call. Installed ones keep their item, with its state and progress text.
    clearAvailableExpansions();

    for (const auto& tree : trees)
    {
        const auto id = tree["id"].toString();
        if (id.isEmpty())
            continue;

        // An installed pack with the same id gets the store tree added to its existing item. If an
        // id occurs twice in the list, the later metadata tree replaces the earlier one.
        auto& item = items[id];
        if (item == nullptr)
            item = std::make_unique<ExpansionItem>();

        item->setTree (tree, ExpansionItem::Store);
    }

    // setTree refuses trees that are not metadata, which can leave a newly made item without any
    // tree; such items are removed before listeners hear of the change.
    removeEmptyItems();
    onItemsChanged.call (&ownerToken);
    applyFilters();
    availableExpansionsState.setValue (2, &ownerToken);
}

void ExpansionManagerModel::clearAvailableExpansions()
{
    for (auto& [id, item] : items)
        dropTree (*item, ExpansionItem::Store);

    removeEmptyItems();
}

void ExpansionManagerModel::addInstalledExpansion (const juce::ValueTree& node)
{
    // The pack's node must already have its metadata child when it is added to the root. Metadata
    // added later is reported with the pack as parent, which valueTreeChildAdded ignores.
    const auto metadata = node.getChildWithName ("metadata");
    if (! metadata.isValid())
        return;

    auto& item = items[metadata["id"].toString()];
    // The first installed tree for an id wins; a second pack with the same id is ignored until the
    // first is dropped.
    if (item == nullptr)
        item = std::make_unique<ExpansionItem>();
    else if (item->getTree (ExpansionItem::Installed).isValid())
        return;

    // The item holds a copy, so later edits to the browser's tree neither show here nor change
    // updateAvailable.
    item->setTree (metadata.createCopy(), ExpansionItem::Installed);
}

void ExpansionManagerModel::removeInstalledExpansion (const juce::ValueTree& node)
{
    const auto id = node["id"].toString();
    auto* item = id.isEmpty() ? nullptr : getItem (id);
    if (item == nullptr)
        return;

    // A pack that the store still offers keeps its item and loses only the installed side, which
    // also resets updateAvailable.
    dropTree (*item, ExpansionItem::Installed);
    removeEmptyItems();

    onItemsChanged.call (&ownerToken);
    applyFilters();
}

void ExpansionManagerModel::clearInstalledExpansions()
{
    for (auto& [id, item] : items)
        dropTree (*item, ExpansionItem::Installed);

    removeEmptyItems();
}

void ExpansionManagerModel::removeEmptyItems()
{
    // The visible list must never point at a deleted item.
    std::erase_if (visibleItems, [] (const ExpansionItem* item) { return ! item->hasAnyTree(); });
    // This destroys the items, so a pointer obtained from getItem must not be kept across a call
    // that can remove trees.
    std::erase_if (items, [] (const auto& entry) { return ! entry.second->hasAnyTree(); });
}

void ExpansionManagerModel::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // JUCE also reports changes deeper in the tree to a listener on the root, so the parent's type
    // is checked to let only direct children through.
    if (parent.hasType ("PacksInstalledRoot"))
        addInstalledExpansion (child);
}

void ExpansionManagerModel::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent.hasType ("PacksInstalledRoot"))
        removeInstalledExpansion (child);
}

//==============================================================================
void ExpansionManagerModel::applyFilters()
{
    visibleItems.clear();

    for (const auto& [id, item] : items)
    {
        auto acceptedByAll = true;
        // Each filter is asked even after another has refused, because the call stands to the left
        // of the &&. With no filters, all items are visible.
        for (const auto& filter : filters)
            acceptedByAll = filter->accepts (*item) && acceptedByAll;

        if (acceptedByAll)
            visibleItems.push_back (item.get());
    }

    // The sort function has to be a strict order that returns false for equal trees, as std::sort
    // requires. Without one, the items stay in the order of the item map.
    if (sortFunction != nullptr)
        std::sort (visibleItems.begin(), visibleItems.end(),
                   [this] (const ExpansionItem* a, const ExpansionItem* b) { return compareItems (*a, *b); });

    onVisibleItemsChanged.call (&ownerToken);
}

bool ExpansionManagerModel::compareItems (const ExpansionItem& first, const ExpansionItem& second) const
{
    // A pack is sorted by its installed metadata if it has any, else by the store's. Items with
    // neither go last.
    const auto shownTree = [] (const ExpansionItem& item)
    {
        const auto installed = item.getTree (ExpansionItem::Installed);
        return installed.isValid() ? installed : item.getTree (ExpansionItem::Store);
    };

    const auto a = shownTree (first);
    const auto b = shownTree (second);
    if (! a.isValid())
        return false;

    return ! b.isValid() || sortFunction (a, b);
}

void ExpansionManagerModel::setFilters (Filters& newFilters)
{
    // The sort function goes with the old filters, so a caller sets its own after this call. The
    // visible list stays empty until applyFilters runs.
    if (hasFilters())
    {
        filters.clear();
        sortFunction = nullptr;
        visibleItems.clear();
    }

    for (auto& filter : newFilters)
        if (filter != nullptr)
            filters.push_back (std::move (filter));

    newFilters.clear();
}

void ExpansionManagerModel::addFilter (std::unique_ptr<Expansions_FilterBase> filter, bool applyNow)
{
    if (filter == nullptr)
        return;

    filters.push_back (std::move (filter));
    // Passing false for all but the last of several filters saves rebuilding the list for each
    // one.
    if (applyNow)
        applyFilters();
}

void ExpansionManagerModel::clearFilters (bool notify)
{
    if (! hasFilters())
        return;

    filters.clear();
    sortFunction = nullptr;
    // The list is left empty rather than showing all items; it takes applyFilters to fill it
    // again.
    visibleItems.clear();

    if (notify)
        onVisibleItemsChanged.call (&ownerToken);
}

juce::StringArray ExpansionManagerModel::getFilterNames() const
{
    if (! hasFilters())
        return { "All" };

    juce::StringArray names;
    for (const auto& filter : filters)
        names.add (filter->getName());
    return names;
}

int ExpansionManagerModel::countMatchingItems (const Filters& filtersToTry) const
{
    // Only counts, without changing the visible list or the active filters. Null entries in the
    // given list let an item pass.
    if (filtersToTry.empty())
        return getNumItems();

    return static_cast<int> (std::count_if (items.begin(), items.end(), [&] (const auto& entry)
    {
        const auto& item = *entry.second;
        return item.hasAnyTree()
               && std::all_of (filtersToTry.begin(), filtersToTry.end(),
                               [&] (const auto& filter) { return filter == nullptr || filter->accepts (item); });
    }));
}

//==============================================================================
std::function<void (const juce::String&)> ExpansionManagerModel::makeProgressFunction (const juce::String& id)
{
    // The function may be called after the model or the item is gone. The weak pointer tells
    // whether the model still exists, and the item is looked up by id on each call instead of
    // being captured, so text for a removed pack is dropped.
    return [this, id, alive = lifetimeGuard.getWeakPtr()] (const juce::String& text)
    {
        if (alive.expired())
            return;

        if (auto* item = getItem (id))
            item->setProgressText (text);
    };
}

int ExpansionManagerModel::getMetadataVersion (const juce::ValueTree& metadata)
{
    // The namespace is needed: without it, the name would mean this method, which would call
    // itself without end.
    return model::getMetadataVersion (metadata);
}

int ExpansionManagerModel::compareVersions (const juce::ValueTree& first, const juce::ValueTree& second)
{
    if (! isMetadata (first) || ! isMetadata (second))
        return 0;

    const auto a = getMetadataVersion (first);
    const auto b = getMetadataVersion (second);
    // The sign is the reverse of the usual comparison: versions 2 and 5 give 1, 5 and 2 give -1. A
    // result of 0 means equal versions or that one of the trees is not metadata.
    return a < b ? 1 : (a > b ? -1 : 0);
}
} // namespace model
