#include "BrowserModel.h"

#include "data/BackgroundJob.h"
#include "data/CompactTree.h"
#include "data/FileNames.h"
#include "data/TreeRelease.h"
#include "model/content/BrowserSettings.h"
#include "model/content/ContentDatabase.h"
#include "model/content/ContentFolderHandlers.h"
#include "platform/Launcher.h"
#include "platform/PathText.h"
#include "platform/WholeFileWriter.h"
#include "data/RegularFile.h"

#include <limits>

namespace model
{
namespace
{
constexpr double listingSliceMs = 5.0;
constexpr int listingSliceIntervalMs = 10;
constexpr size_t listingNodesPerStep = 1024;
constexpr size_t listingChannelsPerStep = 8192;
} // namespace

namespace
{
const juce::Identifier categoryKey ("category");
const juce::Identifier previewKey ("preview");

void collectNodesOfType (const juce::ValueTree& node, const juce::Identifier& type,
                         const std::function<bool (const juce::ValueTree&)>& accept, std::vector<juce::ValueTree>& found)
{
    if (node.hasType (type) && (accept == nullptr || accept (node)))
        found.push_back (node);

    for (const auto& child : node)
        collectNodesOfType (child, type, accept, found);
}

int randomIndex (size_t count)
{
    juce::Random random;
    random.setSeedRandomly();
    return random.nextInt (static_cast<int> (count));
}

/** Paths a stored tree resolves to may name "." or ".." segments (a shortcut's target, say):
    such a path is never taken as lying inside a folder. */
bool hasRelativeSegments (const juce::File& file)
{
    for (const auto& segment : platform::PathText::split (file.getFullPathName()))
        if (segment == "." || segment == "..")
            return true;

    return false;
}

bool isSameOrInside (const juce::File& file, const juce::File& folder, bool allowFolderItself)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return false;

