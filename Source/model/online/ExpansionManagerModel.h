#pragma once

#include "data/DataGroup.h"
#include "data/DataValue.h"
#include "data/LifetimeGuard.h"
#include "data/TaskQueue.h"
#include "model/content/ExpansionInstaller.h"
#include "online/OnlineTaskManager.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <unordered_map>

namespace online
{
class UserAccount;
}

namespace model
{
class BrowserModel;
class Expansions_FilterBase;

/** The expansion store's model, a child of the Core: every expansion that is installed or offered
    by the store, one item per id, and the filtered, sorted list the store's views show. */
class ExpansionManagerModel : public data::DataGroup, private juce::ValueTree::Listener
{
public:
    static constexpr const char* typeName = "ExpansionManager";
    static constexpr int schemaVersion = 2022100400;

    /** Only one expansion downloads at a time. */
    static constexpr const char* downloadTaskGroup = "DownloadAndInstallExpansion";

    class ExpansionItem
    {
    public:
        enum Type : int { Installed = 0, Store = 1 };
        enum InstallState : int { Idle = 0, Installing = 1, Finished = 2, Failed = 3 };

        ExpansionItem() = default;

        juce::ValueTree getTree (int type) const;

        /** Ignores a valid tree that is not a "metadata" tree. */
        void setTree (const juce::ValueTree& tree, int type);
        bool hasAnyTree() const { return installedTree.isValid() || storeTree.isValid(); }

        bool isUpdateAvailable() const noexcept { return updateAvailable; }
        void refreshUpdateAvailable();

        int getState() const noexcept { return state; }
        void setState (int newState);

        const juce::String& getProgressText() const noexcept { return progressText; }
        void setProgressText (const juce::String& text);

        data::CallbackList<juce::String&> onProgressTextChanged;
        juce::String errorMessage;
        data::CallbackList<> onStateChanged;

    private:
        juce::ValueTree installedTree;
        juce::ValueTree storeTree;
        bool updateAvailable = false;
        int state = Idle;
        juce::String progressText;

        JUCE_DECLARE_NON_COPYABLE (ExpansionItem)
    };

    struct ExpansionItemDeleting
    {
        ExpansionItem& item;
        ExpansionItem::Type type;
    };

    enum NotificationType : int { Success = 0, Error = 3 };

    using Filters = std::vector<std::unique_ptr<Expansions_FilterBase>>;
    using SortFunction = std::function<bool (const juce::ValueTree&, const juce::ValueTree&)>;

    ExpansionManagerModel();
    ~ExpansionManagerModel() override;

    juce::String getDescription() const override;

    /** Follows the account's login state; nothing changes when it is the account already followed. */
    void setUserAccount (online::UserAccount* account);

    /** Follows the browser's content; nothing changes when it is the browser already followed. */
    void setBrowserModel (BrowserModel* browser);

    /** Stops following the browser, then the account. */
    void disconnect();

    online::UserAccount* getUserAccount() const noexcept { return userAccount; }
    BrowserModel* getBrowserModel() const noexcept { return browserModel; }

    void setStoreViewOpen (bool isOpen) noexcept { storeViewOpen = isOpen; }
    bool isAvailableListRequested() const noexcept { return availableListRequested; }

    /** Asks the store for its list while logged in; a refresh still running is cancelled, and
        its result, whatever it is, no longer changes anything. */
    void refreshAvailableExpansions();

    using AvailableListTask = online::OnlineTaskManager::Task<juce::Array<juce::ValueTree>>;
    static AvailableListTask::Result availableListJob (const juce::String& accessToken,
                                                       const network::ShouldCancelFunction& shouldCancel,
                                                       const online::OnlineTaskManager::ProgressFunction& progress);

    /** Downloads and installs the store's version of the item (also an update); one download
        runs at a time. Silently does nothing when the item, the account or the browser cannot
        take it; progress and outcome reach the item and onNotification. */
    void downloadAndInstall (ExpansionItem& item);

    /** Installs an expansion package file; an empty text on success, else the error. */
    juce::String installFromFile (const juce::File& package);

    using LocalInstallDone = std::function<void (const juce::String& error)>;

    /** As installFromFile, with the unpacking on a worker thread: progress (0 to 1) and the
        outcome (empty on success) arrive on the message thread. One local install runs at a
        time; another one waits for it. Message thread only. */
    void installFromFileInBackground (const juce::File& package, InstallProgress onProgress, LocalInstallDone onDone);

    /** Stops the local installs that run or wait; each reports cancelledInstallMessage. */
    void cancelLocalInstalls();

    /** Deletes the installed expansion's folder and its content entry. */
    void uninstall (ExpansionItem& item);

    bool isDownloadPending (const juce::String& id) const { return installTasks.count (id) > 0; }

    /** Makes sure the store's download cache exists. */
    static juce::Result createDownloadCacheFolder();

    /** Replaces the store part: items are keyed by each tree's "id"; trees without one are skipped. */
    void setAvailableExpansions (const juce::Array<juce::ValueTree>& trees);
    void clearAvailableExpansions();

    /** Takes a copy of an installed "Expansion" node's metadata; the first copy of an id stays. */
    void addInstalledExpansion (const juce::ValueTree& node);
    void removeInstalledExpansion (const juce::ValueTree& node);
    void clearInstalledExpansions();
    void removeEmptyItems();

    ExpansionItem* getItem (const juce::String& id) const;
    int getNumItems() const noexcept { return static_cast<int> (items.size()); }

