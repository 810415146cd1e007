#pragma once

#include "data/BackgroundJob.h"
#include "data/DataGroup.h"
#include "data/LifetimeGuard.h"
#include "model/content/AdditionalContentMountDetector.h"
#include "model/content/ContentDatabaseBuilder.h"
#include "model/content/ContentIndex.h"
#include "model/content/ContentObject.h"
#include "model/ResourcePath.h"
#include "model/SequenceGeneration.h"
#include "platform/FolderWatch.h"

#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <set>

namespace model
{
class BrowserSettings;

/** While it lives, browsers look at their content folder this long after the system told of a
    change (and, where it tells nothing, at this interval) rather than after the usual times. */
class ScopedContentWatchInterval
{
public:
    explicit ScopedContentWatchInterval (int milliseconds);
    ~ScopedContentWatchInterval();

    ScopedContentWatchInterval (const ScopedContentWatchInterval&) = delete;
    ScopedContentWatchInterval& operator= (const ScopedContentWatchInterval&) = delete;

private:
    const int previous, previousPoll;
};

/** The content browser's model, a child of the Core: the tree of everything in the user's
    content folder, built or loaded in the background, its handlers, index, clipboard and
    selection, and the preview samples (its Sample children) that the browser and the map
    audition. Message thread only; the builder thread hands finished trees over. */
class BrowserModel : public data::DataGroup, public RandomSequenceSource, private juce::ValueTree::Listener, private juce::Timer
{
public:
    static constexpr const char* typeName = "Browser";

    /** "content_state": 0 nothing loaded yet, 1 not loaded or failed, 3 and 4 a full rebuild
        starting and running, 5 the database being read, 6 the database being saved (a value
        the followers count among the busy ones; this model never sets it), 7 loaded and indexed. */
    enum ContentState
    {
        contentNotLoadedYet = 0,
        contentNotLoaded = 1,
        contentRebuildStarting = 3,
        contentRebuilding = 4,
        contentDatabaseReading = 5,
        contentDatabaseSaving = 6,
        contentDatabaseLoaded = 7
    };

    BrowserModel();
    ~BrowserModel() override;

    juce::String getDescription() const override;

    void loadContentDatabase();
    void rebuildContentDatabase();
    juce::File getContentDatabaseFile() const;
    void addAdditionalContentFolder (const juce::String& folderPath);

    juce::Result pasteContent (juce::ValueTree target);
    bool canPasteInto (const juce::ValueTree& target) const;
    juce::String getPasteMenuText() const;
    void setClipboard (const juce::ValueTree& node) { clipboard = node; }
    const juce::ValueTree& getClipboard() const noexcept { return clipboard; }

    juce::ValueTree addNewFolder (juce::ValueTree parent, const juce::String& folderName);
    juce::Result renameContent (juce::ValueTree node, const juce::String& newName);
    juce::Result deleteContent (juce::ValueTree node);
    bool isEmbeddedContent (const juce::ValueTree& node) const;

    /** Makes the children a loaded database left unmade under this node (a kit's samples, a
        sequence's channels), as a view is about to show it. Not an edit of the content. */
    void readDeferredContent (juce::ValueTree& node);

    juce::Result revealContentFile (const juce::ValueTree& node) const;

    ContentTypeRegistry& getContentTypes() noexcept { return contentTypes; }
    const ContentTypeRegistry& getContentTypes() const noexcept { return contentTypes; }
    juce::ValueTree& getContentTree() noexcept { return contentTree; }
    ContentIndex& getContentIndex() noexcept { return contentIndex; }

    /** True from the moment the old content's nodes are reported removed until the new tree's
        nodes have been reported added (or its build failed): followers may keep what they made of
        a node until then, as the new tree may hold it again. The state changes once it is over. */
    bool isReplacingContent() const noexcept { return replacingContent; }
    AdditionalContentMountDetector& getMountDetector() noexcept { return mountDetector; }
    const juce::String& getContentFolder() const noexcept { return contentFolder; }

    /** Folders outside the content folder shown as "FolderAdditional" nodes. */
    void setAdditionalContentFolders (std::vector<juce::String> folders) { additionalContentFolders = std::move (folders); }

    void addContentTypeListener (data::CallbackHandles& handles, const juce::String& type,
                                 ContentIndex::NodeCallback onAdded, ContentIndex::NodeCallback onRemoved);

