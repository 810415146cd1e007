#pragma once

#include "model/content/ContentIndex.h"
#include "model/content/ContentObject.h"

#include <deque>

namespace model
{
/** The worker thread "AsyncDatabaseLoader": reads saved content databases, builds content
    trees from disk and scans additional folders, one task at a time in the order queued.
    Every task builds a tree of its own and posts it, or a failure, to the message thread,
    with the tree's listing made here beside it; it never touches a tree that is shown. */
class ContentDatabaseBuilder : private juce::Thread
{
public:
    using TreeCallback = std::function<void (juce::ValueTree&, ContentListing&)>;
    using LoadFailedCallback = std::function<void (juce::Result&, bool needsRescan)>;
    using FailedCallback = std::function<void (juce::Result&)>;
    using ProgressCallback = std::function<void (double share)>;

    explicit ContentDatabaseBuilder (const ContentTypeRegistry& registry);

    /** Stops the thread (waiting up to ten seconds); tasks that never ran call nothing. */
    ~ContentDatabaseBuilder() override;

    void queueLoadDatabase (const juce::String& databasePath, TreeCallback onLoaded, LoadFailedCallback onFailed);
    void queueBuildFullDatabase (const juce::String& contentFolderPath, std::vector<juce::String> additionalFolders,
                                 TreeCallback onBuilt, FailedCallback onFailed);
    void queueScanFolder (const juce::String& folderPath, TreeCallback onScanned, FailedCallback onFailed);

    /** Called on the message thread as a full build reads the content's files: 0 when it
        starts, then the share of the files read, 1 when all are read. */
    void setProgressCallback (ProgressCallback callback);

    /** Asks a running task to stop at its next check and waits for the thread. */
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

    void run() override;
    void enqueue (std::unique_ptr<TaskBase> task);

    void runLoadDatabase (Task_LoadDatabase&);
    void runBuildFullDatabase (Task_BuildFullDatabase&);
    void runScanFolder (Task_ScanFolder&);
    void refreshInstalledPacks (juce::ValueTree& packsRoot) const;

    bool shouldCancel() const { return threadShouldExit(); }

    ScanProgress makeBuildProgress();

    const ContentTypeRegistry& registry;
    ProgressCallback progressCallback;
    std::deque<std::unique_ptr<TaskBase>> tasks;
    juce::CriticalSection queueLock;
    juce::WaitableEvent wakeEvent;
};

/** Appends the content roots of the folder to an empty root: "User", the first-generation
    kits when there are any, "PacksInstalledRoot" and the maps root. The item files are read
    on several threads first; progress counts them (files read, all files). */
juce::String buildContentRoots (const ContentTypeRegistry& registry, juce::ValueTree& root, const juce::File& contentFolder,
                                const ScanShouldCancel& shouldCancel, const ScanProgress& progress);

/** A summary of what a build reads from the content folder: the relative path of every
    visible entry below "User", the maps folder and the legacy kits folder (when it lies outside
    "User"), with the size and modification time of each file. Adding, removing, renaming or
    rewriting an item changes it; the order of a listing does not. Installed packs are read from
    disk at every load and are left out. */
juce::String fingerprintContentFolder (const juce::File& contentFolder);

/** "content_fingerprint": the root property where a full build keeps the fingerprint it read. */
const juce::Identifier& getContentFingerprintKey();
} // namespace model
