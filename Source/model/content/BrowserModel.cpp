#include "BrowserModel.h"

#include "data/BackgroundJob.h"
#include "data/CompactTree.h"
#include "data/TreeRelease.h"
#include "model/content/BrowserModelDetail.h"
#include "model/content/BrowserSettings.h"
#include "model/content/ContentDatabase.h"
#include "model/content/ContentFolderHandlers.h"
#include "platform/FolderWatch.h"
#include "platform/PathText.h"

namespace model
{
using namespace browser_model_detail;

namespace
{
constexpr size_t listingNodesPerStep = 1024;
constexpr size_t listingChannelsPerStep = 8192;

/** A trash move may take the folder that held the removed item along (a first-generation kit's
    folder, emptied of its files): what went is the outermost folder that is gone with it. */
juce::File outermostGoneFolderOf (const juce::File& removed)
{
    auto gone = removed;
    for (auto parent = gone.getParentDirectory(); parent != gone && ! parent.exists(); parent = gone.getParentDirectory())
        gone = parent;
    return gone;
}

/** A property that names where a node lies on disk: its change moved the node's file. */
bool namesLocation (const juce::Identifier& property)
{
    return property == ids::content::name || property == ids::content::sourceFile || property == ids::content::resourcePath;
}
} // namespace

namespace browser_model_detail
{
bool hasRelativeSegments (const juce::File& file)
{
    for (const auto& segment : platform::PathText::split (file.getFullPathName()))
        if (segment == "." || segment == "..")
            return true;

    return false;
}
} // namespace browser_model_detail

BrowserModel::BrowserModel()
    : DataGroup (typeName, firstSchemaVersion),
      contentState ("content_state", 0, data::notUndoable),
      fileScanProgress ("file_scan_progress", 0.0, data::notUndoable),
      additionalFolderReads ("additional_folder_reads", 0, data::notUndoable),
      showShareContentView ("show_share_content_view", false, data::notUndoable),
      showCreateShareContentView ("show_create_share_content_view", false, data::notUndoable),
      showJoinShareContentView ("show_join_share_content_view", false, data::notUndoable),
      showShareKey ("show_share_key", juce::String(), data::notUndoable),
      showPackCreateScreen ("show_pack_create_screen", false, data::notUndoable),
      databaseBuilder (sharedContentTypes),
      mountDetector (databaseBuilder)
{
    contentTypes.registerStandardTypes();

    addDataValue (&contentState, true);
    for (auto* value : { &fileScanProgress, &additionalFolderReads, &showShareContentView, &showCreateShareContentView,
                         &showJoinShareContentView, &showShareKey })
        addDataValue (value, false);

    const auto weak = lifetimeGuard.getWeakPtr();
    databaseBuilder.setProgressCallback ([this, weak] (double share)
                                         {
                                             if (weak.lock() != nullptr)
                                                 fileScanProgress.setValue (share, nullptr);
                                         });
    listingTimer.tick = [this] { continueListings(); };
    channelWalkTimer.tick = [this] { continueChannelWalk(); };
    mountDetector.setFolderFiller ([this, weak] (juce::ValueTree& node, juce::ValueTree& delivered, ContentListing& listing)
                                   {
                                       if (weak.lock() != nullptr)
                                           fillListedContent (node, delivered, listing);
                                   });

    watchChildrenOfType<BrowserSettings> (
        groupHandles, [this] (BrowserSettings* settings) { settingsAttached (settings); },
        [this] (BrowserSettings* settings) { settingsDetached (settings); }, &ownerTag);
}

BrowserModel::~BrowserModel()
{
    stopTimer();
    listingTimer.stopTimer();
    channelWalkTimer.stopTimer();
    channelWalk.stop();
    pendingListings.clear();
    stopFolderWatchBesideTheMessageThread();
    contentNameChanged.clear();
    contentTree.removeListener (this);
    // The lists' references to 200,000 items are let go of in slices: at once they held the
    // message thread for tens of milliseconds.
    std::vector<std::vector<juce::ValueTree>> letGo;
    contentIndex.clear (letGo);

    // The builder stops first, so that a rebuild still running can neither write the
    // database after the save below nor leave its emptied tree to be saved.
    mountDetector.clearWatchList();
    databaseBuilder.stop();
    saveDatabaseAtShutdown();
    letGo.push_back (std::exchange (pickableChannels.sequences, {}));
    // The channels by category hold no node: they are freed beside the message thread, unless
    // its job threads have already gone with the framework.
    if (auto* jobs = data::JobThreads::getInstanceWithoutCreating())
        jobs->run ("Free the channel lists", [lists = std::move (pickableChannels.byCategory)]() mutable { lists.clear(); });
    pickableChannels.clear();
    staleSequences.clear();
    for (auto& nodes : letGo)
        data::TreeRelease::getInstance()->releaseReferences (std::move (nodes));
    data::TreeRelease::getInstance()->release (std::exchange (contentTree, {}));

    settingsHandles.clear();
    groupHandles.clear();
}

juce::String BrowserModel::getDescription() const
{
    return "The Tessarin Content Browser. This is a tree collection of all the Quarn content data the user has on "
           "their machine. \n\nCHILDREN: BrowserSettings";
}

void BrowserModel::setState (int state)
{
    contentState.setValue (state, &ownerTag);
}

int BrowserModel::getState() const
{
    return varToEnum (contentState.getValue(), 0);
}

void BrowserModel::settingsAttached (BrowserSettings* settings)
{
    browserSettings = settings;
    settingsHandles.clear();
    settings->mainContentFolder.addCallback (settingsHandles, [this] (juce::var& value) { contentFolderChanged (value); },
                                             &ownerTag);
    contentFolderChanged (settings->mainContentFolder.getValue());
}

void BrowserModel::settingsDetached (BrowserSettings* settings)
{
    if (settings != browserSettings)
        return;

    settingsHandles.clear();
    browserSettings = nullptr;
}

void BrowserModel::contentFolderChanged (const juce::var& value)
{
    const auto folder = platform::PathText::toAbsoluteFile (value.toString());
    contentFolder = folder.has_value() && ! hasRelativeSegments (*folder) ? folder->getFullPathName() : juce::String();

    if (contentFolder.isNotEmpty() && juce::File (contentFolder).isDirectory())
        createContentFolders (juce::File (contentFolder));

    contentReady = false;
}

juce::File BrowserModel::getContentDatabaseFile() const
{
    if (contentFolder.isEmpty())
        return {};

    const auto file = juce::File (contentFolder).getChildFile (getContentDatabaseName());
    return file.existsAsFile() ? file : juce::File();
}

void BrowserModel::loadContentDatabase()
{
    contentReady = false;
    mountDetector.clearWatchList();

    if (contentFolder.isEmpty() || ! juce::File (contentFolder).isDirectory())
        return;

    if (const auto database = getContentDatabaseFile(); database != juce::File())
    {
        setState (contentDatabaseReading);
        const auto weak = lifetimeGuard.getWeakPtr();
        databaseBuilder.queueLoadDatabase (
            database.getFullPathName(),
            [this, weak] (juce::ValueTree& tree, ContentListing& listing)
            {
                if (weak.lock() != nullptr)
                    adoptLoadedTree (tree, listing);
            },
            [this, weak] (juce::Result&, bool needsRescan)
            {
                if (weak.lock() != nullptr)
                    loadFailed (needsRescan);
            },
            [this, weak] (ContentFolderSnapshot& read)
            {
                if (weak.lock() != nullptr)
                    adoptSnapshot (read);
            });
        return;
    }

    setState (contentNotLoaded);
    rebuildContentDatabase();
    contentChanged = true;
}

void BrowserModel::rebuildContentDatabase()
{
    const auto state = getState();
    if (state != contentDatabaseLoaded && state != contentNotLoaded)
        return;

    setState (contentRebuildStarting);
    setState (contentRebuilding);

    mountDetector.clearWatchList();
    // Followers keep what they made of the old nodes until the new tree arrives or the build fails.
    replacingContent = true;
    letGoOfListedNodes();
    releaseChildrenOfContentTree();

    const auto weak = lifetimeGuard.getWeakPtr();
    databaseBuilder.queueBuildFullDatabase (
        contentFolder, additionalContentFolders,
        [this, weak] (juce::ValueTree& tree, ContentListing& listing)
        {
            if (weak.lock() != nullptr)
            {
                adoptTree (tree, listing);
                setState (contentDatabaseLoaded);
            }
        },
        [this, weak] (juce::Result&)
        {
            if (weak.lock() != nullptr)
            {
                replacingContent = false;
                setState (contentNotLoaded);
            }
        },
        [this, weak] (ContentFolderSnapshot& read)
        {
            if (weak.lock() != nullptr)
                adoptSnapshot (read);
        });
}

void BrowserModel::releaseChildrenOfContentTree()
{
    if (! contentTree.isValid())
        return;

    // The model moves to an empty root and the old tree is freed a slice at a time: taking the
    // children off tells every node below them, and with freeing them, a tree of 200,000 items
    // held the message thread for seconds. The views let go of the old nodes as the state
    // said the rebuild starts.
    juce::ValueTree empty (contentTree.getType());
    empty.copyPropertiesFrom (contentTree, nullptr);
    auto old = contentTree;
    contentTree = empty;
    clipboard = {};
    // What still refers to the old nodes lets go first: a node held elsewhere is not freed in slices.
    letGoOfListedNodes();
    dropPendingListings();
    data::TreeRelease::getInstance()->release (std::move (old));
}

void BrowserModel::letGoOfListedNodes()
{
    // The lists refer to every item of the tree, each somewhere else in memory: letting go of
    // 200,000 of them at once held the message thread for 40 ms as a rebuild started.
    std::vector<std::vector<juce::ValueTree>> letGo;
    contentIndex.clear (letGo);
    letGo.push_back (std::exchange (pickableChannels.sequences, {}));
    letGo.push_back (std::exchange (staleSequences, {}));
    pickableChannels.clear();
    for (auto& nodes : letGo)
        data::TreeRelease::getInstance()->releaseReferences (std::move (nodes));
}

void BrowserModel::adoptTree (juce::ValueTree& delivered, ContentListing& listing)
{
    data::assertMessageThread();
    replacingContent = true;
    letGoOfListedNodes();
    dropPendingListings();
    if (contentTree.isValid() && contentTree != delivered)
        data::TreeRelease::getInstance()->release (contentTree);

    contentTree = delivered;
    contentTree.addListener (this);
    contentReady = true;
    contentChanged = false;

    // The listing was made where the tree was: here the lists are only taken over.
    contentIndex.adopt (listing);
    pickableChannels = std::move (listing.pickableChannels);
    pickableChannelsStale = false;
    channelWalk.stop();
    lastChannelPick = -1;
    replacingContent = false;
}

void BrowserModel::adoptLoadedTree (juce::ValueTree& delivered, ContentListing& listing)
{
    adoptTree (delivered, listing);

    for (const auto& path : additionalContentFolders)
    {
        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
        {
            addAdditionalContentFolder (path);
            continue;
        }

        auto node = ContentObject_AdditionalContentRoot (contentTypes).createNodeFromFile (juce::File (path));
        if (node.isValid())
        {
            contentTree.appendChild (node, nullptr);
            mountDetector.watchFolderNode (path, node);
        }
    }

    setState (contentDatabaseLoaded);
}

void BrowserModel::loadFailed (bool needsRescan)
{
    setState (contentNotLoaded);
    if (needsRescan)
        rebuildContentDatabase();
}

void BrowserModel::addAdditionalContentFolder (const juce::String& folderPath)
{
    data::assertMessageThread();
    const auto weak = lifetimeGuard.getWeakPtr();
    auto attach = [this, weak, folderPath] (juce::ValueTree& node, ContentListing& listing)
    {
        if (weak.lock() == nullptr)
            return;

        if (! contentTree.isValid())
            return additionalFolderReadEnded();

        attachListedContent (node, listing, [this] (bool) { additionalFolderReadEnded(); });

        // Linux gives no drive types: every additional folder is watched, as its volume may go.
        if (folderPath.isNotEmpty())
            mountDetector.watchFolderNode (folderPath, node);
    };
    const auto failed = [this, weak]
    {
        if (weak.lock() != nullptr)
            additionalFolderReadEnded();
    };

    additionalFolderReads.setValue (static_cast<int> (additionalFolderReads.getValue()) + 1, &ownerTag);
    const auto database = juce::File (folderPath).getChildFile (getPortableContentDatabaseName());
    if (juce::File::isAbsolutePath (folderPath) && database.existsAsFile())
        databaseBuilder.queueLoadDatabase (database.getFullPathName(), attach, [failed] (juce::Result&, bool) { failed(); });
    else
        databaseBuilder.queueScanFolder (folderPath, attach, [failed] (juce::Result&) { failed(); });
}

void BrowserModel::additionalFolderReadEnded()
{
    additionalFolderReads.setValue (std::max (0, static_cast<int> (additionalFolderReads.getValue()) - 1), &ownerTag);
}

void BrowserModel::attachListedContent (juce::ValueTree& delivered, ContentListing& listing, std::function<void (bool)> whenListed)
{
    {
        const juce::ScopedValueSetter<bool> listed (attachingListedContent, true);
        contentTree.appendChild (delivered, nullptr);
    }
    queueListing (delivered, listing, std::move (whenListed));
}

void BrowserModel::fillListedContent (juce::ValueTree& node, juce::ValueTree& delivered, ContentListing& listing)
{
    // A node taken out of the tree, or whose volume went again, while it was read stays as it is.
    if (! node.isAChildOf (contentTree) || ! static_cast<bool> (node[ids::content::exists]))
        return;

    {
        const juce::ScopedValueSetter<bool> listed (attachingListedContent, true);
        moveContentInto (node, delivered);
    }
    queueListing (node, listing, {});
}

void BrowserModel::queueListing (const juce::ValueTree& root, ContentListing& listing, std::function<void (bool)> whenListed)
{
    pendingListings.push_back ({ root, std::move (listing), -1, std::move (whenListed) });
    if (! listingTimer.isTimerRunning())
        listingTimer.startTimer (listingSliceIntervalMs);
}

void BrowserModel::dropPendingListings()
{
    listingTimer.stopTimer();
    for (auto pending = std::exchange (pendingListings, {}); auto& dropped : pending)
        if (dropped.whenListed != nullptr)
            dropped.whenListed (false);
}

void BrowserModel::continueListings()
{
    // Taking 200,000 items into the lists at once held the message thread for tens of
    // milliseconds; slices of a few thousand take well under one each.
    const auto end = juce::Time::getMillisecondCounterHiRes() + listingSliceMs;
    while (! pendingListings.empty() && juce::Time::getMillisecondCounterHiRes() < end)
    {
        auto& pending = pendingListings.front();
        const auto stillThere = pending.root.isAChildOf (contentTree);
        if (stillThere && ! contentIndex.addListing (pending.listing, listingNodesPerStep, contentTree))
            continue;

        // Channels gone stale are collected again, with the folder's, at the next pick.
        if (stillThere && ! pickableChannelsStale
            && ! pickableChannels.takeSome (pending.listing.pickableChannels, pending.sequenceOffset, listingChannelsPerStep))
            continue;

        auto whenListed = std::move (pending.whenListed);
        pendingListings.pop_front();
        if (whenListed != nullptr)
            whenListed (stillThere);
    }

    if (pendingListings.empty())
        listingTimer.stopTimer();
}

void BrowserModel::saveDatabaseAtShutdown()
{
    // Only the destructor calls this: what the folder looked like moves to the save, uncopied.
    // Only a complete tree is saved: never the emptied root of a rebuild, never no tree.
    if (! contentChanged || ! contentReady || ! contentTree.isValid() || getState() != contentDatabaseLoaded
        || contentFolder.isEmpty() || ! juce::File (contentFolder).isDirectory())
        return;

    contentChanged = false;

    // Writing a tree of 200,000 items takes seconds: it is written on the application's job
    // threads, which the framework's shutdown waits for, as it stands (a copy leaving out what is
    // never saved cost as much as the write). The model is gone by then and nobody else changes
    // the tree; it goes back to the message thread to be freed. The folder as shown is only handed
    // over: its fingerprint, when our changes made it stale, walks every entry of the folder.
    data::JobThreads::getInstance()->run ("Save content database",
                                          [tree = contentTree, folder = juce::File (contentFolder), shown = std::move (shownFolder),
                                           shownPrint = shownFingerprint, printStale = shownFingerprintStale]() mutable
    {
        if (printStale)
            shownPrint = shown.getFingerprint();
        // The tree holds this session's own changes to the folder: they are no reason to scan again.
        // Changes by others since the last check are not in it: the folder as the tree shows it is
        // kept, so that the next start finds them.
        const auto now = takeContentFolderSnapshot (folder);
        const auto maps = folder.getChildFile (getMapsFolderName()).getFullPathName().toStdString();
        tree.setProperty (getContentFingerprintKey(),
                          folderChangesExplained (shown, now, maps) ? now.getFingerprint() : shownPrint, nullptr);
        writeContentDatabase (folder.getChildFile (getContentDatabaseName()), tree,
                              [] (const juce::ValueTree& parent, const juce::ValueTree& child)
                              {
                                  return ! (parent.hasType (ids::content::rootType)
                                            && child.hasType (ids::content::additionalFolderType))
                                         && ! parent.hasType (ids::content::packsInstalledRootType);
                              });
        // Moved, so that no reference is left on this thread to free the tree here.
        juce::MessageManager::callAsync ([tree = std::move (tree)]() mutable { data::TreeRelease::getInstance()->release (std::move (tree)); });
    });
}

void BrowserModel::addContentTypeListener (data::CallbackHandles& handles, const juce::String& type,
                                           ContentIndex::NodeCallback onAdded, ContentIndex::NodeCallback onRemoved)
{
    contentIndex.addTypeListener (handles, type, std::move (onAdded), std::move (onRemoved));
}

void BrowserModel::readDeferredContent (juce::ValueTree& node)
{
    if (! data::compact_tree::hasDeferredChildren (node))
        return;

    // The children were in the tree all along, only not made: the content is as it was, and the
    // places of the channels picked from it stay the same.
    const juce::ScopedValueSetter<bool> reading (readingDeferredContent, true);
    data::compact_tree::readDeferredChildren (node);
}

//==============================================================================
void BrowserModel::contentTreeChanged()
{
    if (readingDeferredContent)
        return;

    contentChanged = true;
}

void BrowserModel::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    contentTreeChanged();
    if (! readingDeferredContent && node != contentTree)
    {
        if (const auto file = holderFileOf (node))
        {
            // A rename moves the file within its folder; any other change of a file's item rewrote it.
            if (namesLocation (property))
            {
                noteWrittenAt (*file);
                noteGoneFrom (file->getParentDirectory());
            }
            else if (! file->isDirectory())
            {
                noteWrittenAt (*file);
            }
        }
    }

