#include "ContentIndex.h"

#include "data/CompactTree.h"
#include "model/content/ContentObject.h"
#include "model/content/HelperThreads.h"
#include "platform/UsableCores.h"

#include <atomic>
#include <cstring>
#include <type_traits>

namespace model
{
namespace
{

const std::vector<juce::Identifier>& getIndexedIdentifiers()
{
    static const std::vector<juce::Identifier> types { ids::content::mapType, ids::content::drumKitType,
                                                       ids::content::sequenceType };
    return types;
}

/** A channel has steps when any digit of its preview, a string of binary digits, is 1. */
bool hasSteps (const juce::var* preview)
{
    return preview != nullptr && preview->toString().containsChar ('1');
}

juce::String categoryOf (const juce::var* category)
{
    return category != nullptr ? category->toString() : juce::String();
}

/** The place of the node's type among the indexed types, -1 for any other. Compared in the
    node, not on a copy of its type: copying the type copies its name, a locked count change
    on a string every node shares. */
int indexedTypeOf (const juce::ValueTree& node)
{
    const auto& types = getIndexedIdentifiers();
    for (size_t i = 0; i < types.size(); ++i)
        if (node.hasType (types[i]))
            return static_cast<int> (i);
    return -1;
}

/** Has the processor fetch a node's children ahead of a walk over them. Each step of a walk
    takes a reference to a child: a locked change of the child's count, which waits for the
    child's memory and keeps the next child from being fetched in the meantime. In a rebuilt
    tree, whose items were made one by one between their samples and so lie apart, those waits
    were most of the walk (200,000 items: 67-75 ms, against 26-31 ms for a loaded tree whose
    items lie together). The framework's iterator holds nothing but the address of the node's
    list of children: that list is read here for the hints alone. */
class ChildPrefetch
{
public:
    /** For a walk of the node's children from the first given on. */
    ChildPrefetch (const juce::ValueTree& node, int first) : numChildren (node.getNumChildren())
    {
        using Iterator = juce::ValueTree::Iterator;
        static_assert (sizeof (Iterator) == sizeof (children) && std::is_trivially_copyable_v<Iterator>);
        // A layout read this way holds only for the framework release it was read from: a newer
        // one must be looked at again before this builds.
        static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0, "check juce::ValueTree::Iterator's layout again");
        const auto begin = node.begin();
        std::memcpy (&children, &begin, sizeof (children));
        for (int i = first; i < std::min (first + distance, numChildren); ++i)
            fetch (children[i]);
    }

    /** Call as the walk reaches the child. */
    void reached (int index) const noexcept
    {
        if (index + distance < numChildren)
            fetch (children[index + distance]);
    }

private:
    /** A node's count and type lie in its first line, what a move of a reference to it reads
        may lie in the next. */
    static void fetch (void* node) noexcept
    {
        __builtin_prefetch (node, 1);
        __builtin_prefetch (static_cast<char*> (node) + 64, 0);
    }

    /** Enough to cover a fetch from memory with the work of a step. */
    static constexpr int distance = 16;
    const int numChildren;
    void* const* children = nullptr;
};

/** Visits the indexed nodes below the node with their type's place, without walking into them:
    a tree of 200,000 items is walked once per load, so each node's type is compared as an
    identifier and its list found by place, not looked up by name. Each child is referred to
    once, that reference handed on: a copy per step made each wait on a child longer. */
template <typename Visit>
void forEachIndexedNodeBelow (const juce::ValueTree& node, int firstChild, int endChild, Visit& visit)
{
    const ChildPrefetch prefetch (node, firstChild);
    for (int i = firstChild; i < endChild; ++i)
    {
        prefetch.reached (i);
        auto child = node.getChild (i);
        if (const auto type = indexedTypeOf (child); type >= 0)
            visit (std::move (child), type);
        else
            forEachIndexedNodeBelow (child, 0, child.getNumChildren(), visit);
    }
}

template <typename Visit>
void forEachIndexedNodeBelow (const juce::ValueTree& node, Visit& visit)
{
    forEachIndexedNodeBelow (node, 0, node.getNumChildren(), visit);
}

/** A run of a node's children, walked as forEachIndexedNodeBelow walks them. */
struct ChildRun
{
    juce::ValueTree parent;
    int first = 0, end = 0;

