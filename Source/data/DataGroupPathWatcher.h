#pragma once

#include "DataGroup.h"

#include <functional>
#include <memory>

namespace data
{
/** Follows every group of type T found at a dotted path of type names below a root,
    such as "Application.DrumKit" below the Core, now and whenever the model changes:
    the engine controllers exist before the model tree does and must pick up (and let
    go of) the groups they serve as they come and go.

    One watcher per path level, each watching the children of one group. An
    intermediate level follows the most recently added child of its type name.

    Losses: the model announces a removed group's descendants before the group itself,
    deepest first, so when an ancestor is removed the last level still hears its groups
    go and reports them lost before its own level is dropped. Owners can therefore rely
    on onLost to release everything onFound handed them. Nothing is reported when the
    watcher itself is destroyed. Message thread only. */
template <typename T>
class DataGroupPathWatcher
{
public:
    using Callback = std::function<void (T&)>;

    DataGroupPathWatcher (DataGroup& rootGroup, const juce::String& dottedPath, Callback onFoundToUse, Callback onLostToUse)
        : DataGroupPathWatcher (rootGroup, juce::StringArray::fromTokens (dottedPath, ".", {}),
                                std::move (onFoundToUse), std::move (onLostToUse))
    {
    }

    DataGroupPathWatcher (DataGroup& rootGroup, juce::StringArray pathToWatch, Callback onFoundToUse, Callback onLostToUse)
        : root (rootGroup), path (std::move (pathToWatch)), onFound (std::move (onFoundToUse)), onLost (std::move (onLostToUse))
    {
        path.removeEmptyStrings();

        if (path.isEmpty())
            return;

        for (int i = 0; i < root.getNumChildGroups(); ++i)
            childAdded (root.getChildGroup (i));

        root.addChildAddedCallback (subscriptions, [this] (DataGroup* g) { childAdded (g); }, &ownerTag);
        root.addChildRemovedCallback (subscriptions, [this] (DataGroup* g) { childRemoved (g); }, &ownerTag);
    }

    DataGroupPathWatcher (const DataGroupPathWatcher&) = delete;
    DataGroupPathWatcher& operator= (const DataGroupPathWatcher&) = delete;

    DataGroup& getRoot() const noexcept { return root; }

private:
    void childAdded (DataGroup* group)
    {
        if (group == nullptr || group->getTypeName() != path[0])
            return;

        if (path.size() == 1)
        {
            if (auto* typed = dynamic_cast<T*> (group); typed != nullptr && onFound)
                onFound (*typed);
            return;
        }

        auto rest = path;
        rest.remove (0);
        // The old level goes first: a replaced subtree must not stay subscribed while the
        // new level reports its groups.
        childWatcher.reset();
        childWatcher = std::make_unique<DataGroupPathWatcher> (*group, rest, onFound, onLost);
    }

    void childRemoved (DataGroup* group)
    {
        if (group == nullptr)
            return;

        if (childWatcher != nullptr && &childWatcher->getRoot() == group)
        {
            childWatcher.reset();
            return;
        }

        if (path.size() == 1 && group->getTypeName() == path[0])
            if (auto* typed = dynamic_cast<T*> (group); typed != nullptr && onLost)
                onLost (*typed);
    }

    DataGroup& root;
    juce::StringArray path;
    std::unique_ptr<DataGroupPathWatcher> childWatcher;
    Callback onFound, onLost;
    CallbackHandles subscriptions;
    const char ownerTag = 0;
};
} // namespace data
