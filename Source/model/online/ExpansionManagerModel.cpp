/*
 * Merges the store's list and the browser's installed packs into one map of items keyed by
 * expansion id, then derives from it the filtered, sorted list for display. The map owns the items
 * and the visible list only points at them, so a change to the map is followed by onItemsChanged
 * and applyFilters. Downloads and background installs work on copies and hand back a result, which
 * is used only if the lifetime guard shows that the model still exists. A download needs both an
 * account and a browser to be set first.
 */
#include "ExpansionManagerModel.h"
#include "data/ThreadShutdown.h"

#include "model/content/BrowserModel.h"
#include "model/content/ContentObject.h"
#include "model/content/ContentPackHandlers.h"
#include "model/online/ExpansionFilters.h"
#include "model/content/ExpansionInstaller.h"
#include "model/content/ExpansionMetadata.h"
#include "model/online/ExpansionStoreClient.h"
#include "online/UserAccount.h"
#include "platform/FilePermissions.h"
#include "platform/PathText.h"

namespace model
{
namespace
{
bool isMetadata (const juce::ValueTree& tree)
{
    return tree.isValid() && tree.hasType (ids::content::metadataType);
}

/** Removes a download's private working folder whatever becomes of the job. */
struct ScopedFolderRemoval
{
    ~ScopedFolderRemoval()
    {
        // An empty File means that no folder was made, so there is nothing to delete.
        if (folder != juce::File())
            folder.deleteRecursively();
    }
    juce::File folder;
};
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
    // An invalid tree passes and clears that side of the item. A valid tree of another type is
    // refused and leaves the item as it was.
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
    // Only a strictly newer store version counts: installed 3 and store 4 give true, while 4 and 4
    // or 5 and 4 give false. An item that lacks either tree has no update.
    updateAvailable = isMetadata (installedTree) && isMetadata (storeTree)
                      && getMetadataVersion (installedTree) < getMetadataVersion (storeTree);
}

void ExpansionManagerModel::ExpansionItem::setState (int newState)
{
    if (newState == state)
        return;

    // Written before the callback, so a listener that reads the item sees the new state. Setting
    // the same state again calls nobody.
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

    // setFilters takes a non-const reference and moves the filters out of it, so the list has to
    // be a named variable.
    Filters initial;
    initial.push_back (std::make_unique<Filter_Available>());
    setFilters (initial);
    applyFilters();
    createDownloadCacheFolder();
}

ExpansionManagerModel::~ExpansionManagerModel()
{
    stopListeningToInstalledRoot();
    // An install stuck in a read of its archive is left to end on its own when its queue goes:
    // it holds all it uses and reaches this model only through the lifetime guard.
}

juce::String ExpansionManagerModel::getDescription() const
{
    return "Manages listing, downloading, install, and uninstall of Quarn content packs. \n\nCHILDREN: NONE";
}

void ExpansionManagerModel::setUserAccount (online::UserAccount* account)
{
    if (account == userAccount)
        return;

    // Ends the callbacks of the previous account first, so that its later sign-ins and sign-outs
    // no longer change this model.
    accountSubscriptions.clear();
    userAccount = account;

    if (userAccount == nullptr)
        return;

    userAccount->loginState.addCallback (accountSubscriptions, [this] (juce::var& state) { onLoginStateChanged (state); }, &ownerToken);
    // downloadAndInstall adds its tasks under this group name, so the group is set up as soon as
    // there is an account.
    userAccount->getTaskManager().addTaskGroup (downloadTaskGroup, 1);
}

void ExpansionManagerModel::onLoginStateChanged (const juce::var& state)
{
    // A sign-in fetches the list only while the store view is open. Otherwise just the state value
    // changes, and store items already in the map stay there.
    const auto loggedIn = static_cast<int> (state) == online::UserAccount::signedIn;
    if (loggedIn && storeViewOpen)
    {
        refreshAvailableExpansions();
        return;
    }

    availableExpansionsState.setValue (loggedIn ? listMade : listUnavailable, &ownerToken);
}

void ExpansionManagerModel::setBrowserModel (BrowserModel* browser)
{
    if (browser == browserModel)
        return;

    browserModel = browser;
    browserSubscriptions.clear();

    // Nothing is listed here for a new browser: its packs are read once its content state arrives
    // as contentDatabaseLoaded. With no browser, the installed items are taken out at once.
    if (browserModel != nullptr)
    {
        browserModel->contentState.addCallback (browserSubscriptions,
                                                [this] (juce::var& state) { onBrowserContentStateChanged (state); },
                                                &ownerToken);
        return;
    }

    stopListeningToInstalledRoot();
    clearInstalledExpansions();
    onItemsChanged.call (&ownerToken);
    applyFilters();
}

void ExpansionManagerModel::onBrowserContentStateChanged (const juce::var& value)
{
    const auto state = varToEnum (value, BrowserModel::contentNotLoaded);
    // A range test, so it depends on the order of the enum: a state placed between these two
    // counts as busy. While busy, downloadAndInstall refuses to start.
    const auto busy = state >= BrowserModel::contentRebuildStarting && state <= BrowserModel::contentDatabaseSaving;
    installedListPopulating.setValue (busy ? listBeingMade : listMade, &ownerToken);

    if (state != BrowserModel::contentDatabaseLoaded)
    {
        // Several states other than loaded can follow one another. The first one finds a root,
        // drops it and tells the listeners; the next ones find none and stay quiet.
        const auto hadRoot = stopListeningToInstalledRoot();
        clearInstalledExpansions();
        if (hadRoot)
        {
            onItemsChanged.call (&ownerToken);
            applyFilters();
        }
        return;
    }

    stopListeningToInstalledRoot();
    installedRoot = browserModel->getContentTree().getChildWithName (ids::content::packsInstalledRootType);
    if (installedRoot.isValid())
    {
        // A ValueTree's listeners belong to that object and not to the node it shares, so the root
        // has to be kept in a member for the callbacks to go on.
        installedRoot.addListener (this);
        // The listener hears only of later changes, so packs that are already there are added by
        // hand.
        for (const auto& child : installedRoot)
            if (child.hasType (ids::content::expansionType))
                addInstalledExpansion (child);
    }

    onItemsChanged.call (&ownerToken);
    applyFilters();
}

bool ExpansionManagerModel::stopListeningToInstalledRoot()
{
    if (! installedRoot.isValid())
        return false;

    // Goes before the reset: assigning to a ValueTree that still has listeners moves them to the
    // new node and calls valueTreeRedirected.
    installedRoot.removeListener (this);
    installedRoot = {};
    return true;
}

void ExpansionManagerModel::disconnect()
{
    // Passing null makes the setters do the cleanup: the installed items go and the subscriptions
    // end. Items that the store offers stay in the map.
    setBrowserModel (nullptr);
    setUserAccount (nullptr);
}

//==============================================================================
ExpansionManagerModel::ExpansionItem* ExpansionManagerModel::getItem (const juce::String& id) const
{
    // Uses find because operator[] would insert an empty entry for an unknown id. The pointer
    // holds only until removeEmptyItems drops the item, so code that runs later keeps the id and
    // looks the item up again.
    const auto found = items.find (id);
    return found == items.end() ? nullptr : found->second.get();
}

void ExpansionManagerModel::dropTree (ExpansionItem& item, ExpansionItem::Type type)
{
    // Listeners are called while the item still has its tree, and also when it had none of this
    // type. The item itself stays in the map until removeEmptyItems runs, so callers can loop over
    // the map while they drop trees.
    ExpansionItemDeleting deleting { item, type };
    onItemDeleting.call (deleting, &ownerToken);
    item.setTree ({}, type);
}

void ExpansionManagerModel::setAvailableExpansions (const juce::Array<juce::ValueTree>& trees)
{
    // Replaces the whole store list. Items known only from the store are destroyed here and made
    // anew below, so a pointer to one does not survive a refresh.
    clearAvailableExpansions();

    for (const auto& tree : trees)
    {
        const auto id = tree[ids::content::id].toString();
        if (id.isEmpty())
            continue;

        // operator[] makes a null entry for a new id. An expansion that is also installed is
        // reused and ends up with both trees, which is what lets its versions be compared. If an
        // id comes twice, the later metadata replaces the earlier.
        auto& item = items[id];
        if (item == nullptr)
            item = std::make_unique<ExpansionItem>();

        item->setTree (tree, ExpansionItem::Store);
    }

    // setTree refuses a tree of the wrong type, which leaves a new item with no tree at all. Such
    // items go before anyone is told of the list.
    removeEmptyItems();
    onItemsChanged.call (&ownerToken);
    applyFilters();
    // Set last, so a listener waiting for listMade finds both the items and the visible list in
    // place.
    availableExpansionsState.setValue (listMade, &ownerToken);
}

void ExpansionManagerModel::clearAvailableExpansions()
{
    for (auto& [id, item] : items)
        dropTree (*item, ExpansionItem::Store);

    removeEmptyItems();
}

void ExpansionManagerModel::addInstalledExpansion (const juce::ValueTree& node)
{
    const auto metadata = node.getChildWithName (ids::content::metadataType);
    if (! metadata.isValid())
        return;

    // The first installed pack with an id is kept and a second one is ignored. Nobody is notified
    // here, so the caller can add many packs and then refresh the lists once.
    auto& item = items[metadata[ids::content::id].toString()];
    if (item == nullptr)
        item = std::make_unique<ExpansionItem>();
    else if (item->getTree (ExpansionItem::Installed).isValid())
        return;

    // A copy, because the update flag is worked out only in setTree: a later edit of the browser's
    // own tree would otherwise change the version and leave the flag behind.
    item->setTree (metadata.createCopy(), ExpansionItem::Installed);
}

void ExpansionManagerModel::removeInstalledExpansion (const juce::ValueTree& node)
{
    // Reads the id from the node itself, while addInstalledExpansion reads it from the metadata
    // child. The two must agree for the item to be found.
    const auto id = node[ids::content::id].toString();
    auto* item = id.isEmpty() ? nullptr : getItem (id);
    if (item == nullptr)
        return;

    dropTree (*item, ExpansionItem::Installed);
    // An item that the store also offers lives on with its store tree, and Filter_Available
    // accepts it again.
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
    // Runs second, because the line above still reads each item through its pointer.
    std::erase_if (items, [] (const auto& entry) { return ! entry.second->hasAnyTree(); });
}

void ExpansionManagerModel::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A ValueTree listener also hears of changes deeper in the tree, so only direct children of
    // the root are taken as packs. The code that finishes an install refreshes the visible list
    // afterwards.
    if (parent.hasType (ids::content::packsInstalledRootType))
        addInstalledExpansion (child);
}