    return file.isAChildOf (folder) || (allowFolderItself && file == folder);
}

juce::String capitaliseWords (const juce::String& text)
{
    auto result = text.trim();
    bool upperNext = true;
    juce::String capitalised;
    for (auto character : result)
    {
        capitalised << juce::String::charToString (upperNext ? juce::CharacterFunctions::toUpperCase (character) : character);
        upperNext = character == ' ';
    }

    return capitalised;
}
/** A copy is whole or not made: the framework's copyFileTo counts the bytes it buffered, not
    those written, and a full disk leaves a cut-off copy reported as made. */
juce::Result copyFileWhole (const juce::File& source, const juce::File& destination)
{
    if (const auto error = data::checkRegularFile (source); error.isNotEmpty())
        return juce::Result::fail (error);

    juce::FileInputStream input (source);
    if (input.failedToOpen())
        return juce::Result::fail ("Could not read " + source.getFullPathName() + ": " + input.getStatus().getErrorMessage());

    return platform::saveFileWhole (destination, [&input, &source] (juce::OutputStream& output)
    {
        const auto expected = input.getTotalLength();
        if (output.writeFromInputStream (input, -1) != expected || input.getStatus().failed() || ! input.isExhausted())
            return juce::Result::fail ("Could not read " + source.getFullPathName());
        return juce::Result::ok();
    });
}

/** Linked folders are not followed: they may lead back up into the folder being copied. */
juce::Result copyWhole (const juce::File& source, const juce::File& destination)
{
    if (! source.isDirectory())
        return copyFileWhole (source, destination);

    if (const auto made = destination.createDirectory(); made.failed())
        return made;

    for (const auto& file : data::FileNames::listUsable (source, juce::File::findFilesAndDirectories))
    {
        if (file.isDirectory() && file.isSymbolicLink())
            continue;

        if (const auto copied = copyWhole (file, destination.getChildFile (file.getFileName())); copied.failed())
            return copied;
    }

    return juce::Result::ok();
}

/** SQLite's own files beside a pack or map being written: never content. */
bool isDatabaseCompanion (const std::string& path)
{
    for (const std::string suffix : { "-journal", "-wal", "-shm" })
        if (path.size() > suffix.size() && path.compare (path.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;

    return false;
}

/** A trash move may take the folder that held the removed item along (a first-generation kit's
    folder, emptied of its files): what went is the outermost folder that is gone with it. */
juce::File outermostGoneFolderOf (const juce::File& removed)
{
    auto gone = removed;
    for (auto parent = gone.getParentDirectory(); parent != gone && ! parent.exists(); parent = gone.getParentDirectory())
        gone = parent;
    return gone;
}

bool isSameOrBelow (const std::string& path, const std::string& folder)
{
    return path.compare (0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

/** Whether every difference between the two is SQLite's or a map rewritten in place: this
    program's own edits are in before already. Any thread: it reads only what it is given. */
bool folderChangesExplained (const ContentFolderSnapshot& before, const ContentFolderSnapshot& after, const std::string& maps)
{
    const auto explained = [&] (const std::string& path, bool rewritten)
    {
        return isDatabaseCompanion (path) || (rewritten && isSameOrBelow (path, maps));
    };

    // Both are sorted by path: one walk finds what was added, removed or rewritten.
    auto old = before.entries.begin();
    auto now = after.entries.begin();
    while (old != before.entries.end() || now != after.entries.end())
    {
        if (now == after.entries.end() || (old != before.entries.end() && old->first < now->first))
        {
            if (! explained ((old++)->first, false))
                return false;
        }
        else if (old == before.entries.end() || now->first < old->first)
        {
            if (! explained ((now++)->first, false))
                return false;
        }
        else
        {
            if (old->second != now->second && ! explained (now->first, true))
                return false;
            ++old;
            ++now;
        }
    }

    return true;
}

/** Where the system tells of changes, a change is looked at this long after the first notice;
    where it does not, the folders are looked at this often, one walk of their entries each time.
    Either way a kit saved beside this program shows within seconds. */
constexpr int defaultFolderRestMs = 1000;
constexpr int defaultFolderPollMs = 3000;
std::atomic<int> folderRestMs { defaultFolderRestMs };
std::atomic<int> folderPollMs { defaultFolderPollMs };

/** A property that names where a node lies on disk: its change moved the node's file. */
bool namesLocation (const juce::Identifier& property)
{
    return property == content_keys::name || property == content_keys::sourceFile || property == content_keys::resourcePath;
}
} // namespace

ScopedContentWatchInterval::ScopedContentWatchInterval (int milliseconds)
    : previous (folderRestMs.exchange (milliseconds)), previousPoll (folderPollMs.exchange (milliseconds))
{
}

ScopedContentWatchInterval::~ScopedContentWatchInterval()
{
    folderRestMs = previous;
    folderPollMs = previousPoll;
}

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
    contentIndex.clear();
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
    pickableChannels.clear();
    staleSequences.clear();
    dropPendingListings();
    data::TreeRelease::getInstance()->release (std::move (old));
}

void BrowserModel::adoptTree (juce::ValueTree& delivered, ContentListing& listing)
{
    data::assertMessageThread();
    replacingContent = true;
    contentIndex.clear();
    pickableChannels.clear();
    staleSequences.clear();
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
    if (! node.isAChildOf (contentTree) || ! static_cast<bool> (node[content_keys::exists]))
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
                                  return ! (parent.hasType (content_keys::rootType) && child.hasType (content_keys::additionalFolderType))
                                         && ! parent.hasType (content_keys::packsInstalledRootType);
                              });
        // Moved, so that no reference is left on this thread to free the tree here.
        juce::MessageManager::callAsync ([tree = std::move (tree)]() mutable { data::TreeRelease::getInstance()->release (std::move (tree)); });
    });
}

void BrowserModel::stopFolderWatchBesideTheMessageThread()
{
    // Its thread is joined in polls of a few milliseconds, which a loaded machine stretched to
    // over 20 ms of the closing. What it calls holds only shared and weak things, so it may end
    // after the model; without the job threads (gone with the framework) it stops here.
    auto* jobs = data::JobThreads::getInstanceWithoutCreating();
    if (folderWatch == nullptr || jobs == nullptr)
        return folderWatch.reset();

    jobs->run ("Stop the content folder watch",
               [watch = std::shared_ptr<platform::FolderWatch> (std::move (folderWatch))]() mutable { watch.reset(); });
}