    ResourcePath getRandomDrumKit() const;
    ResourcePath getRandomSequence() const;
    /** The clip's "From Browser" generation finds the browser under the model root by this. */
    ResourcePath getRandomSequence() override { return std::as_const (*this).getRandomSequence(); }
    void getRandomLoop (bool fromSameLoop, ResourcePath& drumKit, ResourcePath& sequence) const;

    struct ChannelPick
    {
        int channelIndex = -1;
        ResourcePath sequence;
    };
    /** A pick among the channels with steps of the category. While the channels are listed
        again after an edit (see whenChannelsListed) the pick finishes that listing first. */
    ChannelPick getRandomSequenceChannel (const juce::String& category);

    /** False while the channels are being listed again, in slices beside the user's actions,
        after an edit the listing could not follow on its own. */
    bool areChannelsListed() const noexcept { return ! pickableChannelsStale; }

    /** Calls back once the channels are listed, so that a pick then never waits: at once when
        they are. A callback goes with its handle. Message thread. */
    void whenChannelsListed (data::CallbackHandles& handles, std::function<void()> callback);

    bool isContentReady() const noexcept { return contentReady; }
    bool hasContentChanged() const noexcept { return contentChanged; }

    data::DataValue contentState;
    data::DataValue fileScanProgress;
    /** "additional_folder_reads": how many additional folders are being read or scanned to be
        attached; not stored. */
    data::DataValue additionalFolderReads;
    data::DataValue showShareContentView;
    data::DataValue showCreateShareContentView;
    data::DataValue showJoinShareContentView;
    data::DataValue showShareKey;

    data::CallbackList<juce::String&> textCallbacks;
    /** Asks the content browser to save the current content of the named type ("Loop"). */
    data::CallbackList<juce::String&> saveContentRequested;
    data::CallbackList<juce::ValueTree&> contentNameChanged;
    data::DataValue showPackCreateScreen;

    std::set<juce::ValueTree*> selectedContent;
    data::CallbackList<std::set<juce::ValueTree*>&> selectionChanged;

private:
    void settingsAttached (BrowserSettings* settings);
    void settingsDetached (BrowserSettings* settings);
    void contentFolderChanged (const juce::var& value);
    void adoptTree (juce::ValueTree& delivered, ContentListing& listing);
    void adoptLoadedTree (juce::ValueTree& delivered, ContentListing& listing);
    void releaseChildrenOfContentTree();
    /** Empties the index and the channel lists, their references to the nodes let go of in slices. */
    void letGoOfListedNodes();
    void loadFailed (bool needsRescan);
    /** Appends a delivered folder node, or fills a watched one, with the listing the builder's
        thread made of it: the tree's own walk of each added node is left out, which for a
        folder of 200,000 items held the message thread for as long as the main tree's did.
        The listing is then taken a slice at a time; whenListed hears whether the folder was
        still in the tree once it was all taken. */
    void attachListedContent (juce::ValueTree& delivered, ContentListing& listing, std::function<void (bool)> whenListed);
    void fillListedContent (juce::ValueTree& node, juce::ValueTree& delivered, ContentListing& listing);
    void queueListing (const juce::ValueTree& root, ContentListing& listing, std::function<void (bool)> whenListed);
    void continueListings();
    /** The tree is replaced: what was still to be listed belongs to the old one. */
    void dropPendingListings();
    void additionalFolderReadEnded();
    void setState (int state);
    int getState() const;
    void saveDatabaseAtShutdown();
    void stopFolderWatchBesideTheMessageThread();

    /** Other programs (a second instance, a file manager) change the content folder too: the
        system tells of changes in the content and additional folders, the folders are then
        looked at off the message thread, and a change this program did not make through its
        tree is scanned in. Where the system tells nothing, they are looked at now and then. */
    void watchContentFolders();
    void folderNoticed (platform::FolderWatch::Notice notice);
    void pollFolders();
    void scheduleFolderCheck();
    void timerCallback() override;
    void checkFolders();
    void adoptSnapshot (ContentFolderSnapshot& read);
    void folderSnapshotTaken (ContentFolderSnapshot& content, ContentFolderSnapshot& additional, int changesBefore);
    /** This program's tree changes are told apart from others' by what they left on disk: the
        entries where one went are read again into the folder as the tree shows it, so that only
        what differs from that later is someone else's. */
    void noteWrittenAt (const juce::File& entry);
    /** The entries directly in the folder that are gone (a rename or removal of ours). */
    void noteGoneFrom (const juce::File& folder);
    std::optional<juce::File> holderFileOf (const juce::ValueTree& node) const;
    std::optional<juce::File> removedFileOf (const juce::ValueTree& parent, const juce::ValueTree& child) const;
    /** Made again only when asked after a change of ours: each edit would otherwise walk every
        entry of a large folder's snapshot on the message thread. */
    const juce::String& getShownFingerprint();

