/*
 * Builds content trees for the message thread, either from the saved database or from a scan of
 * the disk. Each queue method packs its arguments and callbacks into a task, and the task's kind
 * picks the Worker method that runs it on the queue. A full build takes a snapshot of the folder,
 * keeps its fingerprint on the root, then scans and saves; a later load takes the snapshot again
 * and asks for a rescan when the two fingerprints differ. The first enqueue makes queue and worker
 * together and stop drops both, while the queued closures share the worker, so a task still
 * running keeps what it uses.
 */
#include "ContentDatabaseBuilder.h"

#include "data/FileNames.h"
#include "data/ThreadShutdown.h"
#include "model/content/ContentDatabase.h"
#include "model/content/ContentFolderHandlers.h"
#include "model/content/ContentMapHandlers.h"
#include "model/content/ContentPackHandlers.h"
#include "model/content/ExpansionInstaller.h"
#include "model/content/PreparedContentNodes.h"
#include "platform/WholeFileWriter.h"

#include <filesystem>

#include <sys/stat.h>

namespace model
{
namespace
{
// The queue methods set the kind and Worker::run casts by it without a check, so each value must
// stay paired with the one task type it is set on.
enum TaskKind
{
    loadDatabaseKind = 1,
    buildFullDatabaseKind = 2,
    scanFolderKind = 3
};

// Added at load time and after a full build has saved, so the node is in the delivered trees but
// not in the file that build writes.
juce::ValueTree makeExpansionManagerNode()
{
    return juce::ValueTree (ids::content::expansionManagerType, { { ids::content::name, "Expansion Manager" } });
}

// Dot entries are dropped by name here, on top of what the listing leaves out. The build only asks
// whether the count is above zero.
int countEntries (const juce::File& folder, const juce::String& pattern, int whatToFind)
{
    int count = 0;
    for (const auto& entry : data::FileNames::listUsable (folder, whatToFind, true, pattern))
        if (! entry.getFileName().startsWithChar ('.'))
            ++count;

    return count;
}

// Spreads a change in a few input bits over the whole word, so that sums of such values seldom
// cancel out. Unsigned arithmetic wraps by definition, and each step can be undone, so two
// different inputs cannot give the same result.
std::uint64_t mix (std::uint64_t value) noexcept
{
    value += 0x9e3779b97f4a7c15ull;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
    return value ^ (value >> 31);
}

// Takes the hash so far as its start, so calls can be chained: hashing a label and then a path
// gives the same value as hashing the two joined. The cast to unsigned char keeps bytes of 0x80
// and above, as in UTF-8 names, from being sign-extended into the upper bits.
std::uint64_t hashBytes (std::uint64_t hash, const char* bytes, size_t numBytes) noexcept
{
    for (size_t i = 0; i < numBytes; ++i)
        hash = (hash ^ static_cast<unsigned char> (bytes[i])) * 0x100000001b3ull;
    return hash;
}

/** One mixed hash per entry, so that their sum does not depend on the order in which the system
    lists a folder. Hidden entries are skipped as the scan skips them; linked folders are not
    followed, since they may lead back up. One status call per file: the framework's walk, which
    asks for more, took several times as long. */
std::uint64_t hashEntry (std::uint64_t labelHash, size_t rootLength, const std::string& path, bool isDirectory)
{
    // Only the part of the path after the root goes in, with its leading slash: for root "/c/User"
    // and "/c/User/Kit/a" that is "/Kit/a". The result is therefore the same wherever the root
    // lies.
    auto hash = mix (hashBytes (labelHash, path.data() + rootLength, path.size() - rootLength));
    struct stat details {};
    // Folders count by name alone, since their own times change whenever something inside them
    // does. A file whose status cannot be read also keeps just its name hash and is not left out.
    if (! isDirectory && ::stat (path.c_str(), &details) == 0)
    {
        hash = mix (hash ^ static_cast<std::uint64_t> (details.st_size));
        // Seconds and nanoseconds become one count, so 2 s and 5 ns give 2000000005. Two rewrites
        // within one second can thus be told apart where the file system keeps fine enough times.
        hash = mix (hash ^ static_cast<std::uint64_t> (details.st_mtim.tv_sec * 1000000000ll + details.st_mtim.tv_nsec));
    }
    return hash;
}

// The start value for the entries of one root. Two roots with different labels give the same
// relative path different hashes, so moving a file from one root to the other changes the sum.
std::uint64_t hashLabel (const std::string& label)
{
    return hashBytes (0xcbf29ce484222325ull, label.data(), label.size());
}

/** Adds every visible entry below start (a folder at or below root). */
void addEntriesBelow (const std::filesystem::path& start, size_t rootLength, std::uint64_t labelHash, ContentFolderSnapshot& snapshot)
{
    namespace fs = std::filesystem;
    // The error code forms keep the walk from throwing on the queue's thread. An error ends the
    // loop, and the entries gathered up to then stay in the snapshot.
    std::error_code error;
    fs::recursive_directory_iterator entries (start, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; ! error && entries != end; entries.increment (error))
    {
        const auto& entry = *entries;
        const auto& path = entry.path().native();
        std::error_code typeError;
        const auto isDirectory = entry.is_directory (typeError);

        // The character after the last slash is the first of the entry's own name, so
        // "/c/User/.cache" is hidden.
        if (path.size() <= rootLength || path[path.find_last_of ('/') + 1] == '.')
        {
            // Skipping the entry alone would still walk into the folder, so the descent has to be
            // turned off as well.
            if (isDirectory)
                entries.disable_recursion_pending();
            // Looking at the folder is the time to clear what a killed save of ours left in it.
            else if (path.size() > rootLength)
                platform::removeStalePartialFile (juce::File (path));
            continue;
        }

        // The key is the full path while the hash covers the relative one: refreshSnapshotAt finds
        // entries by the key, and getFingerprint uses the hash alone.
        snapshot.entries[path] = hashEntry (labelHash, rootLength, path, isDirectory);
    }
}

void addFolderToSnapshot (const juce::File& folder, const std::string& label, ContentFolderSnapshot& snapshot)
{
    namespace fs = std::filesystem;
    const fs::path root (folder.getFullPathName().toStdString());
    std::error_code error;
    // A root that is missing adds nothing and is no error. The root folder itself is not an entry
    // either; only what lies below it counts.
    if (! fs::is_directory (root, error))
        return;

    addEntriesBelow (root, root.native().size(), hashLabel (label), snapshot);
}

// Hands a finished tree over to the message thread. A ValueTree copy refers to the same data, so
// the calling task must not touch the tree after this.
void postTree (const ContentDatabaseBuilder::TreeCallback& callback, const juce::ValueTree& tree,
               const ContentDatabaseBuilder::SnapshotCallback& onSnapshot = {}, ContentFolderSnapshot snapshot = {})
{
    // Made here on the task's thread, so the message thread does not have to walk the tree. The
    // closure has to be copyable, and the shared pointer lets its copies use one listing.
    auto listing = std::make_shared<ContentListing> (ContentListing::of (tree));
    juce::MessageManager::callAsync ([callback, delivered = juce::ValueTree (tree), listing, onSnapshot, read = std::move (snapshot)]() mutable
                                     {
                                         // The snapshot goes first, so a receiver already has it
                                         // when the tree that belongs to it arrives.
                                         if (onSnapshot != nullptr)
                                             onSnapshot (read);
                                         callback (delivered, *listing);
                                     });
}

// Callback and message are copied into the posted closure, because the task they come from may be
// gone by the time the message thread runs it.
void postFailure (const ContentDatabaseBuilder::FailedCallback& callback, const juce::String& message)
{
    juce::MessageManager::callAsync ([callback, message]
                                     {
                                         auto result = juce::Result::fail (message);
                                         callback (result);
                                     });
}
} // namespace

// A saved database to read. The callbacks are called on the message thread, not on the thread that
// runs the task.
struct ContentDatabaseBuilder::Task_LoadDatabase : TaskBase
{
    juce::String path;
    TreeCallback onLoaded;
    LoadFailedCallback onFailed;
    SnapshotCallback onSnapshot;
};

// A whole content folder to scan and save, followed by the additional folders, which are saved one
// by one in their own places.
struct ContentDatabaseBuilder::Task_BuildFullDatabase : TaskBase
{
    juce::String contentFolder;
    std::vector<juce::String> additionalFolders;
    TreeCallback onBuilt;
    FailedCallback onFailed;
    SnapshotCallback onSnapshot;
};

// One additional folder to scan and save on its own. It has no snapshot callback, since the
// fingerprint covers only the content folder's roots.
struct ContentDatabaseBuilder::Task_ScanFolder : TaskBase
{
    juce::String folder;
    TreeCallback onScanned;
    FailedCallback onFailed;
};

/** What the tasks of one queue run with (the content types, the progress callback): shared by
    its tasks, so a task the builder left stuck in a read still has it. Runs one task at a time. */
class ContentDatabaseBuilder::Worker final
{
public:
    Worker (std::shared_ptr<const ContentTypeRegistry> registryToUse, ProgressCallback progress)
        : registry (std::move (registryToUse)), progressCallback (std::move (progress))
    {
    }