void ExpansionManagerModel::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent.hasType (ids::content::packsInstalledRootType))
        removeInstalledExpansion (child);
}

//==============================================================================
void ExpansionManagerModel::applyFilters()
{
    // Rebuilt from nothing on each call, and the listeners are told even if the outcome is the
    // same. Without a sort function the items stay in the id order of the loop over the map.
    visibleItems.clear();

    for (const auto& [id, item] : items)
    {
        // Starts as true, so an empty set of filters shows everything. Each filter is asked even
        // after another has refused the item.
        auto acceptedByAll = true;
        for (const auto& filter : filters)
            acceptedByAll = filter->accepts (*item) && acceptedByAll;

        if (acceptedByAll)
            visibleItems.push_back (item.get());
    }

    if (sortFunction != nullptr)
        std::sort (visibleItems.begin(), visibleItems.end(),
                   [this] (const ExpansionItem* a, const ExpansionItem* b) { return compareItems (*a, *b); });

    onVisibleItemsChanged.call (&ownerToken);
}

bool ExpansionManagerModel::compareItems (const ExpansionItem& first, const ExpansionItem& second) const
{
    // An expansion with both trees is sorted by its installed metadata, so a newer name or version
    // in the store does not move it.
    const auto shownTree = [] (const ExpansionItem& item)
    {
        const auto installed = item.getTree (ExpansionItem::Installed);
        return installed.isValid() ? installed : item.getTree (ExpansionItem::Store);
    };

    const auto a = shownTree (first);
    const auto b = shownTree (second);
    // std::sort needs a strict order. Items without a tree go last, and two of them count as
    // equal, since this gives false whichever comes first. The sort function has to be strict as
    // well: false for equal trees.
    if (! a.isValid())
        return false;

    return ! b.isValid() || sortFunction (a, b);
}