    int size() const noexcept { return end - first; }
};

/** Runs of children that, walked one after the other, visit the indexed nodes below the node in
    the order one walk of the node visits them, cut so that threads can share the walk. Items lie
    below a handful of top folders (the user's, the packs', the maps'), so a short run is first
    replaced by the runs of its children for a few levels; the runs are then cut into about as many
    pieces as asked for. Only the nodes of the short runs opened at the top are looked at. */
std::vector<ChildRun> cutIntoRuns (const juce::ValueTree& node, size_t wantedPieces, size_t& numChildren)
{
    constexpr int shortRun = 8, levelsOpened = 4;
    std::vector<ChildRun> runs { { node, 0, node.getNumChildren() } };
    for (int level = 0; level < levelsOpened; ++level)
    {
        std::vector<ChildRun> opened;
        bool changed = false;
        for (auto& run : runs)
        {
            if (run.size() > shortRun || (run.size() == 1 && indexedTypeOf (run.parent.getChild (run.first)) >= 0))
            {
                opened.push_back (std::move (run));
                continue;
            }

            changed = true;
            for (int i = run.first; i < run.end; ++i)
            {
                auto child = run.parent.getChild (i);
                if (indexedTypeOf (child) >= 0)
                    opened.push_back ({ run.parent, i, i + 1 });
                else if (const auto count = child.getNumChildren(); count > 0)
                    opened.push_back ({ std::move (child), 0, count });
            }
        }

        runs = std::move (opened);
        if (! changed)
            break;
    }

    numChildren = 0;
    for (const auto& run : runs)
        numChildren += static_cast<size_t> (run.size());

    const auto pieceSize = std::max<size_t> (16, (numChildren + wantedPieces - 1) / std::max<size_t> (1, wantedPieces));
    std::vector<ChildRun> pieces;
    for (const auto& run : runs)
        for (auto first = run.first; first < run.end; first += static_cast<int> (pieceSize))
            pieces.push_back ({ run.parent, first, std::min (run.end, first + static_cast<int> (pieceSize)) });

    return pieces;
}

/** The walk is bound by waits on memory, one per item: a tree built in memory has its items
    apart, and one thread walked 200,000 of them in 60-85 ms. Several threads wait at once. More
    than this only crowd a machine the host's audio shares. */
constexpr int maxListingHelpers = 3;

/** Below this many children at the top, a walk is over before a thread would start. */
constexpr size_t smallestSharedWalk = 1024;

/** Lists the indexed nodes below the node, by type, in the order of one walk, with the walk shared
    among the threads the process may use. */
void listShared (const juce::ValueTree& node, const std::vector<std::vector<juce::ValueTree>*>& lists)
{
    auto listRun = [] (const ChildRun& run, std::vector<std::vector<juce::ValueTree>>& into)
    {
        auto visit = [&into] (juce::ValueTree&& found, int type)
        { into[static_cast<size_t> (type)].push_back (std::move (found)); };
        forEachIndexedNodeBelow (run.parent, run.first, run.end, visit);
    };

    const auto helpers = std::min (maxListingHelpers, platform::getNumUsableCores() - 1);
    size_t numChildren = 0;
    const auto runs =
        helpers > 0 ? cutIntoRuns (node, static_cast<size_t> (helpers + 1) * 16, numChildren) : std::vector<ChildRun>();
    if (helpers <= 0 || numChildren < smallestSharedWalk)
    {
        auto visit = [&lists] (juce::ValueTree&& found, int type)
        { lists[static_cast<size_t> (type)]->push_back (std::move (found)); };
        return forEachIndexedNodeBelow (node, visit);
    }

    // Each run is listed apart and the lists joined in the runs' order, which is the walk's.
    std::vector<std::vector<std::vector<juce::ValueTree>>> found (runs.size(),
                                                                  std::vector<std::vector<juce::ValueTree>> (lists.size()));
    std::atomic<size_t> nextRun { 0 };
    const auto listRuns = [&] (bool)
    {
        for (auto r = nextRun++; r < runs.size(); r = nextRun++)
            listRun (runs[r], found[r]);
    };

    shareWithHelperThreads (static_cast<size_t> (helpers), listRuns);

    for (size_t type = 0; type < lists.size(); ++type)
    {
        auto& list = *lists[type];
        auto total = list.size();
        for (const auto& run : found)
            total += run[type].size();

        list.reserve (total);
        for (auto& run : found)
            list.insert (list.end(), std::make_move_iterator (run[type].begin()), std::make_move_iterator (run[type].end()));
    }
}
} // namespace