    // The flag belongs to the caller and is only borrowed for this call, hence the reset at the
    // end. A task of an unknown kind is ignored and calls none of its callbacks.
    void run (TaskBase& task, const std::atomic<bool>& cancelled)
    {
        cancelFlag = &cancelled;
        switch (task.kind)
        {
            case loadDatabaseKind: runLoadDatabase (static_cast<Task_LoadDatabase&> (task)); break;
            case buildFullDatabaseKind: runBuildFullDatabase (static_cast<Task_BuildFullDatabase&> (task)); break;
            case scanFolderKind: runScanFolder (static_cast<Task_ScanFolder&> (task)); break;
            default: break;
        }
        cancelFlag = nullptr;
    }

private:
    void runLoadDatabase (Task_LoadDatabase&);
    void runBuildFullDatabase (Task_BuildFullDatabase&);
    void runScanFolder (Task_ScanFolder&);
    void refreshInstalledPacks (juce::ValueTree& packsRoot) const;

    // Either the task's own flag or an exit request to the thread is enough. The scans ask this
    // between entries, so a single long read is not interrupted by it.
    bool shouldCancel() const { return (cancelFlag != nullptr && cancelFlag->load()) || juce::Thread::currentThreadShouldExit(); }

    ScanProgress makeBuildProgress();