    /** Rebuilds the visible list from every item that all filters accept, in the sort order. */
    void applyFilters();
    const std::vector<ExpansionItem*>& getVisibleItems() const noexcept { return visibleItems; }
    void setFilters (Filters& newFilters);
    void addFilter (std::unique_ptr<Expansions_FilterBase> filter, bool applyNow);
    void clearFilters (bool notify);
    bool hasFilters() const noexcept { return ! filters.empty(); }
    void setSortFunction (SortFunction function) { sortFunction = std::move (function); }
    juce::StringArray getFilterNames() const;

    template <typename FilterType>
    bool hasFilterOfType() const
    {
        return std::any_of (filters.begin(), filters.end(), [] (const auto& f) { return dynamic_cast<const FilterType*> (f.get()) != nullptr; });
    }

    /** What the visible list shows, told by its first filter: the store's items, the updates
        of installed items (their store side, too), or the installed items. */
    enum class ListMode
    {
        installed,
        store,
        updates
    };
    ListMode getListMode() const;
    int countMatchingItems (const Filters& filtersToTry) const;

    /** Hands a download's progress text to the item of that id while this model lives. */
    std::function<void (const juce::String&)> makeProgressFunction (const juce::String& id);

    static int getMetadataVersion (const juce::ValueTree& metadata);

    /** The states of the store and installed lists (availableExpansionsState,
        installedListPopulating). The installed list is never unavailable. */
    enum ListState
    {
        /** No account, not logged in, or the service refused the account. */
        listUnavailable = 0,
        /** Being fetched or read: views show a busy indicator. */
        listBeingMade = 1,
        /** Idle: the last list made, possibly empty. */
        listMade = 2
    };

    /** A stored list state (availableExpansionsState, installedListPopulating) read as a
        ListState; anything else, a damaged settings value among them, reads as listUnavailable. */
    static int readListState (const juce::var& value);

    /** 1 when the first tree's version is lower, -1 when higher, 0 when equal or not comparable. */
    static int compareVersions (const juce::ValueTree& first, const juce::ValueTree& second);

    data::CallbackList<> onItemsChanged;
    data::CallbackList<ExpansionItemDeleting&> onItemDeleting;
    data::CallbackList<NotificationType, juce::String> onNotification;
    data::DataValue availableExpansionsState { "available_expansions_state", listUnavailable, 1 };
    data::DataValue showUserAccountPanel { "show_user_account_panel", false, 1 };
    data::DataValue installedListPopulating { "installed_list_populating", listMade, 1 };
    data::CallbackList<> onVisibleItemsChanged;
    data::CallbackList<ExpansionItem&, ExpansionItem::Type> onShowItemDetails;

private:
    void onLoginStateChanged (const juce::var& state);
    void onBrowserContentStateChanged (const juce::var& state);
    bool stopListeningToInstalledRoot();
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    bool compareItems (const ExpansionItem& first, const ExpansionItem& second) const;
    void dropTree (ExpansionItem& item, ExpansionItem::Type type);
    void onAvailableExpansionsResult (const AvailableListTask::Result& result, int generation);

    struct DownloadJob
    {
        juce::String id, contentDataKey;
        juce::ValueTree metadata;
        juce::File installedPacksFolder;
    };
    using DownloadTask = online::OnlineTaskManager::Task<juce::File>;
    static DownloadTask::Result downloadAndInstallJob (const DownloadJob& job, const juce::String& accessToken,
                                                       const network::ShouldCancelFunction& shouldCancel,
                                                       const online::OnlineTaskManager::ProgressFunction& progress);
    void onDownloadAndInstallResult (const DownloadTask::Result& result, const juce::String& id, const juce::String& name);
    juce::File getInstalledPacksFolder (bool createIfMissing) const;

    online::UserAccount* userAccount = nullptr;
    BrowserModel* browserModel = nullptr;
    std::unordered_map<juce::String, std::unique_ptr<ExpansionItem>> items;
    juce::ValueTree installedRoot;
    bool availableListRequested = false;
    std::unique_ptr<online::OnlineTaskManager::TaskHandle> availableListTask;
    int availableListGeneration = 0;
    std::map<juce::String, std::unique_ptr<online::OnlineTaskManager::TaskHandle>> installTasks;
    bool storeViewOpen = false;
    Filters filters;
    SortFunction sortFunction;
    std::vector<ExpansionItem*> visibleItems;
    data::LifetimeGuardRAII lifetimeGuard;
    data::CallbackHandles accountSubscriptions;
    data::CallbackHandles browserSubscriptions;
    const char ownerToken = 0;

    juce::String prepareLocalInstall (const juce::File& package, juce::File& target) const;
    juce::String finishLocalInstall (const juce::File& target);

    // Counted up by each cancel; a local install stops when it differs from its start, and
    // still reports that it was cancelled.
    std::shared_ptr<std::atomic<int>> localInstallsCancelled = std::make_shared<std::atomic<int>> (0);
    // One at a time: installs write into one content folder. Last, so that its tasks are
    // cancelled before anything they report to goes; they reach this model only through the
    // lifetime guard.
    data::TaskQueue localInstalls { "Local expansion install" };
};

/** One condition of the store's visible list; its name labels the browser tab. */
class Expansions_FilterBase
{
public:
    virtual ~Expansions_FilterBase() = default;
    virtual juce::String getName() const = 0;
    virtual bool accepts (const ExpansionManagerModel::ExpansionItem& item) const = 0;
};
} // namespace model