void collectPickableChannels (const juce::ValueTree& node, PickableChannels& channels)
{
    int slot = -1;
    const auto add = [&] (int index, const juce::var* category)
    {
        if (slot < 0)
        {
            slot = static_cast<int> (channels.sequences.size());
            channels.sequences.push_back (node);
        }
        channels.byCategory[categoryOf (category)].push_back ({ slot, index });
    };

    int index = 0;
    data::compact_tree::forEachDeferredChild (node,
                                              [&] (const data::compact_tree::StoredNode& child)
                                              {
                                                  if (child.getType() == ids::content::sequenceChannelType
                                                      && hasSteps (child.getProperty (ids::content::preview)))
                                                      add (index, child.getProperty (ids::content::category));
                                                  ++index;
                                              });

    for (const auto& child : node)
    {
        if (child.hasType (ids::content::sequenceChannelType))
        {
            if (hasSteps (child.getPropertyPointer (ids::content::preview)))
                add (index, child.getPropertyPointer (ids::content::category));
        }
        else if (! child.hasType (ids::content::drumKitType) && ! child.hasType (ids::content::sampleType))
        {
            collectPickableChannels (child, channels);
        }
        ++index;
    }
}

void PickableChannelsWalk::start (const juce::ValueTree& root)
{
    stop();
    walking = true;
    if (root.isValid())
        frames.push_back ({ root });
}

void PickableChannelsWalk::stop()
{
    frames.clear();
    channels.clear();
    walking = false;
}

bool PickableChannelsWalk::walkUntil (double endMilliseconds)
{
    // The same order as collectPickableChannels: a node's stored channels, then its children.
    const auto add = [this] (Frame& frame, int index, const juce::var* category)
    {
        if (frame.slot < 0)
        {
            frame.slot = static_cast<int> (channels.sequences.size());
            channels.sequences.push_back (frame.node);
        }
        channels.byCategory[categoryOf (category)].push_back ({ frame.slot, index });
    };

    for (unsigned steps = 1; ! frames.empty(); ++steps)
    {
        if (steps % 256 == 0 && juce::Time::getMillisecondCounterHiRes() >= endMilliseconds)
            return false;

        auto& frame = frames.back();
        if (frame.nextChild < 0)
        {
            frame.nextChild = 0;
            data::compact_tree::forEachDeferredChild (frame.node,
                                                      [&] (const data::compact_tree::StoredNode& child)
                                                      {
                                                          if (child.getType() == ids::content::sequenceChannelType
                                                              && hasSteps (child.getProperty (ids::content::preview)))
                                                              add (frame, frame.index, child.getProperty (ids::content::category));
                                                          ++frame.index;
                                                      });
            continue;
        }

        if (frame.nextChild >= frame.node.getNumChildren())
        {
            frames.pop_back();
            continue;
        }

        auto child = frame.node.getChild (frame.nextChild++);
        const auto index = frame.index++;
        if (child.hasType (ids::content::sequenceChannelType))
        {
            if (hasSteps (child.getPropertyPointer (ids::content::preview)))
                add (frame, index, child.getPropertyPointer (ids::content::category));
        }
        else if (! child.hasType (ids::content::drumKitType) && ! child.hasType (ids::content::sampleType))
        {
            frames.push_back ({ std::move (child) });
        }
    }

    walking = false;
    return true;
}

PickableChannels PickableChannelsWalk::takeChannels()
{
    auto found = std::exchange (channels, {});
    stop();
    return found;
}

