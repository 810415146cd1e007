#include "BrowserModel.h"

#include "data/BackgroundJob.h"
#include "model/content/BrowserModelDetail.h"
#include "platform/FolderWatch.h"
#include "platform/PathText.h"

#include <atomic>

// The browser model's look at its folders: what the system tells of changes, the folders as the
// tree shows them, and the judgement whether a change is someone else's.
namespace model
{
namespace
{
/** SQLite's own files beside a pack or map being written: never content. */
bool isDatabaseCompanion (const std::string& path)
{
    for (const std::string suffix : { "-journal", "-wal", "-shm" })
        if (path.size() > suffix.size() && path.compare (path.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;

    return false;
}

bool isSameOrBelow (const std::string& path, const std::string& folder)
{
    return path.compare (0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

/** Where the system tells of changes, a change is looked at this long after the first notice;
    where it does not, the folders are looked at this often, one walk of their entries each time.
    Either way a kit saved beside this program shows within seconds. */
constexpr int defaultFolderRestMs = 1000;
constexpr int defaultFolderPollMs = 3000;
std::atomic<int> folderRestMs { defaultFolderRestMs };
std::atomic<int> folderPollMs { defaultFolderPollMs };
} // namespace

bool browser_model_detail::folderChangesExplained (const ContentFolderSnapshot& before, const ContentFolderSnapshot& after,
                                                   const std::string& maps)
{
    const auto explained = [&] (const std::string& path, bool rewritten)
    { return isDatabaseCompanion (path) || (rewritten && isSameOrBelow (path, maps)); };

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

ScopedContentWatchInterval::ScopedContentWatchInterval (int milliseconds)
    : previous (folderRestMs.exchange (milliseconds)), previousPoll (folderPollMs.exchange (milliseconds))
{
}

ScopedContentWatchInterval::~ScopedContentWatchInterval()
{
    folderRestMs = previous;
    folderPollMs = previousPoll;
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

    folderWatch =
        platform::FolderWatch::create (folders,
                                       [this, weak, pending = noticePending] (platform::FolderWatch::Notice notice)
                                       {
                                           if (notice == platform::FolderWatch::Notice::changed && pending->exchange (true))
                                               return;

                                           juce::MessageManager::callAsync (
                                               [this, weak, pending, notice]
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
    folderCheck.start<Look> (
        [folder = juce::File (contentFolder), additional = additionalContentFolders] (data::BackgroundJob::Control&) {
            return Look { takeContentFolderSnapshot (folder), takeSnapshot (getAdditionalSnapshotRoots (additional)) };
        },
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
} // namespace model