//==============================================================================
void BrowserModel::adoptSnapshot (ContentFolderSnapshot& read)
{
    folderCheck.cancel();
    shownFolder = std::move (read);
    shownFingerprint = shownFolder.getFingerprint();
    shownFingerprintStale = false;
    shownAdditional.reset();
    unsettledFingerprints.reset();
    checkAgain = false;
    ++ownChangeCount;
    watchContentFolders();

    // What changed between the read and the watch's start is told by no one: one look now,
    // which also finds the additional folders as they are.
    scheduleFolderCheck();
}

void BrowserModel::watchContentFolders()
{
    std::vector<juce::String> roots;
    for (const auto& root : getContentSnapshotRoots (juce::File (contentFolder)))
        roots.push_back (root.folder.getFullPathName());
    for (const auto& root : getAdditionalSnapshotRoots (additionalContentFolders))
        roots.push_back (root.folder.getFullPathName());

    if (roots == watchedRoots && (folderWatch != nullptr || pollingFolders))
        return;

    folderWatch.reset();
    pollingFolders = false;
    stopTimer();
    watchedRoots = roots;

    // The watch's thread may outlive this model when a stop gives up on it: what it calls holds
    // only shared and weak things, and goes to the message thread.
    const auto weak = lifetimeGuard.getWeakPtr();
    std::vector<juce::File> folders;
    for (const auto& root : roots)
        folders.emplace_back (root);

    folderWatch = platform::FolderWatch::create (folders, [this, weak, pending = noticePending] (platform::FolderWatch::Notice notice)
    {
        if (notice == platform::FolderWatch::Notice::changed && pending->exchange (true))
            return;

        juce::MessageManager::callAsync ([this, weak, pending, notice]
        {
            if (notice == platform::FolderWatch::Notice::changed)
                pending->store (false);
            if (weak.lock() != nullptr)
                folderNoticed (notice);
        });
    });

    if (folderWatch == nullptr)
        pollFolders();
}

void BrowserModel::folderNoticed (platform::FolderWatch::Notice notice)
{
    if (notice == platform::FolderWatch::Notice::gaveUp)
    {
        folderWatch.reset();
        pollFolders();
        return;
    }

    scheduleFolderCheck();
}

void BrowserModel::pollFolders()
{
    pollingFolders = true;
    startTimer (folderPollMs.load());
}

void BrowserModel::scheduleFolderCheck()
{
    // The poll looks anyway. A first notice starts the wait and later ones do not prolong it,
    // so that a folder written to without pause is still looked at.
    if (! pollingFolders && ! isTimerRunning())
        startTimer (folderRestMs.load());
}

void BrowserModel::timerCallback()
{
    if (! pollingFolders)
        stopTimer();

    checkFolders();
}

void BrowserModel::checkFolders()
{
    if (getState() != contentDatabaseLoaded || contentFolder.isEmpty())
        return;

    if (folderCheck.isRunning())
    {
        checkAgain = true;
        return;
    }

    struct Look
    {
        ContentFolderSnapshot content, additional;
    };

    const auto weak = lifetimeGuard.getWeakPtr();
    const auto changesBefore = ownChangeCount;
    folderCheck.start<Look> ([folder = juce::File (contentFolder), additional = additionalContentFolders] (data::BackgroundJob::Control&)
                             { return Look { takeContentFolderSnapshot (folder), takeSnapshot (getAdditionalSnapshotRoots (additional)) }; },
                             [this, weak, changesBefore] (Look look)
                             {
                                 if (weak.lock() != nullptr)
                                     folderSnapshotTaken (look.content, look.additional, changesBefore);
                             });
}

void BrowserModel::folderSnapshotTaken (ContentFolderSnapshot& content, ContentFolderSnapshot& additional, int changesBefore)
{
    if (getState() != contentDatabaseLoaded)
        return;

    const auto again = std::exchange (checkAgain, false);

    // A change of ours came while the folders were read: the look may have found part of it.
    if (changesBefore != ownChangeCount)
    {
        scheduleFolderCheck();
        return;
    }

    if (! shownAdditional.has_value())
        shownAdditional = additional;

    const std::pair<juce::String, juce::String> fingerprints { content.getFingerprint(), additional.getFingerprint() };
    if (fingerprints == std::pair (getShownFingerprint(), shownAdditional->getFingerprint()))
    {
        unsettledFingerprints.reset();
    }
    else if (unsettledFingerprints != fingerprints)
    {
        unsettledFingerprints = fingerprints;
        scheduleFolderCheck();
        return;
    }
    else
    {
        unsettledFingerprints.reset();
        const auto maps = juce::File (contentFolder).getChildFile (getMapsFolderName()).getFullPathName().toStdString();
        if (! folderChangesExplained (shownFolder, content, maps) || ! folderChangesExplained (*shownAdditional, additional, maps))
        {
            juce::Logger::writeToLog ("The content folder was changed by another program; it is scanned again");
            rebuildContentDatabase();
            return;
        }

        shownFolder = std::move (content);
        shownFingerprint = fingerprints.first;
        shownFingerprintStale = false;
        shownAdditional = std::move (additional);
    }

    if (again)
        scheduleFolderCheck();
}