    /** The folders a destructive step may touch: inside the content, additional and legacy kit
        folders, or one of those folders itself when asked. */
    bool liesInsideContent (const juce::File& file, bool orIsARoot) const;
    juce::String checkInsideContent (const juce::ValueTree& node) const;

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override;
    void valueTreeRedirected (juce::ValueTree&) override;
    void contentTreeChanged();

    juce::ValueTree contentTree;
    juce::String contentFolder;
    std::vector<juce::String> additionalContentFolders;
    BrowserSettings* browserSettings = nullptr;
    /** Shared with the builder's thread, which may outlive this model when a read holds it. */
    const std::shared_ptr<ContentTypeRegistry> sharedContentTypes = std::make_shared<ContentTypeRegistry>();
    ContentTypeRegistry& contentTypes = *sharedContentTypes;
    bool contentChanged = false;
    ContentDatabaseBuilder databaseBuilder;
    AdditionalContentMountDetector mountDetector;
    bool contentReady = false;
    bool replacingContent = false;
    juce::ValueTree clipboard;
    int lastChannelPick = -1;
    void markChannelsChangedIn (const juce::ValueTree& sequence);
    void relistStaleSequences();
    /** The stored channels with at least one step, by category. Made with a delivered tree on
        the builder's thread, kept up as items come and go, and walked again only after a
        channel itself changed. */
    PickableChannels pickableChannels;
    bool readingDeferredContent = false;
    /** While a listed folder goes in: its nodes are indexed from its listing afterwards. */
    bool attachingListedContent = false;

    /** An attached folder's listing, taken into the index and the channel picks in slices. */
    struct PendingListing
    {
        juce::ValueTree root;
        ContentListing listing;
        int sequenceOffset = -1;
        std::function<void (bool)> whenListed;
    };
    std::deque<PendingListing> pendingListings;
    struct ListingTimer final : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    };
    ListingTimer listingTimer;
    bool pickableChannelsStale = true;
    /** Lists every channel again once the listing went stale, a slice per tick. */
    PickableChannelsWalk channelWalk;
    ListingTimer channelWalkTimer;
    std::unique_ptr<data::CallbackList<>> channelsListed = std::make_unique<data::CallbackList<>>();
    void listChannelsAgain();
    void continueChannelWalk();
    void takeWalkedChannels();
    /** Sequences whose own channels changed since they were listed: the next pick lists these
        again instead of walking the whole tree, which at 200,000 items held the message thread
        for over 100 ms after one edit. */
    std::vector<juce::ValueTree> staleSequences;
    ContentIndex contentIndex;
    /** The folder as the tree shows it: as read, with what this program's own changes left since. */
    ContentFolderSnapshot shownFolder;
    juce::String shownFingerprint;
    bool shownFingerprintStale = false;
    /** The additional folders as first looked at after a load, with our changes since. */
    std::optional<ContentFolderSnapshot> shownAdditional;
    /** A changed folder is judged once two looks in a row find it the same, so that a save
        still being written is not taken for the change. */
    std::optional<std::pair<juce::String, juce::String>> unsettledFingerprints;
    /** Counts this program's changes: a look that began before one is not judged. */
    int ownChangeCount = 0;
    std::unique_ptr<platform::FolderWatch> folderWatch;
    std::vector<juce::String> watchedRoots;
    bool pollingFolders = false;
    bool checkAgain = false;
    /** Set by the watch thread when it hands a notice on, cleared when the notice arrives: one
        notice waits on the message thread at a time. */
    std::shared_ptr<std::atomic<bool>> noticePending = std::make_shared<std::atomic<bool>> (false);
    data::BackgroundJob folderCheck { "Content folder check" };
    data::LifetimeGuardRAII lifetimeGuard;
    data::CallbackHandles settingsHandles, groupHandles;
    const char ownerTag = 0;
};
} // namespace model