    // Only a channel's steps and category decide whether and for what it is picked.
    if (node.hasType (ids::content::sequenceChannelType)
        && (property == ids::content::preview || property == ids::content::category))
        markChannelsChangedIn (node.getParent());
}

void BrowserModel::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    contentTreeChanged();
    if (pickableChannelsStale)
        listChannelsAgain();
    // The roots (an additional folder's node) are places, not edits.
    if (! readingDeferredContent && parent != contentTree)
        if (const auto file = holderFileOf (child))
            noteWrittenAt (*file);
    if (attachingListedContent)
        return;
    contentIndex.addTree (child);

    // Made from deferred children, channels keep the places they were listed at.
    if (readingDeferredContent || pickableChannelsStale)
        return;

    // A channel put among others moves their places; anything else brings its own channels.
    if (child.hasType (ids::content::sequenceChannelType))
        markChannelsChangedIn (parent);
    else
        collectPickableChannels (child, pickableChannels);
}

void BrowserModel::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    contentTreeChanged();
    if (pickableChannelsStale)
        listChannelsAgain();
    if (! readingDeferredContent && parent != contentTree)
    {
        if (const auto file = removedFileOf (parent, child))
            noteWrittenAt (outermostGoneFolderOf (*file));
        else if (const auto holder = holderFileOf (parent); holder.has_value() && ! holder->isDirectory())
            noteWrittenAt (*holder);
        else if (holder.has_value())
            noteGoneFrom (*holder);
    }
    if (clipboard == child)
        clipboard = {};

    contentIndex.removeTree (child);

    // A removed sequence's channels go when a pick meets them; a removed channel moves the
    // places of those after it.
    if (child.hasType (ids::content::sequenceChannelType))
        markChannelsChangedIn (parent);
}

void BrowserModel::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    contentTreeChanged();
    if (pickableChannelsStale || parent.hasType (ids::content::sequenceType))
        markChannelsChangedIn (parent);
}

void BrowserModel::valueTreeParentChanged (juce::ValueTree&)
{
    contentTreeChanged();
}

void BrowserModel::valueTreeRedirected (juce::ValueTree&)
{
    // A replaced tree holds other nodes; whether it counts as an edit is for its adopter to say.
    listChannelsAgain();
}
} // namespace model