void BrowserModel::noteWrittenAt (const juce::File& entry)
{
    ++ownChangeCount;
    refreshSnapshotAt (shownFolder, getContentSnapshotRoots (juce::File (contentFolder)), entry);
    if (shownAdditional.has_value())
        refreshSnapshotAt (*shownAdditional, getAdditionalSnapshotRoots (additionalContentFolders), entry);
    shownFingerprintStale = true;
}

void BrowserModel::noteGoneFrom (const juce::File& folder)
{
    ++ownChangeCount;
    const auto prefix = folder.getFullPathName().toStdString() + "/";
    const auto contentRoots = getContentSnapshotRoots (juce::File (contentFolder));
    const auto additionalRoots = getAdditionalSnapshotRoots (additionalContentFolders);

    for (auto* snapshot : { &shownFolder, shownAdditional.has_value() ? &*shownAdditional : nullptr })
    {
        if (snapshot == nullptr)
            continue;

        std::vector<std::string> gone;
        for (auto entry = snapshot->entries.lower_bound (prefix);
             entry != snapshot->entries.end() && entry->first.compare (0, prefix.size(), prefix) == 0; ++entry)
            if (entry->first.find ('/', prefix.size()) == std::string::npos && ! juce::File (entry->first).exists())
                gone.push_back (entry->first);

        for (const auto& path : gone)
            refreshSnapshotAt (*snapshot, snapshot == &shownFolder ? contentRoots : additionalRoots, juce::File (path));
    }

    shownFingerprintStale = true;
}

const juce::String& BrowserModel::getShownFingerprint()
{
    if (std::exchange (shownFingerprintStale, false))
        shownFingerprint = shownFolder.getFingerprint();
    return shownFingerprint;
}

std::optional<juce::File> BrowserModel::holderFileOf (const juce::ValueTree& node) const
{
    // An embedded item (a kit's sample) is written with the file that holds it.
    for (auto holder = node; holder.isValid(); holder = holder.getParent())
    {
        const auto location = contentTypes.getDiskPath (holder);
        const auto kind = location.getKind();
        if (kind == ResourcePath::filePath || kind == ResourcePath::packEntry)
            return platform::PathText::toAbsoluteFile (location.getField (kind == ResourcePath::packEntry ? 1 : 0));
    }

    return std::nullopt;
}

std::optional<juce::File> BrowserModel::removedFileOf (const juce::ValueTree& parent, const juce::ValueTree& child) const
{
    // Taken off its parent, the child no longer knows where it lay: its handler says so from the parent's place.
    auto* handler = contentTypes.getContentObject (child.getType());
    const auto parentFile = getPlainFile (contentTypes.getDiskPath (parent));
    if (handler == nullptr || ! parentFile.has_value())
        return std::nullopt;

    const auto location = handler->getResourcePath (*parentFile, child);
    if (location.getKind() != ResourcePath::filePath)
        return std::nullopt;

    return platform::PathText::toAbsoluteFile (location.getField (0));
}

//==============================================================================
bool BrowserModel::liesInsideContent (const juce::File& file, bool orIsARoot) const
{
    if (file == juce::File() || hasRelativeSegments (file))
        return false;

    if (contentFolder.isNotEmpty() && isSameOrInside (file, juce::File (contentFolder), orIsARoot))
        return true;

    for (const auto& path : additionalContentFolders)
        if (juce::File::isAbsolutePath (path) && isSameOrInside (file, juce::File (path), orIsARoot))
            return true;

    return isSameOrInside (file, getLegacyDrumKitsFolder(), orIsARoot);
}