bool PickableChannels::takeSome (PickableChannels& other, int& sequenceOffset, size_t maxChannels)
{
    if (sequenceOffset < 0)
    {
        sequenceOffset = static_cast<int> (sequences.size());
        sequences.insert (sequences.end(), std::make_move_iterator (other.sequences.begin()), std::make_move_iterator (other.sequences.end()));
        other.sequences.clear();
    }

    for (auto found = other.byCategory.begin(); found != other.byCategory.end(); found = other.byCategory.erase (found))
    {
        auto& from = found->second;
        auto& into = byCategory[found->first];
        const auto count = std::min (from.size(), maxChannels);
        maxChannels -= count;
        for (auto i = from.size() - count; i < from.size(); ++i)
            into.push_back ({ from[i].sequence + sequenceOffset, from[i].index });
        from.resize (from.size() - count);
        if (! from.empty())
            return false;
    }

    return true;
}

ContentListing ContentListing::of (const juce::ValueTree& tree)
{
    ContentListing listing;
    ContentIndex::listTree (tree, listing.nodesByType);
    collectPickableChannels (tree, listing.pickableChannels);
    return listing;
}

ContentIndex::ContentIndex()
{
    for (const auto& type : getIndexedIdentifiers())
    {
        indexedTypes.insert (type.toString());
        nodesByType[type.toString()];
    }
}

bool ContentIndex::isIndexedType (const juce::Identifier& type) noexcept
{
    const auto& types = getIndexedIdentifiers();
    return std::find (types.begin(), types.end(), type) != types.end();
}

bool ContentIndex::hasCallbacks (const std::unordered_map<juce::String, std::unique_ptr<Callbacks>>& lists, const juce::String& type)
{
    const auto found = lists.find (type);
    return found != lists.end() && found->second != nullptr && found->second->size() > 0;
}

ContentIndex::Callbacks& ContentIndex::getCallbacks (std::unordered_map<juce::String, std::unique_ptr<Callbacks>>& lists,
                                                     const juce::String& type)
{
    auto& list = lists[type];
    if (list == nullptr)
        list = std::make_unique<Callbacks>();

    return *list;
}

void ContentIndex::call (std::unordered_map<juce::String, std::unique_ptr<Callbacks>>& lists, const juce::String& type,
                         juce::ValueTree& node)
{
    if (const auto found = lists.find (type); found != lists.end() && found->second != nullptr)
        found->second->call (node, nullptr);
}

void ContentIndex::addTypeListener (data::CallbackHandles& handles, const juce::String& type, NodeCallback onAdded,
                                    NodeCallback onRemoved)
{
    if (! isIndexedType (type))
        return;

    // A copy, so that a listener changing the tree does not disturb the walk.
    auto current = nodesByType[type];
    for (auto& node : current)
        onAdded (node);

    getCallbacks (addedCallbacks, type).addToHandleList (handles, std::move (onAdded), this);
    getCallbacks (removedCallbacks, type).addToHandleList (handles, std::move (onRemoved), this);
}

juce::ValueTree ContentIndex::findItemByProperty (const juce::String& type, const juce::Identifier& property,
                                                  const juce::var& value) const
{
    const auto found = nodesByType.find (type);
    if (found == nodesByType.end())
        return {};

    for (const auto& node : found->second)
        if (node.getProperty (property) == value)
            return node;

    return {};
}

juce::ValueTree ContentIndex::getRandomItem (const juce::String& type) const
{
    const auto found = nodesByType.find (type);
    if (found == nodesByType.end() || found->second.empty())
        return {};

    juce::Random random;
    random.setSeedRandomly();
    return found->second[static_cast<size_t> (random.nextInt (static_cast<int> (found->second.size())))];
}

size_t ContentIndex::getNumItems (const juce::String& type) const
{
    const auto found = nodesByType.find (type);
    return found == nodesByType.end() ? 0 : found->second.size();
}

// Items do not nest: below a kit or a sequence lie only its embedded samples or channels, which
// are most of a large tree's nodes and never indexed, so the walks do not go down there.
void ContentIndex::addTree (const juce::ValueTree& node)
{
    if (isIndexedType (node.getType()))
        return addNode (node);

    // The lists and listeners of each type, found once for the whole walk; a list or a
    // listener list, once made, stays where it is.
    struct Target
    {
        juce::String type;
        std::vector<juce::ValueTree>* list = nullptr;
    };
    std::vector<Target> targets;
    for (const auto& type : getIndexedIdentifiers())
        targets.push_back ({ type.toString(), &nodesByType[type.toString()] });

    auto visit = [this, &targets] (juce::ValueTree&& found, int type)
    {
        auto& target = targets[static_cast<size_t> (type)];
        if (! addedCallbacks.empty() && hasCallbacks (addedCallbacks, target.type))
        {
            target.list->push_back (found);
            call (addedCallbacks, target.type, found);
        }
        else
        {
            target.list->push_back (std::move (found));
        }
    };
    forEachIndexedNodeBelow (node, visit);
}

