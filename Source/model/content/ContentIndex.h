#pragma once

#include "data/CallbackList.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <set>
#include <unordered_map>

namespace model
{
/** A stored channel with at least one step: its sequence, by its place in the sequences of
    its PickableChannels, and its own place in the sequence. */
struct PickableChannel
{
    int sequence = -1;
    int index = -1;
};

/** The pickable channels by category. A large tree has millions of channels: each sequence is
    held once, so that letting go of them all frees a few blocks rather than a node reference
    per channel. */
struct PickableChannels
{
    std::vector<juce::ValueTree> sequences;
    std::map<juce::String, std::vector<PickableChannel>> byCategory;

    void clear()
    {
        byCategory.clear();
        sequences.clear();
    }

    /** Takes up to maxChannels channels of another list after these, as if they had been
        collected here, and tells whether all are taken. The other list's sequences come first,
        at once, placed from sequenceOffset on, which the first call sets (pass it negative). */
    bool takeSome (PickableChannels& other, int& sequenceOffset, size_t maxChannels);
};

/** Appends the channels with steps that lie below the node, found without walking into kits
    (whose embedded samples are most of a large tree's nodes) or into channels, nor making the
    channels a loaded database left unmade. Any thread, for a tree no other thread changes. */
void collectPickableChannels (const juce::ValueTree& node, PickableChannels& channels);

/** collectPickableChannels in steps, for a tree the message thread keeps changing: a walk of
    200,000 items at once held it for over 100 ms. It goes on from where it stopped, so the
    tree must not change between steps; a walk that hears of a change starts again. */
class PickableChannelsWalk
{
public:
    void start (const juce::ValueTree& root);
    void stop();
    bool isWalking() const noexcept { return walking; }

    /** Walks on until the walk is done, true then, or the millisecond counter (hi-res) reaches
        the end given. */
    bool walkUntil (double endMilliseconds);

    /** What a finished walk found. */
    PickableChannels takeChannels();

private:
    struct Frame
    {
        juce::ValueTree node;
        int slot = -1;
        int nextChild = -1;
        int index = 0;
    };

    std::vector<Frame> frames;
    PickableChannels channels;
    bool walking = false;
};

/** What the index and the channel picks need of a content tree, gathered on the thread that
    made the tree before it is handed to the message thread: walking a tree of 200,000 items
    there held it for hundreds of milliseconds. */
struct ContentListing
{
    std::unordered_map<juce::String, std::vector<juce::ValueTree>> nodesByType;
    PickableChannels pickableChannels;

    /** Any thread, for a tree no other thread touches yet. */
    static ContentListing of (const juce::ValueTree& tree);
};

/** The drum kits, sequences and maps of the content tree, by type, for random picks and for
    listeners of one node type. A removal fills the freed place with the last node of its
    list, so nothing is ever shifted. A node is found in its list by identity (the framework
    does not expose the shared data's address to key it by). Message thread only. */
class ContentIndex
{
public:
    ContentIndex();

    ContentIndex (const ContentIndex&) = delete;
    ContentIndex& operator= (const ContentIndex&) = delete;

    using NodeCallback = std::function<void (juce::ValueTree&)>;

    /** Calls onAdded at once for every node of the type, then for every node added later, and
        onRemoved for every node removed. Types outside the index register nothing. */
    void addTypeListener (data::CallbackHandles& handles, const juce::String& type, NodeCallback onAdded,
                          NodeCallback onRemoved);

    juce::ValueTree findItemByProperty (const juce::String& type, const juce::Identifier& property, const juce::var& value) const;
    juce::ValueTree getRandomItem (const juce::String& type) const;

    void addTree (const juce::ValueTree& node);
    void removeTree (const juce::ValueTree& node);
    void clear();
    /** clear, handing its lists over to letGo whole instead of letting go of their nodes:
        moving a node one by one costs as much as letting go of it. */
    void clear (std::vector<std::vector<juce::ValueTree>>& letGo);

    /** Takes the nodes of a listing made of the whole content tree in place of what it held,
        as if each had been added. Message thread; clear first. */
    void adopt (ContentListing& listing);

    /** Takes up to maxNodes nodes of a listing made of a subtree attached to the shown tree,
        as if each had been added, and tells whether the listing is used up. A node no longer
        in the shown tree by then is left out. Message thread. */
    bool addListing (ContentListing& listing, size_t maxNodes, const juce::ValueTree& shownTree);

    /** The nodes of the indexed types below the node, in the order addTree lists them. A large
        tree's walk is shared with threads of its own, which it waits for. Any thread, for a tree
        no other thread changes meanwhile. */
    static void listTree (const juce::ValueTree& node, std::unordered_map<juce::String, std::vector<juce::ValueTree>>& nodes);

    bool isIndexedType (const juce::String& type) const { return indexedTypes.count (type) > 0; }
    size_t getNumItems (const juce::String& type) const;

private:
    using Callbacks = data::CallbackList<juce::ValueTree&>;

    /** Compares the identifiers themselves: every node of a loaded tree is asked, and a tree
        of 200,000 items has millions of nodes, almost none of them indexed. */
    static bool isIndexedType (const juce::Identifier& type) noexcept;
    void addNode (const juce::ValueTree& node);
    void removeNode (const juce::ValueTree& node);
    Callbacks& getCallbacks (std::unordered_map<juce::String, std::unique_ptr<Callbacks>>& lists, const juce::String& type);
    static void call (std::unordered_map<juce::String, std::unique_ptr<Callbacks>>& lists, const juce::String& type,
                      juce::ValueTree& node);
    static bool hasCallbacks (const std::unordered_map<juce::String, std::unique_ptr<Callbacks>>& lists, const juce::String& type);

    std::set<juce::String> indexedTypes;
    std::unordered_map<juce::String, std::vector<juce::ValueTree>> nodesByType;
    std::unordered_map<juce::String, std::unique_ptr<Callbacks>> addedCallbacks, removedCallbacks;
};
} // namespace model