juce::String BrowserModel::checkInsideContent (const juce::ValueTree& node) const
{
    const auto location = contentTypes.getDiskPath (node);
    const auto kind = location.getKind();

    if (kind == ResourcePath::empty)
        return {};

    const auto path = kind == ResourcePath::packEntry ? location.getField (1) : location.getField (0);
    const auto file = platform::PathText::toAbsoluteFile (path);

    // A root itself may be named (an additional folder's node is given a new name); its
    // handler refuses to delete it.
    if (kind == ResourcePath::downloadable || (file.has_value() && liesInsideContent (*file, true)))
        return {};

    return "The content's location lies outside the content folders: '" + path + "'";
}

juce::Result BrowserModel::pasteContent (juce::ValueTree target)
{
    if (! clipboard.isValid())
        return juce::Result::fail ("Nothing to paste");
    if (! target.isValid())
        return juce::Result::fail ("Nothing to paste to");

    const auto type = clipboard.getType().toString();
    if (! canPasteInto (target))
        return juce::Result::fail ("Can't paste '" + type + "' into this object.");

    const auto sourceLocation = contentTypes.getDiskPath (clipboard);
    if (sourceLocation.getKind() != ResourcePath::filePath)
        return juce::Result::fail ("Embedded objects are not copyable.");

    const auto source = getPlainFile (sourceLocation);
    if (! source.has_value() || ! liesInsideContent (*source, false))
        return juce::Result::fail ("Invalid source object disk path.");

    const auto targetFolder = getPlainFile (contentTypes.getDiskPath (target));
    if (! targetFolder.has_value() || ! targetFolder->isDirectory()
        || ! liesInsideContent (*targetFolder, true))
        return juce::Result::fail ("Invalid target disk path.");

    const auto destination = targetFolder->getChildFile (source->getFileName());
    if (destination.exists())
        return juce::Result::fail ("A '" + type + "' with this name already exists.");

    if (const auto copied = copyWhole (*source, destination); copied.failed())
    {
        juce::Logger::writeToLog ("Paste failed: " + copied.getErrorMessage());
        // Nothing existed there before: whatever part arrived is taken away again.
        destination.deleteRecursively();
        return juce::Result::fail ("Could not copy '" + type + "' file system objects.");
    }

    target.appendChild (clipboard.createCopy(), nullptr);
    sortContentChildren (contentTypes, target);
    return juce::Result::ok();
}

bool BrowserModel::canPasteInto (const juce::ValueTree& target) const
{
    if (! clipboard.isValid() || ! target.hasType (content_keys::folderType))
        return false;

    for (const auto& type : { content_keys::folderType, content_keys::loopType, content_keys::drumKitType,
                              content_keys::sequenceType })
        if (clipboard.hasType (type))
            return true;

    return false;
}

juce::String BrowserModel::getPasteMenuText() const
{
    if (! clipboard.isValid())
        return "Paste";

    const auto name = capitaliseWords (clipboard.getType().toString());
    return name.isEmpty() ? juce::String ("Paste") : "Paste (" + name + ")";
}

juce::ValueTree BrowserModel::addNewFolder (juce::ValueTree parent, const juce::String& folderName)
{
    auto* folders = contentTypes.getContentObjectOfClass<ContentObject_Folder>();
    if (folders == nullptr || ! parent.isValid() || ! contentTree.isValid() || ! parent.isAChildOf (contentTree))
        return {};

    if (juce::File::createLegalFileName (folderName) != folderName || ! isSinglePathComponent (folderName))
        return {};

    const auto parentFolder = getPlainFile (contentTypes.getDiskPath (parent));
    if (! parentFolder.has_value() || ! parentFolder->isDirectory() || ! liesInsideContent (*parentFolder, true))
        return {};

    auto folder = parentFolder->getChildFile (folderName);
    if (folder.exists())
    {
        const auto dot = folderName.lastIndexOfChar ('.');
        const auto stem = dot < 0 ? folderName : folderName.substring (0, dot);
        const auto extension = dot < 0 ? juce::String() : folderName.substring (dot);

        for (int number = 2; folder.exists(); ++number)
            folder = parentFolder->getChildFile (stem + " (" + juce::String (number) + ")" + extension);
    }

    if (folder.createDirectory().failed())
        return {};

    auto node = folders->createNodeFromFile (folder);
    if (! node.isValid())
        return {};

    parent.appendChild (node, nullptr);
    sortContentChildren (contentTypes, parent);
    return node;
}