void ExpansionManagerModel::setFilters (Filters& newFilters)
{
    // Replacing filters also drops the sort function, so a sort order is set after the filters and
    // not before. The visible list stays empty until applyFilters is called.
    if (hasFilters())
    {
        filters.clear();
        sortFunction = nullptr;
        visibleItems.clear();
    }

    // Null entries are left out here and in addFilter, because applyFilters and getFilterNames use
    // each filter without a check.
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
    // Passing false lets a caller add several filters and pay for one pass over the items at the
    // end.
    if (applyNow)
        applyFilters();
}

void ExpansionManagerModel::clearFilters (bool notify)
{
    if (! hasFilters())
        return;

    filters.clear();
    sortFunction = nullptr;
    // Leaves an empty list, not a full one: with no filters everything is accepted, but only when
    // applyFilters next runs.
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

ExpansionManagerModel::ListMode ExpansionManagerModel::getListMode() const
{
    // Only the first filter decides, so the order in which filters are added matters: Available
    // then Premium gives the store mode, while Premium then Available gives the installed mode.
    if (filters.empty())
        return ListMode::installed;
    if (dynamic_cast<const Filter_UpdateAvailable*> (filters.front().get()) != nullptr)
        return ListMode::updates;
    if (dynamic_cast<const Filter_Available*> (filters.front().get()) != nullptr)
        return ListMode::store;
    return ListMode::installed;
}

int ExpansionManagerModel::countMatchingItems (const Filters& filtersToTry) const
{
    // Works on filters that are not in use and leaves the visible list alone. A null entry in the
    // set accepts every item. With one item only in the store and two installed, a set holding
    // just Filter_Available counts 1.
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
    // Keeps the id and not a pointer, because a refresh of the store list can destroy the item
    // while its download goes on. Text for an id that is no longer listed is dropped.
    return [this, id, alive = lifetimeGuard.getWeakPtr()] (const juce::String& text)
    {
        if (alive.expired())
            return;

        if (auto* item = getItem (id))
            item->setProgressText (text);
    };
}

int ExpansionManagerModel::readListState (const juce::var& value)
{
    // Turns any stored value into a valid state. A number is cut to a whole one, so 1.9 reads as
    // 1. A string must be all digits once trimmed: " 1 " reads as 1, while "-1" and "1.5" fall
    // back to listUnavailable, as does a number out of range.
    int state = listUnavailable;
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        state = (int) value;
    else if (value.isString() && value.toString().trim().isNotEmpty() && value.toString().trim().containsOnly ("0123456789"))
        state = value.toString().trim().getIntValue();
    return (state >= listUnavailable && state <= listMade) ? state : listUnavailable;
}

int ExpansionManagerModel::getMetadataVersion (const juce::ValueTree& metadata)
{
    // The namespace is needed: without it the name would find this method, which would call itself
    // without end.
    return model::getMetadataVersion (metadata);
}

int ExpansionManagerModel::compareVersions (const juce::ValueTree& first, const juce::ValueTree& second)
{
    // Anything that is not metadata compares as equal.
    if (! isMetadata (first) || ! isMetadata (second))
        return 0;

    const auto a = getMetadataVersion (first);
    const auto b = getMetadataVersion (second);
    // The sign tells whether the second is newer: versions 3 and 5 give 1, 5 and 3 give -1. That
    // is the reverse of the usual compare, so sorting by it as it stands puts the newest first.
    return a < b ? 1 : (a > b ? -1 : 0);
}

//==============================================================================
void ExpansionManagerModel::refreshAvailableExpansions()
{
    if (userAccount == nullptr || static_cast<int> (userAccount->loginState.getValue()) != online::UserAccount::signedIn)
    {
        availableExpansionsState.setValue (listUnavailable, &ownerToken);
        return;
    }

    availableListRequested = true;
    availableExpansionsState.setValue (listBeingMade, &ownerToken);

    // Only the newest refresh may change the list: an earlier one that ends later is stale.
    const auto generation = ++availableListGeneration;
    // The job uses no member of the model, and its progress text is thrown away. Only the result
    // callback touches the model, after it has checked the guard.
    auto task = std::make_unique<AvailableListTask> (
        &ExpansionManagerModel::availableListJob, [] (const juce::String&) {},
        [this, alive = lifetimeGuard.getWeakPtr(), generation] (const AvailableListTask::Result& result)
        {
            if (! alive.expired())
                onAvailableExpansionsResult (result, generation);
        });
    userAccount->getTaskManager().addTask (std::move (task), {}, availableListTask);
}

ExpansionManagerModel::AvailableListTask::Result ExpansionManagerModel::availableListJob (
    const juce::String& accessToken, const network::ShouldCancelFunction& shouldCancel,
    const online::OnlineTaskManager::ProgressFunction& progress)
{
    juce::Array<juce::ValueTree> trees;
    const auto response = store::fetchAvailableExpansions (accessToken, shouldCancel, progress, trees);
    // Whatever the fetch had put into the list is left behind on a failure, so a partial list
    // never reaches the model.
    if (response.isFailure())
    {
        const auto status = online::taskResultFromHttpResponse (response);
        return { status.type, status.message, {} };
    }
    return { online::OnlineTaskManager::TaskBase::Success, {}, trees };
}

void ExpansionManagerModel::onAvailableExpansionsResult (const AvailableListTask::Result& result, int generation)
{
    // With two refreshes under way the counter is 2 higher than before the first. The first result
    // carries the lower number and is dropped, even if it succeeded, and the second one sets the
    // list and its state.
    if (generation != availableListGeneration)
        return;

    using Type = online::OnlineTaskManager::TaskBase;
    switch (result.state)
    {
        case Type::Success:
            setAvailableExpansions (result.payload);
            break;
        // A cancelled refresh keeps the items of the last list and only ends the busy state.
        case Type::Cancelled: availableExpansionsState.setValue (listMade, &ownerToken); break;
        case Type::AuthenticationError: availableExpansionsState.setValue (listUnavailable, &ownerToken); break;
        case Type::NetworkError:
        case Type::OtherError:
        default:
            onNotification.call (Error, "Error retrieving available expansions: " + result.message, &ownerToken);
            // Drops the store's items, which may be out of date, but keeps the installed ones. The
            // call also sets listMade, so the busy state ends after an error too.
            setAvailableExpansions ({});
            break;
    }
}

//==============================================================================
juce::Result ExpansionManagerModel::createDownloadCacheFolder()
{
    const auto folder = store::getDownloadCacheFolder();
    if (folder.isDirectory())
        return juce::Result::ok();

    if (const auto created = folder.createDirectory(); created.failed())
        return juce::Result::fail ("Could not create " + folder.getFullPathName() + ": " + created.getErrorMessage());
    return juce::Result::ok();
}

juce::File ExpansionManagerModel::getInstalledPacksFolder (bool createIfMissing) const
{
    // Each step that fails gives an empty File, so callers need one comparison to know that there
    // is no folder to work with.
    if (browserModel == nullptr || ! browserModel->getContentTree().isValid())
        return {};

    const auto root = browserModel->getContentTree().getChildWithName (ids::content::packsInstalledRootType);
    if (! root.isValid())
        return {};

    const auto location = browserModel->getContentTypes().getDiskPath (root);
    if (location.getKind() != ResourcePath::filePath || ! location.isValid())
        return {};

    const auto folder = platform::PathText::toAbsoluteFile (location.getField (0));
    if (! folder.has_value())
        return {};

    // Only a download asks for the folder to be made. With false, the path returned may not exist
    // yet, which prepareLocalInstall checks for itself.
    if (createIfMissing && ! folder->isDirectory() && folder->createDirectory().failed())
        return {};
    return *folder;
}

void ExpansionManagerModel::downloadAndInstall (ExpansionItem& item)
{
    const auto storeTree = item.getTree (ExpansionItem::Store);
    if (! isMetadata (storeTree))
        return;

    const auto id = storeTree[ids::content::id].toString();
    const auto name = storeTree[ids::content::name].toString();
    // A second request for a pending download would only be cancelled: the first one goes on.
    if (id.isEmpty() || isDownloadPending (id) || userAccount == nullptr || browserModel == nullptr
        || static_cast<int> (installedListPopulating.getValue()) == listBeingMade)
        return;

    // Comes before the item's state changes, so a folder that cannot be made leaves the item as it
    // was.
    const auto packsFolder = getInstalledPacksFolder (true);
    if (packsFolder == juce::File())
        return;

    auto key = storeTree.getChildWithName (ids::content::contentData)[ids::content::key].toString();
    if (key.isEmpty())
        return;
    // "packs/a.bin" becomes "data/packs/a.bin", and a key that already has the prefix is left
    // alone.
    if (! key.startsWith ("data/"))
        key = "data/" + key;

    // Set only after the last check that can refuse the request. A return after this point would
    // leave the item shown as installing with no task behind it.
    item.setState (ExpansionItem::Installing);

    // The job gets its own copy of the metadata, because ValueTree data is shared between its
    // holders and is not made for use from several threads at once.
    const DownloadJob job { id, key, storeTree.createCopy(), packsFolder };
    auto task = std::make_unique<DownloadTask> (
        [job] (const juce::String& token, const network::ShouldCancelFunction& cancel, const online::OnlineTaskManager::ProgressFunction& progress)
        { return downloadAndInstallJob (job, token, cancel, progress); },
        makeProgressFunction (id),
        [this, alive = lifetimeGuard.getWeakPtr(), id, name] (const DownloadTask::Result& result)
        {
            if (! alive.expired())
                onDownloadAndInstallResult (result, id, name);
        });

    std::unique_ptr<online::OnlineTaskManager::TaskHandle> handle;
    userAccount->getTaskManager().addTask (std::move (task), downloadTaskGroup, handle);
    // Held under the id until onDownloadAndInstallResult erases it.
    if (handle != nullptr)
        installTasks.emplace (id, std::move (handle));
}

ExpansionManagerModel::DownloadTask::Result ExpansionManagerModel::downloadAndInstallJob (
    const DownloadJob& job, const juce::String& accessToken, const network::ShouldCancelFunction& shouldCancel,
    const online::OnlineTaskManager::ProgressFunction& progress)
{
    using Type = online::OnlineTaskManager::TaskBase;
    // Declared before everything that uses the folder, so it is deleted last, on each way out of
    // the job. A cancel can show up in the response or as cancelledInstallMessage from the
    // install; both end as Cancelled, which the result handler passes over in silence.
    const ScopedFolderRemoval work { platform::createPrivateTemporaryFolder ("quarn-download") };
    if (work.folder == juce::File())
        return { Type::OtherError, "Could not create a private folder for the download.", {} };

    juce::String installerPath;
    const auto response = store::downloadExpansionInstaller (job.id, job.contentDataKey, work.folder, accessToken, shouldCancel,
                                                             progress, installerPath, store::hasInstallerHash (job.metadata),
                                                             store::getDeclaredInstallerBytes (job.metadata));
    if (response.isFailure())
    {
        const auto status = online::taskResultFromHttpResponse (response);
        return { status.type, status.message, {} };
    }

    const juce::File installer (installerPath);
    // The check comes before the archive is used for anything else, so a file that does not match
    // its metadata never reaches the installed packs.
    if (const auto error = store::verifyInstaller (installer, job.metadata); error.isNotEmpty())
        return { Type::OtherError, error, {} };

    progress ("Installing...");

    juce::File target;
    // Worked out from the installer file, so it has to wait until the download is there.
    if (auto error = getExpansionInstallDestination (job.installedPacksFolder, installer, target); error.isNotEmpty())
        return { Type::OtherError, error, {} };
    // The metadata goes in with the staged expansion: a failed write leaves the installed one whole.
    if (auto error = installExpansionFromInstaller (target, installer, job.metadata, shouldCancel); error.isNotEmpty())
        return { error == cancelledInstallMessage ? Type::Cancelled : Type::OtherError, error, {} };

    progress ("Done");
    // The job does not add the expansion to the browser. It passes the folder on as the payload,
    // and onDownloadAndInstallResult does that.
    return { Type::Success, {}, target };
}

void ExpansionManagerModel::onDownloadAndInstallResult (const DownloadTask::Result& result, const juce::String& id,
                                                        const juce::String& name)
{
    // Comes first, so that no outcome, a cancel included, leaves a handle behind.
    installTasks.erase (id);

    using Type = online::OnlineTaskManager::TaskBase;
    if (result.state == Type::Cancelled)
        return;

    if (result.state != Type::Success)
    {
        onNotification.call (Error, "Error downloading expansion '" + name + "' :" + result.message, &ownerToken);
        if (auto* item = getItem (id))
        {
            // Set before the state, so a listener for Failed can already read the message.
            item->errorMessage = result.message;
            item->setState (ExpansionItem::Failed);
        }
        return;
    }

    if (browserModel == nullptr || addInstalledExpansionToBrowser (result.payload, *browserModel).isNotEmpty())
        return;

    // Looked up only now, since adding to the browser can change the tree this model listens to,
    // and with it the items.
    if (auto* item = getItem (id))
        item->setState (ExpansionItem::Finished);
    onItemsChanged.call (&ownerToken);
    applyFilters();
}

juce::String ExpansionManagerModel::prepareLocalInstall (const juce::File& package, juce::File& target) const
{
    if (browserModel == nullptr)
        return "Internal Error: No Content Browser (1)";
    if (! browserModel->getContentTree().isValid())
        return "Internal Error: No Content Browser (2)";
    if (! browserModel->getContentTree().getChildWithName (ids::content::packsInstalledRootType).isValid())
        return "Internal Error: No Content Browser install location (1)";

    // Passes false, so unlike a download, a local install reports a missing folder and does not
    // create it.
    const auto packsFolder = getInstalledPacksFolder (false);
    if (packsFolder == juce::File())
        return "Internal Error: No Content Browser install location (2)";
    if (! packsFolder.isDirectory())
        return "Internal Error: Expansion Installation Folder does not exist";

    return getExpansionInstallDestination (packsFolder, package, target);
}

juce::String ExpansionManagerModel::finishLocalInstall (const juce::File& target)
{
    // Checked again although prepareLocalInstall did so, because the browser can be taken away
    // while a background install runs.
    if (browserModel == nullptr)
        return "Internal Error: No Content Browser (1)";

    // Replaces the entry of the same id or folder, so an expansion is never listed twice; a
    // package the browser does not take as an expansion has not installed one.
    if (auto error = addInstalledExpansionToBrowser (target, *browserModel); error.isNotEmpty())
        return "The package is not a valid Expansion: " + error;

    // As after a download: the store's tabs count and list the new expansion at once.
    onItemsChanged.call (&ownerToken);
    applyFilters();
    return {};
}

juce::String ExpansionManagerModel::installFromFile (const juce::File& package)
{
    // Does all three steps on the calling thread and returns an empty string on success. The
    // background variant moves only the middle step, the slow one, to another thread.
    juce::File target;
    if (auto error = prepareLocalInstall (package, target); error.isNotEmpty())
        return error;
    if (auto error = installExpansionFromInstaller (target, package); error.isNotEmpty())
        return error;
    return finishLocalInstall (target);
}

void ExpansionManagerModel::installFromFileInBackground (const juce::File& package, InstallProgress onProgress, LocalInstallDone onDone)
{
    juce::File target;
    // An early failure calls onDone before this method returns, so the caller has to be ready for
    // that.
    if (auto error = prepareLocalInstall (package, target); error.isNotEmpty())
    {
        if (onDone != nullptr)
            onDone (error);
        return;
    }

    auto alive = lifetimeGuard.getWeakPtr();
    // The count is read here, when the install is queued. If it is 4 and cancelLocalInstalls makes
    // it 5, this install sees a difference and stops, while one queued afterwards starts from 5
    // and runs.
    localInstalls.addTask ("Install " + package.getFileName(), [this, alive, package, target, onProgress, onDone, generations = localInstallsCancelled,
                                                                 generation = localInstallsCancelled->load()] (const std::atomic<bool>& cancelled)
    {
        const auto shouldCancel = [&cancelled, generations, generation]
        { return cancelled.load() || generations->load() != generation || juce::Thread::currentThreadShouldExit(); };
        // Called on the worker thread, so each report is posted to the message thread, where the
        // guard is checked before the caller's function runs.
        const auto progress = [alive, onProgress] (double done)
        {
            if (onProgress != nullptr)
                juce::MessageManager::callAsync ([alive, onProgress, done] { if (! alive.expired()) onProgress (done); });
        };

        // Asked once before the start, so an install cancelled while it waited in the queue
        // unpacks nothing.
        auto error = shouldCancel() ? juce::String (cancelledInstallMessage)
                                    : installExpansionFromInstaller (target, package, {}, shouldCancel, progress);

        // The model and the browser are touched only on the message thread, after the guard check.
        // If the model has gone, onDone is not called.
        juce::MessageManager::callAsync ([this, alive, target, error, onDone]
        {
            if (alive.expired())
                return;
            const auto outcome = error.isNotEmpty() ? error : finishLocalInstall (target);
            if (onDone != nullptr)
                onDone (outcome);
        });
    });
}

void ExpansionManagerModel::cancelLocalInstalls()
{
    // A counter needs no reset, as a flag would, so installs queued straight after a cancel are
    // not caught by it.
    ++*localInstallsCancelled;
}

void ExpansionManagerModel::uninstall (ExpansionItem& item)
{
    const auto installed = item.getTree (ExpansionItem::Installed);
    if (browserModel == nullptr || ! installed.isValid())
        return;

    // Copied now, because once the browser drops the node, valueTreeChildRemoved can destroy the
    // item, and the name is still needed for the message.
    const auto id = installed[ids::content::id].toString();
    const auto name = installed[ids::content::name].toString();
    const auto root = browserModel->getContentTree().getChildWithName (ids::content::packsInstalledRootType);
    if (id.isEmpty() || ! root.isValid())
        return;

    // The item holds only a copy of the metadata, so the browser's own node has to be found by its
    // id before it can be deleted.
    const auto node = root.getChildWithProperty (ids::content::id, id);
    if (! node.isValid())
        return;

    // Only a folder directly inside the installed-packs folder is ever deleted as an expansion.
    const auto packsFolder = getInstalledPacksFolder (false);
    const auto location = browserModel->getContentTypes().getDiskPath (node);
    const auto folder = location.getKind() == ResourcePath::filePath ? platform::PathText::toAbsoluteFile (location.getField (0))
                                                                     : std::nullopt;
    // With "/packs" as the packs folder, "/packs/drums" passes, while "/packs" itself and
    // "/packs/a/b" are refused because their parent is another folder.
    if (packsFolder == juce::File() || ! folder.has_value() || folder->getParentDirectory() != packsFolder
        || ! isSinglePathComponent (folder->getFileName()))
        return;

    // A failed deletion ends here with no message, and the lists are not refreshed.
    if (browserModel->deleteContent (node).failed())
        return;

    onNotification.call (Success, name.isNotEmpty() ? "Uninstalled '" + name + "'" : juce::String ("Uninstalled Expansion"), &ownerToken);
    onItemsChanged.call (&ownerToken);
    applyFilters();
}
} // namespace model
