#pragma once

#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace data
{
class CallbackHandle;

/** Base of every callback list: what a handle needs to unsubscribe itself. */
class CallbackOwner
{
public:
    virtual ~CallbackOwner() = default;

    /** Called by the handle's destructor only. */
    virtual void removeCallback (CallbackHandle* handle) = 0;

protected:
    /** Cuts the handle's link to its list, so that destroying it later unsubscribes nothing. */
    static void detach (CallbackHandle& handle) noexcept;
};

/** One subscription: destroying the handle unsubscribes. Held through std::unique_ptr,
    so it never moves once issued. */
class CallbackHandle
{
public:
    explicit CallbackHandle (CallbackOwner& issuer) noexcept : owner (&issuer) {}

    ~CallbackHandle()
    {
        if (owner != nullptr)
            owner->removeCallback (this);
    }

    CallbackHandle (const CallbackHandle&) = delete;
    CallbackHandle& operator= (const CallbackHandle&) = delete;

    bool isSubscribed() const noexcept { return owner != nullptr; }

private:
    friend class CallbackOwner;

    CallbackOwner* owner;
};

inline void CallbackOwner::detach (CallbackHandle& handle) noexcept { handle.owner = nullptr; }

/** What subscribers keep: their own destruction ends all their subscriptions. */
using CallbackHandles = std::vector<std::unique_ptr<CallbackHandle>>;

/** The observer list of the model. Every call names a sender and skips the callbacks
    subscribed under that same owner tag, so a component that passes itself as both
    does not hear its own changes.

    Callbacks may unsubscribe any callback of the list, themselves included, while the
    list is calling, also from calls nested inside each other: removed entries are not
    called again, and they are only unlinked once the outermost call has returned, so
    no call ever walks over a freed entry. Message thread only.

    The subscriptions are made on the first add: most lists of a large model (five a
    note) never hear from anyone, and an empty list then costs a pointer. */
template <typename... Args>
class CallbackList final : public CallbackOwner
{
public:
    using Callback = std::function<void (Args...)>;

    CallbackList() = default;

    /** Handles still alive are cut loose, so that they may safely outlive the list. */
    ~CallbackList() override { detachAllHandles(); }

    CallbackList (const CallbackList&) = delete;
    CallbackList& operator= (const CallbackList&) = delete;

    std::unique_ptr<CallbackHandle> add (Callback callback, const void* ownerTag)
    {
        if (subscriptions == nullptr)
            subscriptions = std::make_unique<Subscriptions>();

        auto handle = std::make_unique<CallbackHandle> (*this);
        auto& entries = subscriptions->entries;
        entries.push_back ({ ownerTag, std::move (callback), false });
        subscriptions->handles.emplace (handle.get(), std::prev (entries.end()));
        return handle;
    }

    /** add, then keep the handle at the end of the subscriber's list. */
    void addToHandleList (CallbackHandles& handleList, Callback callback, const void* ownerTag)
    {
        handleList.push_back (add (std::move (callback), ownerTag));
    }

    void call (Args... args, const void* sender)
    {
        if (subscriptions == nullptr)
            return;

        const CallScope scope (*this);
        const auto& entries = subscriptions->entries;

        // Entries appended during the walk are reached too: the end is re-read each step,
        // and nothing is unlinked while any call of this list runs.
        for (auto entry = entries.begin(); entry != entries.end(); ++entry)
            if (! entry->removed && entry->ownerTag != sender)
                entry->callback (args...);
    }

    void removeCallback (CallbackHandle* handle) override
    {
        if (subscriptions == nullptr)
            return;

        auto& handles = subscriptions->handles;
        const auto found = handles.find (handle);
        if (found == handles.end())
            return;

        // The handle is going away now; its map slot must go at once, since a new
        // handle may be created at the same address before the call ends.
        const auto entry = found->second;
        handles.erase (found);
        unlinkOrDefer (entry);
    }

    /** Drops every subscription; the subscribers' handles stay valid and unsubscribe nothing. */
    void clear()
    {
        detachAllHandles();

        if (subscriptions == nullptr)
            return;

        if (callDepth == 0)
        {
            subscriptions->entries.clear();
            return;
        }

        for (auto& entry : subscriptions->entries)
        {
            if (! entry.removed)
            {
                entry.removed = true;
                ++numPendingRemovals;
            }
        }
    }

    int size() const noexcept { return subscriptions != nullptr ? static_cast<int> (subscriptions->handles.size()) : 0; }
    bool isCalling() const noexcept { return callDepth > 0; }

private:
    struct Entry
    {
        const void* ownerTag;
        Callback callback;
        bool removed;
    };

    using EntryList = std::list<Entry>;

    struct Subscriptions
    {
        EntryList entries;
        std::unordered_map<CallbackHandle*, typename EntryList::iterator> handles;
    };

    struct CallScope
    {
        explicit CallScope (CallbackList& l) : list (l) { ++list.callDepth; }
        ~CallScope()
        {
            if (--list.callDepth == 0)
                list.applyPendingRemovals();
        }

        CallbackList& list;
    };

    void unlinkOrDefer (typename EntryList::iterator entry)
    {
        if (callDepth > 0)
        {
            entry->removed = true;
            ++numPendingRemovals;
        }
        else
        {
            subscriptions->entries.erase (entry);
        }
    }

    void applyPendingRemovals()
    {
        if (numPendingRemovals == 0)
            return;

        subscriptions->entries.remove_if ([] (const Entry& e) { return e.removed; });
        numPendingRemovals = 0;
    }

    void detachAllHandles() noexcept
    {
        if (subscriptions == nullptr)
            return;

        for (auto& subscription : subscriptions->handles)
            detach (*subscription.first);

        subscriptions->handles.clear();
    }

    std::unique_ptr<Subscriptions> subscriptions;
    int numPendingRemovals = 0;
    int callDepth = 0;
};
} // namespace data