juce::Result BrowserModel::renameContent (juce::ValueTree node, const juce::String& newName)
{
    auto* handler = contentTypes.getContentObject (node.getType());
    if (handler == nullptr)
        return juce::Result::fail ("Unknown content type");

    auto error = checkInsideContent (node);
    if (error.isEmpty())
        error = handler->rename (node, newName);

    contentNameChanged.call (node, &ownerTag);
    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
}

juce::Result BrowserModel::deleteContent (juce::ValueTree node)
{
    auto* handler = contentTypes.getContentObject (node.getType());
    if (handler == nullptr)
        return juce::Result::fail ("Unknown content type");

    auto error = checkInsideContent (node);
    if (error.isEmpty())
        error = handler->deleteFromDisk (node);

    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
}

bool BrowserModel::isEmbeddedContent (const juce::ValueTree& node) const
{
    const auto parent = node.getParent();
    auto* handler = parent.isValid() ? contentTypes.getContentObject (parent.getType()) : nullptr;
    return handler != nullptr && handler->isEmbeddedChild (node);
}

juce::Result BrowserModel::revealContentFile (const juce::ValueTree& node) const
{
    const auto location = contentTypes.getDiskPath (node);
    juce::String path;

    switch (location.getKind())
    {
        case ResourcePath::empty:
        case ResourcePath::downloadable: break;
        case ResourcePath::filePath: path = location.getField (0); break;
        case ResourcePath::packEntry: path = location.getField (1); break;
        default: return juce::Result::fail ("Internal error. Cannot find path for content.");
    }

    const auto file = path.isEmpty() ? std::nullopt : platform::PathText::toAbsoluteFile (path);
    if (! file.has_value() || ! file->exists())
        return juce::Result::fail ("Path does not exist: '" + path + "'");

    if (! liesInsideContent (*file, true))
        return juce::Result::fail ("The content's location lies outside the content folders: '" + path + "'");

    platform::Launcher::revealInFileManager (*file);
    return juce::Result::ok();
}

void BrowserModel::addContentTypeListener (data::CallbackHandles& handles, const juce::String& type,
                                           ContentIndex::NodeCallback onAdded, ContentIndex::NodeCallback onRemoved)
{
    contentIndex.addTypeListener (handles, type, std::move (onAdded), std::move (onRemoved));
}

//==============================================================================
ResourcePath BrowserModel::getRandomDrumKit() const
{
    return contentReady ? contentTypes.getDiskPath (contentIndex.getRandomItem ("DrumKit")) : ResourcePath();
}

ResourcePath BrowserModel::getRandomSequence() const
{
    return contentReady ? contentTypes.getDiskPath (contentIndex.getRandomItem ("Sequence")) : ResourcePath();
}

void BrowserModel::getRandomLoop (bool fromSameLoop, ResourcePath& drumKit, ResourcePath& sequence) const
{
    drumKit = {};
    sequence = {};
    if (! contentReady)
        return;

    std::vector<juce::ValueTree> loops;
    collectNodesOfType (contentTree, content_keys::loopType, {}, loops);
    if (loops.empty())
        return;

    auto loop = loops[static_cast<size_t> (randomIndex (loops.size()))];
    if (const auto kit = loop.getChildWithName (content_keys::drumKitType); kit.isValid())
        drumKit = contentTypes.getDiskPath (kit);

    if (! fromSameLoop)
        loop = loops[static_cast<size_t> (randomIndex (loops.size()))];

    if (const auto found = loop.getChildWithName (content_keys::sequenceType); found.isValid())
        sequence = contentTypes.getDiskPath (found);
}

