#pragma once

#include "model/content/ContentIndex.h"
#include "model/content/ContentObject.h"
#include "data/TaskQueue.h"

#include <deque>
#include <map>
#include <string>

namespace model
{
/** What fingerprintContentFolder (below) sums, entry by entry: each entry's full path with the hash of
    its relative path, size and modification time. Two snapshots tell which entries changed. */
struct ContentFolderSnapshot
{
    std::map<std::string, std::uint64_t> entries;

    /** Equal to fingerprintContentFolder of the folder as the snapshot found it. */
    juce::String getFingerprint() const;
};

/** Reads saved content databases, builds content trees from disk and scans additional folders,
    one task at a time in the order queued, on the job threads' reads lane ("AsyncDatabaseLoader").
    Every task builds a tree of its own and posts it, or a failure, to the message thread,
    with the tree's listing made beside it; it never touches a tree that is shown. What a
    task reads with (its queue, the content types) it shares: a task stuck in a read is left to
    end on its own at a stop, so that neither the browser's end nor the quit waits for it. */
class ContentDatabaseBuilder
{
public:
    using TreeCallback = std::function<void (juce::ValueTree&, ContentListing&)>;
    using LoadFailedCallback = std::function<void (juce::Result&, bool needsRescan)>;
    using FailedCallback = std::function<void (juce::Result&)>;
    using ProgressCallback = std::function<void (double share)>;
    /** Called on the message thread just before the tree of the content folder is delivered,
        with the folder as the task read it. */
    using SnapshotCallback = std::function<void (ContentFolderSnapshot&)>;

    explicit ContentDatabaseBuilder (std::shared_ptr<const ContentTypeRegistry> registry);

    /** Stops as stop does; tasks that never ran call nothing. */
    ~ContentDatabaseBuilder();

    ContentDatabaseBuilder (const ContentDatabaseBuilder&) = delete;
    ContentDatabaseBuilder& operator= (const ContentDatabaseBuilder&) = delete;

    void queueLoadDatabase (const juce::String& databasePath, TreeCallback onLoaded, LoadFailedCallback onFailed,
                            SnapshotCallback onSnapshot = {});
    void queueBuildFullDatabase (const juce::String& contentFolderPath, std::vector<juce::String> additionalFolders,
                                 TreeCallback onBuilt, FailedCallback onFailed, SnapshotCallback onSnapshot = {});
    void queueScanFolder (const juce::String& folderPath, TreeCallback onScanned, FailedCallback onFailed);

    /** Called on the message thread as a full build reads the content's files: 0 when it
        starts, then the share of the files read, 1 when all are read. */
    void setProgressCallback (ProgressCallback callback);

    /** Asks a running task to stop at its next check without waiting for it: one still running
        ends on its own, and what it delivers is still posted. Tasks queued and not yet run are
        dropped; tasks queued later run in a queue of their own, never behind a stuck one. */
    void stop();

    struct TaskBase
    {
        virtual ~TaskBase() = default;
        int kind = 0;
    };

private:
    struct Task_LoadDatabase;
    struct Task_BuildFullDatabase;
    struct Task_ScanFolder;
    class Worker;

    void enqueue (std::unique_ptr<TaskBase> task);

    const std::shared_ptr<const ContentTypeRegistry> registry;
    ProgressCallback progressCallback;
    std::unique_ptr<data::TaskQueue> queue;
    std::shared_ptr<Worker> worker;
};

/** Appends the content roots of the folder to an empty root: "User", the first-generation
    kits when there are any, "PacksInstalledRoot" and the maps root. The item files are read
    on several threads first; progress counts them (files read, all files). The folder as the
    build found it before reading goes to read when given. */
juce::String buildContentRoots (const ContentTypeRegistry& registry, juce::ValueTree& root, const juce::File& contentFolder,
                                const ScanShouldCancel& shouldCancel, const ScanProgress& progress,
                                ContentFolderSnapshot* read = nullptr);

/** A summary of what a build reads from the content folder: the relative path of every
    visible entry below "User", the maps folder and the legacy kits folder (when it lies outside
    "User"), with the size and modification time of each file. Adding, removing, renaming or
    rewriting an item changes it; the order of a listing does not. Installed packs are read from
    disk at every load and are left out. */
juce::String fingerprintContentFolder (const juce::File& contentFolder);

/** Also removes, on its way through the folders, the hidden temporary files that killed saves
    of this program left there (platform::removeStalePartialFile). */
ContentFolderSnapshot takeContentFolderSnapshot (const juce::File& contentFolder);

/** A folder a snapshot reads, with the label its entries are summed under. */
struct SnapshotRoot
{
    juce::File folder;
    std::string label;
};

/** The folders takeContentFolderSnapshot reads. */
std::vector<SnapshotRoot> getContentSnapshotRoots (const juce::File& contentFolder);

/** The additional content folders, read the same way, each under a label of its own. */
std::vector<SnapshotRoot> getAdditionalSnapshotRoots (const std::vector<juce::String>& folders);

ContentFolderSnapshot takeSnapshot (const std::vector<SnapshotRoot>& roots);

/** Reads the entry again, and everything below it, as a snapshot of the roots would find it
    now; an entry gone takes what was below it along. Nothing for an entry outside the roots. */
void refreshSnapshotAt (ContentFolderSnapshot& snapshot, const std::vector<SnapshotRoot>& roots, const juce::File& entry);

/** "content_fingerprint": the root property where a full build keeps the fingerprint it read. */
const juce::Identifier& getContentFingerprintKey();
} // namespace model