void ContentIndex::listTree (const juce::ValueTree& node, std::unordered_map<juce::String, std::vector<juce::ValueTree>>& nodes)
{
    if (isIndexedType (node.getType()))
    {
        nodes[node.getType().toString()].push_back (node);
        return;
    }

    std::vector<std::vector<juce::ValueTree>*> lists;
    for (const auto& type : getIndexedIdentifiers())
        lists.push_back (&nodes[type.toString()]);

    listShared (node, lists);
}

void ContentIndex::adopt (ContentListing& listing)
{
    for (auto& [type, list] : nodesByType)
    {
        auto found = listing.nodesByType.find (type);
        if (found == listing.nodesByType.end())
            continue;

        list = std::move (found->second);
        if (! hasCallbacks (addedCallbacks, type))
            continue;

        // A copy, so that a listener changing the tree does not disturb the walk.
        auto added = list;
        for (auto& node : added)
            call (addedCallbacks, type, node);
    }
}

bool ContentIndex::addListing (ContentListing& listing, size_t maxNodes, const juce::ValueTree& shownTree)
{
    for (auto& [type, list] : nodesByType)
    {
        auto found = listing.nodesByType.find (type);
        if (found == listing.nodesByType.end())
            continue;

        auto& waiting = found->second;
        const auto notify = hasCallbacks (addedCallbacks, type);
        std::vector<juce::ValueTree> added;
        for (; ! waiting.empty() && maxNodes > 0; --maxNodes)
        {
            auto node = std::move (waiting.back());
            waiting.pop_back();
            // Taken out (or its folder replaced) since the listing was made.
            if (! node.isAChildOf (shownTree))
                continue;

            list.push_back (node);
            if (notify)
                added.push_back (std::move (node));
        }

        // A listener may change the tree: it hears of the nodes once this slice is listed.
        for (auto& node : added)
            call (addedCallbacks, type, node);

        if (! waiting.empty())
            return false;
    }

    return true;
}

void ContentIndex::removeTree (const juce::ValueTree& node)
{
    if (isIndexedType (node.getType()))
        return removeNode (node);

    for (const auto& child : node)
        removeTree (child);
}

void ContentIndex::addNode (const juce::ValueTree& node)
{
    if (! isIndexedType (node.getType()))
        return;

    const auto type = node.getType().toString();

    nodesByType[type].push_back (node);
    auto added = node;
    call (addedCallbacks, type, added);
}

void ContentIndex::removeNode (const juce::ValueTree& node)
{
    if (! isIndexedType (node.getType()))
        return;

    const auto type = node.getType().toString();
    const auto found = nodesByType.find (type);
    if (found == nodesByType.end())
        return;

    auto& list = found->second;
    const auto position = std::find (list.rbegin(), list.rend(), node);
    if (position == list.rend())
        return;

    auto removed = node;
    call (removedCallbacks, type, removed);

    // The callbacks may have changed the list: look the node up again before unlisting it.
    const auto again = std::find (list.rbegin(), list.rend(), node);
    if (again == list.rend())
        return;

    *again = list.back();
    list.pop_back();
}

void ContentIndex::clear()
{
    for (auto& [type, list] : nodesByType)
    {
        if (! hasCallbacks (removedCallbacks, type))
            continue;

        auto listed = list;
        for (auto& node : listed)
            call (removedCallbacks, type, node);
    }

    for (auto& [type, list] : nodesByType)
        list.clear();
}

void ContentIndex::clear (std::vector<std::vector<juce::ValueTree>>& letGo)
{
    for (auto& [type, list] : nodesByType)
    {
        if (! hasCallbacks (removedCallbacks, type))
            continue;

        auto listed = list;
        for (auto& node : listed)
            call (removedCallbacks, type, node);
    }

    for (auto& [type, list] : nodesByType)
        letGo.push_back (std::exchange (list, {}));
}
} // namespace model