BrowserModel::ChannelPick BrowserModel::getRandomSequenceChannel (const juce::String& category)
{
    data::assertMessageThread();
    if (pickableChannelsStale)
    {
        // A pick that would not wait for the listing finishes it here.
        if (! channelWalk.isWalking())
            channelWalk.start (contentTree);
        channelWalk.walkUntil (std::numeric_limits<double>::infinity());
        takeWalkedChannels();
    }
    else if (! staleSequences.empty())
    {
        relistStaleSequences();
    }

    const auto found = pickableChannels.byCategory.find (category);
    if (found == pickableChannels.byCategory.end())
        return {};

    auto& channels = found->second;
    while (! channels.empty())
    {
        auto position = randomIndex (channels.size());
        while (lastChannelPick != -1 && channels.size() >= 2 && position == lastChannelPick)
            position = randomIndex (channels.size());

        // A sequence taken out of the tree leaves its channels listed until a pick meets them.
        const auto channel = channels[static_cast<size_t> (position)];
        const auto& sequence = pickableChannels.sequences[static_cast<size_t> (channel.sequence)];
        if (! sequence.isAChildOf (contentTree))
        {
            channels[static_cast<size_t> (position)] = channels.back();
            channels.pop_back();
            lastChannelPick = -1;
            continue;
        }

        lastChannelPick = position;
        return { channel.index, contentTypes.getDiskPath (sequence) };
    }

    return {};
}

void BrowserModel::whenChannelsListed (data::CallbackHandles& handles, std::function<void()> callback)
{
    data::assertMessageThread();
    if (! pickableChannelsStale)
        return callback();

    channelsListed->addToHandleList (handles, std::move (callback), nullptr);
    if (! channelWalk.isWalking())
        listChannelsAgain();
}

void BrowserModel::listChannelsAgain()
{
    // A walk that has begun starts again: the tree it walks has changed under it.
    pickableChannelsStale = true;
    staleSequences.clear();
    channelWalk.start (contentTree);
    if (! channelWalkTimer.isTimerRunning())
        channelWalkTimer.startTimer (listingSliceIntervalMs);
}

void BrowserModel::continueChannelWalk()
{
    if (pickableChannelsStale && ! channelWalk.walkUntil (juce::Time::getMillisecondCounterHiRes() + listingSliceMs))
        return;

    if (pickableChannelsStale)
        takeWalkedChannels();
    channelWalkTimer.stopTimer();
    // Taken out first: a callback may ask to be told again.
    const auto listed = std::exchange (channelsListed, std::make_unique<data::CallbackList<>>());
    listed->call (&ownerTag);
}

void BrowserModel::takeWalkedChannels()
{
    pickableChannels = channelWalk.takeChannels();
    pickableChannelsStale = false;
    staleSequences.clear();
    lastChannelPick = -1;
}

void BrowserModel::markChannelsChangedIn (const juce::ValueTree& sequence)
{
    if (pickableChannelsStale)
        return listChannelsAgain();

    // Past a few dozen sequences one walk of the tree costs less than finding each one's places.
    constexpr size_t mostRelisted = 64;
    if (! sequence.hasType (content_keys::sequenceType) || staleSequences.size() >= mostRelisted)
        return listChannelsAgain();

    if (std::find (staleSequences.begin(), staleSequences.end(), sequence) == staleSequences.end())
        staleSequences.push_back (sequence);
}

void BrowserModel::relistStaleSequences()
{
    // The changed sequences' places are emptied and their channels listed again at the end;
    // an emptied place holds no channel, so no pick meets it.
    std::vector<bool> emptied (pickableChannels.sequences.size(), false);
    for (size_t slot = 0; slot < pickableChannels.sequences.size(); ++slot)
    {
        auto& listed = pickableChannels.sequences[slot];
        if (std::find (staleSequences.begin(), staleSequences.end(), listed) != staleSequences.end())
        {
            emptied[slot] = true;
            listed = {};
        }
    }

    for (auto& [category, channels] : pickableChannels.byCategory)
        channels.erase (std::remove_if (channels.begin(), channels.end(),
                                        [&emptied] (const PickableChannel& channel)
                                        { return emptied[static_cast<size_t> (channel.sequence)]; }),
                        channels.end());

    for (const auto& sequence : std::exchange (staleSequences, {}))
        if (sequence.isAChildOf (contentTree))
            collectPickableChannels (sequence, pickableChannels);

    lastChannelPick = -1;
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
    if (node.hasType (content_keys::sequenceChannelType) && (property == previewKey || property == categoryKey))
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
    if (child.hasType (content_keys::sequenceChannelType))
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
    if (child.hasType (content_keys::sequenceChannelType))
        markChannelsChangedIn (parent);
}

void BrowserModel::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    contentTreeChanged();
    if (pickableChannelsStale || parent.hasType (content_keys::sequenceType))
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