    const std::shared_ptr<const ContentTypeRegistry> registry;
    // A copy taken when the worker is made; a callback set on the builder later reaches only the
    // worker of a later queue.
    const ProgressCallback progressCallback;
    /** The running task's flag, set for the length of its run. */
    const std::atomic<bool>* cancelFlag = nullptr;
};

// Starts no queue: the first enqueue does, which leaves time to set the progress callback before
// it is copied.
ContentDatabaseBuilder::ContentDatabaseBuilder (std::shared_ptr<const ContentTypeRegistry> registryToUse)
    : registry (std::move (registryToUse))
{
}

ContentDatabaseBuilder::~ContentDatabaseBuilder()
{
    stop();
}

void ContentDatabaseBuilder::stop()
{
    // Tasks queued later must not wait behind one stuck in a read: they go to a queue of their own.
    queue.reset();
    // Gives up only the builder's share. A closure that is still running holds one of its own, so
    // the worker and its registry last until that task returns.
    worker.reset();
}

void ContentDatabaseBuilder::setProgressCallback (ProgressCallback callback)
{
    // The next thread takes it; it is set once, before the first task.
    progressCallback = std::move (callback);
}

// Returns an empty function when nobody listens. Otherwise it posts 0 at once and then only rising
// whole percents: 1 of 3 files gives 33 and posts 0.33, and a following 334 of 1000 also gives 33
// and posts nothing.
ScanProgress ContentDatabaseBuilder::Worker::makeBuildProgress()
{
    const auto callback = progressCallback;
    if (callback == nullptr)
        return {};

    // The callback is captured by value at both levels, so a message still waiting stays valid
    // after the worker has gone.
    const auto post = [callback] (double share) { juce::MessageManager::callAsync ([callback, share] { callback (share); }); };
    post (0.0);

    // One message per whole percent at most: a large folder must not flood the message queue.
    return [post, lastPercent = 0] (int done, int total) mutable
    {
        // The product is made in 64 bits, since done times 100 would overflow an int from about 21
        // million files on. A total of zero counts as finished and gives 100.
        const auto percent = total > 0 ? juce::jlimit (0, 100, static_cast<int> ((static_cast<juce::int64> (done) * 100) / total)) : 100;
        if (percent > lastPercent)
        {
            lastPercent = percent;
            post (percent / 100.0);
        }
    };
}

void ContentDatabaseBuilder::queueLoadDatabase (const juce::String& databasePath, TreeCallback onLoaded,
                                                LoadFailedCallback onFailed, SnapshotCallback onSnapshot)
{
    auto task = std::make_unique<Task_LoadDatabase>();
    task->kind = loadDatabaseKind;
    task->path = databasePath;
    task->onLoaded = std::move (onLoaded);
    task->onFailed = std::move (onFailed);
    task->onSnapshot = std::move (onSnapshot);
    enqueue (std::move (task));
}

void ContentDatabaseBuilder::queueBuildFullDatabase (const juce::String& contentFolderPath,
                                                     std::vector<juce::String> additionalFolders, TreeCallback onBuilt,
                                                     FailedCallback onFailed, SnapshotCallback onSnapshot)
{
    auto task = std::make_unique<Task_BuildFullDatabase>();
    task->kind = buildFullDatabaseKind;
    task->contentFolder = contentFolderPath;
    task->additionalFolders = std::move (additionalFolders);
    task->onBuilt = std::move (onBuilt);
    task->onFailed = std::move (onFailed);
    task->onSnapshot = std::move (onSnapshot);
    enqueue (std::move (task));
}

void ContentDatabaseBuilder::queueScanFolder (const juce::String& folderPath, TreeCallback onScanned, FailedCallback onFailed)
{
    auto task = std::make_unique<Task_ScanFolder>();
    task->kind = scanFolderKind;
    task->folder = folderPath;
    task->onScanned = std::move (onScanned);
    task->onFailed = std::move (onFailed);
    enqueue (std::move (task));
}

// Queue and worker are made and dropped as a pair, so a null queue means that there is no worker
// either. This holds before the first task and again after each stop.
void ContentDatabaseBuilder::enqueue (std::unique_ptr<TaskBase> task)
{
    if (queue == nullptr)
    {
        queue = std::make_unique<data::TaskQueue> ("AsyncDatabaseLoader", data::JobLane::reads);
        worker = std::make_shared<Worker> (registry, progressCallback);
    }

    // A closure that owns a unique_ptr could not be copied, so the task moves into a shared_ptr.
    // Holding the worker as well makes the closure independent of the builder.
    queue->addTask ("Content database task", [runner = worker, shared = std::shared_ptr<TaskBase> (std::move (task))] (const std::atomic<bool>& cancelled)
                    { runner->run (*shared, cancelled); });
}

// Ends in one of three ways: a tree, a failure that may ask for a rescan, or nothing at all when
// it was cancelled before the end.
void ContentDatabaseBuilder::Worker::runLoadDatabase (Task_LoadDatabase& task)
{
    // Copies the callback out of the task, which may be destroyed before the message thread gets
    // to it.
    const auto fail = [&task] (const juce::String& message, bool needsRescan)
    {
        juce::MessageManager::callAsync ([callback = task.onFailed, message, needsRescan]
                                         {
                                             auto result = juce::Result::fail (message);
                                             callback (result, needsRescan);
                                         });
    };

    const juce::File file (task.path);
    // A missing file does not ask for a rescan by itself; needsRescan stays false and the receiver
    // decides what to do.
    if (task.path.isEmpty() || ! juce::File::isAbsolutePath (task.path) || ! file.existsAsFile())
        return fail ("Database file does not exist", false);

    juce::ValueTree tree (ids::content::rootType);
    const auto error = readContentDatabase (file, tree);
    if (error == "RESCAN")
        return fail ("Database needs rescan", true);

    // The database only saves a scan of the content folder: a damaged one is scanned again
    // rather than leaving the browser empty until the user thinks of the refresh button.
    if (error == "Content Database is corrupt.")
    {
        juce::Logger::writeToLog ("Content database \"" + task.path + "\" refused: " + error
                                  + " It is built again from the content folder.");
        return fail (error, true);
    }

    // The remaining read errors are reported like a missing file, without asking for a rescan.
    if (error.isNotEmpty())
        return fail ("Database file does not exist", false);

    // Files added, removed or changed while the program was closed are found by a new scan.
    // Databases without a fingerprint (older ones) are taken as they are.
    auto read = takeContentFolderSnapshot (juce::File (tree[ids::content::resourcePath].toString()));
    // The read tree names the folder that now holds the file, and the hashes cover relative paths,
    // so moving the content folder with its sizes and times kept does not in itself cause a
    // rescan.
    if (const auto stored = tree[getContentFingerprintKey()].toString(); stored.isNotEmpty())
        if (stored != read.getFingerprint())
            return fail ("Database needs rescan", true);

    // Goes through the tree at every depth. Each child is a handle to the tree's own data, so what
    // refreshInstalledPacks changes through it shows in the tree.
    std::function<void (juce::ValueTree&)> visit = [&] (juce::ValueTree& node)
    {
        for (auto child : node)
        {
            if (child.hasType (ids::content::packsInstalledRootType))
                refreshInstalledPacks (child);
            visit (child);
        }
    };
    visit (tree);

    // Has to follow the refresh, which empties the packs root and would take this node away again.
    // Index 0 puts it before the packs.
    if (auto packsRoot = tree.getChildWithName (ids::content::packsInstalledRootType); packsRoot.isValid())
        packsRoot.addChild (makeExpansionManagerNode(), 0, nullptr);

    // A cancelled refresh may have left only some of the packs in the tree, so such a tree is
    // dropped without a call to either callback.
    if (! shouldCancel())
        postTree (task.onLoaded, tree, task.onSnapshot, std::move (read));
}

// Replaces the saved children of a packs root with what its folder holds now. When no plain file
// path can be made for the root, the saved children stay as they are.
void ContentDatabaseBuilder::Worker::refreshInstalledPacks (juce::ValueTree& packsRoot) const
{
    const auto folder = getPlainFile (registry->getDiskPath (packsRoot));
    if (! folder.has_value())
        return;

    packsRoot.removeAllChildren (nullptr);
    ContentObject_PackInstalledRoot (*registry)
        .scanFolder (packsRoot, *folder, false, [this] { return shouldCancel(); }, {});

    // The list may be incomplete here. The caller checks for cancellation again before it posts,
    // so converting the packs would be wasted work.
    if (shouldCancel())
        return;

    // Older packs show as the expansions they convert to, after the others and in their order;
    // one that does not convert is left out rather than shown wrongly.
    std::vector<juce::ValueTree> olderPacks;
    // Collected first, because removing children while looping over them would disturb the loop.
    for (const auto& child : packsRoot)
        if (child.hasType (ids::content::packType))
            olderPacks.push_back (child);

    for (const auto& pack : olderPacks)
    {
        packsRoot.removeChild (pack, nullptr);
        // An empty text means that the conversion worked. With older packs A and C around an
        // expansion B, the order A, B, C becomes B, A, C, where A and C are now expansions.
        if (juce::ValueTree expansion; convertPackToExpansion (pack, expansion).isEmpty())
            packsRoot.appendChild (expansion, nullptr);
    }
}

// Scans and saves the content folder first, and only then adds the additional folders and the
// manager node, so that neither gets into the content folder's database.
void ContentDatabaseBuilder::Worker::runBuildFullDatabase (Task_BuildFullDatabase& task)
{
    const juce::File contentFolder (task.contentFolder);
    juce::ValueTree root (ids::content::rootType, { { ids::content::resourcePath, task.contentFolder },
                                                    { ids::content::modelVersion, contentModelVersion } });

    const auto cancel = [this] { return shouldCancel(); };
    if (! juce::File::isAbsolutePath (task.contentFolder))
        return postFailure (task.onFailed, "Folder does not exist: " + task.contentFolder);

    ContentFolderSnapshot read;
    // On failure the root may already hold some of its parts; it is left to go out of scope and
    // only the message is posted.
    if (const auto error = buildContentRoots (*registry, root, contentFolder, cancel, makeBuildProgress(), &read); error.isNotEmpty())
        return postFailure (task.onFailed, error);

    // The saved database never holds the installed packs: they are read from disk at every load.
    {
        // Removing the packs through an undo manager and undoing it after the write puts the same
        // nodes back, which spares a copy of the whole tree.
        juce::UndoManager undo;
        if (auto packsRoot = root.getChildWithName (ids::content::packsInstalledRootType); packsRoot.isValid())
            packsRoot.removeAllChildren (&undo);

        const auto error = writeContentDatabase (contentFolder.getChildFile (getContentDatabaseName()), root);

        // Undone before the error is looked at, and repeated until the history is empty, however
        // the removal was grouped.
        while (undo.canUndo())
            undo.undo();

        if (error.isNotEmpty())
            return postFailure (task.onFailed, error);
    }

    auto* additional = registry->getContentObjectOfClass<ContentObject_AdditionalContentRoot>();
    if (additional == nullptr)
        return postFailure (task.onFailed, "Internal Error: Missing Controller");

    // Each additional folder gets a database in its own place. One that fails to scan does not
    // fail the build.
    for (const auto& path : task.additionalFolders)
    {
        if (! juce::File::isAbsolutePath (path))
            continue;

        const juce::File folder (path);
        auto node = additional->createNodeFromFile (folder);

        // Only a scan that ran to its end is written, so a cancelled or failed one does not
        // replace a complete database. The node is appended below in either case, with what it
        // has.
        if (node.isValid() && folder.isDirectory()
            && additional->scanFolder (node, folder, true, cancel, {}).isEmpty())
            writeContentDatabase (folder.getChildFile (getPortableContentDatabaseName()), node);

        if (node.isValid())
            root.appendChild (node, nullptr);
    }

    if (auto packsRoot = root.getChildWithName (ids::content::packsInstalledRootType); packsRoot.isValid())
        packsRoot.addChild (makeExpansionManagerNode(), 0, nullptr);

    postTree (task.onBuilt, root, task.onSnapshot, std::move (read));
}

// Unlike in the full build, an error in the scan or in the write fails the whole task here, and no
// tree is delivered.
void ContentDatabaseBuilder::Worker::runScanFolder (Task_ScanFolder& task)
{
    auto* additional = registry->getContentObjectOfClass<ContentObject_AdditionalContentRoot>();
    if (additional == nullptr || registry->getContentObjectOfClass<ContentObject_Folder>() == nullptr)
        return postFailure (task.onFailed, "Internal Error: Missing Controller");

    if (! juce::File::isAbsolutePath (task.folder))
        return postFailure (task.onFailed, "Folder does not exist: " + task.folder);

    const juce::File folder (task.folder);
    auto node = additional->createNodeFromFile (folder);
    if (! node.isValid())
        return postFailure (task.onFailed, "Folder does not exist: " + task.folder);

    if (const auto error = additional->scanFolder (node, folder, true, [this] { return shouldCancel(); }, {});
        error.isNotEmpty())
        return postFailure (task.onFailed, error);

    // Saved before it is posted, because the tree belongs to the message thread once it has been
    // handed over.
    if (const auto error = writeContentDatabase (folder.getChildFile (getPortableContentDatabaseName()), node);
        error.isNotEmpty())
        return postFailure (task.onFailed, error);

    postTree (task.onScanned, node);
}

// Returns an empty text on success. Roots are appended even when their scan reports an error, so
// after a failure the caller must throw the tree away.
juce::String buildContentRoots (const ContentTypeRegistry& registry, juce::ValueTree& root, const juce::File& contentFolder,
                                const ScanShouldCancel& shouldCancel, const ScanProgress& progress, ContentFolderSnapshot* read)
{
    if (! contentFolder.isDirectory())
        return "Folder does not exist: " + contentFolder.getFullPathName();

    // Comes before the snapshot, so that whatever it adds below the snapshot's roots is already
    // part of the fingerprint. Done later, it could make the next load see a change.
    createContentFolders (contentFolder);

    // Read before the scan: a file changed while it runs makes the next start scan again.
    auto snapshot = takeContentFolderSnapshot (contentFolder);
    // The fingerprint has to be taken before the snapshot is moved out on the next lines.
    root.setProperty (getContentFingerprintKey(), snapshot.getFingerprint(), nullptr);
    if (read != nullptr)
        *read = std::move (snapshot);

    const auto userFolder = contentFolder.getChildFile ("User");
    const auto packsFolder = contentFolder.getChildFile ("Packs Installed");
    const auto mapsFolder = contentFolder.getChildFile (getMapsFolderName());

    auto* folders = registry.getContentObjectOfClass<ContentObject_Folder>();
    auto* shortcuts = registry.getContentObjectOfClass<ContentObject_ShortcutFolder>();
    auto* maps = registry.getContentObjectOfClass<ContentObject_MapsRoot>();
    if (folders == nullptr || shortcuts == nullptr || maps == nullptr)
        return "Internal Error: Missing Controller";

    const auto legacy = getLegacyDrumKitsFolder();
    // A kits folder inside "User", or the same as it, is already shown by the scan of "User" and
    // would appear twice. One without a single matching kit file is not shown.
    const auto showLegacy = legacy.isDirectory() && ! legacy.isAChildOf (userFolder) && legacy != userFolder
                            && countEntries (legacy, "*.qkd", juce::File::findFiles) > 0;

    // Runs before the packs folder is read, so the preparation and the scan both see the folder as
    // this call leaves it.
    restoreInterruptedExpansionInstalls (packsFolder);

    // The maps folder is not among them; its items are read by the scan itself.
    juce::Array<juce::File> itemFolders { userFolder, packsFolder };
    if (showLegacy)
        itemFolders.add (legacy);

    PreparedContentNodes prepared;
    if (! prepared.prepare (registry, itemFolders, shouldCancel, progress))
        return "File scan was cancelled";

    // Declared after the prepared nodes and so destroyed before them. It lasts until the function
    // returns, so that the scans below can take nodes through PreparedContentNodes::takePrepared.
    const PreparedContentNodes::Scope useThePreparedNodes (prepared);

    juce::String result;
    {
        auto user = folders->createNodeFromFile (userFolder);
        result = folders->scanFolder (user, userFolder, true, shouldCancel, progress);
        root.appendChild (user, nullptr);
    }

    if (showLegacy)
    {
        auto shortcut = shortcuts->createNodeFromFile (legacy);
        // Replaces the folder's own name as the shown one. The shortcut finds its folder through
        // the stored target, so the name is free to differ.
        shortcut.setProperty (ids::content::name, "Quarn 1 Drum Kits", nullptr);
        result = shortcuts->scanFolder (shortcut, legacy, true, shouldCancel, progress);
        root.appendChild (shortcut, nullptr);
    }

    if (result.isEmpty())
    {
        // The packs type supplies the node and the plain folder scan fills it, at every depth. The
        // refresh at load time uses the packs type's own scan of one level.
        auto packs = ContentObject_PackInstalledRoot (registry).createNodeFromFile (packsFolder);
        result = ContentObject_Folder (registry).scanFolder (packs, packsFolder, true, shouldCancel, progress);
        root.appendChild (packs, nullptr);
    }

    if (result.isEmpty())
    {
        auto mapsRoot = maps->createNodeFromFile (mapsFolder);
        result = maps->scanFolder (mapsRoot, mapsFolder, true, shouldCancel, progress);
        root.appendChild (mapsRoot, nullptr);
    }

    return result;
}

const juce::Identifier& getContentFingerprintKey()
{
    return ids::content::contentFingerprint;
}

// Adding the hashes makes the result independent of their order, and the sum simply wraps. The
// number of entries is mixed in too. A snapshot without entries still gives some text, so an empty
// property can stand for a database without a fingerprint.
juce::String ContentFolderSnapshot::getFingerprint() const
{
    std::uint64_t sum = 0;
    for (const auto& entry : entries)
        sum += entry.second;

    return juce::String::toHexString (static_cast<juce::int64> (mix (sum ^ mix (static_cast<std::uint64_t> (entries.size())))));
}

std::vector<SnapshotRoot> getContentSnapshotRoots (const juce::File& contentFolder)
{
    const auto userFolder = contentFolder.getChildFile ("User");
    std::vector<SnapshotRoot> roots { { userFolder, "User/" }, { contentFolder.getChildFile (getMapsFolderName()), "Maps/" } };

    // Listed even when the folder does not exist, in which case it adds no entries. Kits that
    // appear there later then change the fingerprint.
    const auto legacy = getLegacyDrumKitsFolder();
    if (! legacy.isAChildOf (userFolder) && legacy != userFolder)
        roots.push_back ({ legacy, "Legacy/" });

    return roots;
}

std::vector<SnapshotRoot> getAdditionalSnapshotRoots (const std::vector<juce::String>& folders)
{
    std::vector<SnapshotRoot> roots;
    for (const auto& folder : folders)
        if (juce::File::isAbsolutePath (folder))
            roots.push_back ({ juce::File (folder), "Additional/" + std::to_string (roots.size()) + "/" });

    return roots;
}

// The map is keyed by full path, so an entry reached through two overlapping roots is held once,
// with the hash from the later root.
ContentFolderSnapshot takeSnapshot (const std::vector<SnapshotRoot>& roots)
{
    ContentFolderSnapshot snapshot;
    for (const auto& root : roots)
        addFolderToSnapshot (root.folder, root.label, snapshot);

    return snapshot;
}

ContentFolderSnapshot takeContentFolderSnapshot (const juce::File& contentFolder)
{
    return takeSnapshot (getContentSnapshotRoots (contentFolder));
}

// Updates one entry in place, so that a single change does not need a walk through all roots. The
// first root that contains the path is the one used.
void refreshSnapshotAt (ContentFolderSnapshot& snapshot, const std::vector<SnapshotRoot>& roots, const juce::File& entry)
{
    namespace fs = std::filesystem;
    const auto path = entry.getFullPathName().toStdString();

    for (const auto& root : roots)
    {
        const auto rootPath = root.folder.getFullPathName().toStdString();
        // The slash test keeps out neighbours that merely begin alike: for root "/c/User",
        // "/c/User2/x" has a "2" where the slash must be. The root itself is no entry and is
        // passed over too.
        if (path.size() <= rootPath.size() || path.compare (0, rootPath.size(), rootPath) != 0 || path[rootPath.size()] != '/')
            continue;

        // A hidden entry, or one inside a hidden folder, is in no snapshot.
        if (path.find ("/.", rootPath.size()) != std::string::npos)
            return;

        // What was there goes: the entry and everything below it, kept in order after it.
        snapshot.entries.erase (path);
        // The slash matters for the order of the map: "/c/A b" sorts between "/c/A" and "/c/A/x",
        // since a space comes before a slash. Starting at "/c/A/" skips that neighbour and reaches
        // exactly the entries below the folder.
        const auto below = path + "/";
        auto first = snapshot.entries.lower_bound (below);
        auto last = first;
        while (last != snapshot.entries.end() && last->first.compare (0, below.size(), below) == 0)
            ++last;
        snapshot.entries.erase (first, last);

        std::error_code error;
        const fs::directory_entry found (fs::path (path), error);
        // The old entries are already erased, so for something deleted there is nothing left to
        // do.
        if (error || ! found.exists (error))
            return;

        std::error_code typeError;
        const auto isDirectory = found.is_directory (typeError);
        const auto labelHash = hashLabel (root.label);
        // Uses the same label and root length as a full snapshot. With any others the hash of an
        // unchanged file would differ and show as a change.
        snapshot.entries[path] = hashEntry (labelHash, rootPath.size(), path, isDirectory);
        // A linked folder counts by its name only, as in the full walk, which does not follow
        // links either.
        if (isDirectory && ! found.is_symlink (typeError))
            addEntriesBelow (found.path(), rootPath.size(), labelHash, snapshot);
        return;
    }
}

juce::String fingerprintContentFolder (const juce::File& contentFolder)
{
    return takeContentFolderSnapshot (contentFolder).getFingerprint();
}
} // namespace model
