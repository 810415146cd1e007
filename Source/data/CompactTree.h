#pragma once

#include "data/InputGuard.h"

#include <functional>
#include <memory>
#include <vector>

namespace data
{
/** A value tree stored for fast loading: a table of its distinct names (types and property
    names), a table of its distinct text values, then its nodes in document order, each naming
    its texts by index.

    The framework's own form repeats every text and makes a new string, identifier and value
    for each of them as it reads; a large content tree spends seconds there. Read from this
    form, every distinct text is made once and shared by all nodes that hold it, so the read
    tree also takes less memory. Each node's properties are set once from the shared names and
    values, with no copies in between.

    Trees stored in the first form of this format (one table for names and values alike) are
    still read; they are written in the current form.

    Property values keep their exact kinds (int, int64, double, bool, text, array, binary);
    objects and methods are stored as void, as the framework's own form stores them. */
namespace compact_tree
{
    /** True when the bytes start with this form's header. The framework's form starts with a
        type name, which never begins with this header's first byte. */
    bool hasHeader (const void* data, size_t numBytes) noexcept;

    /** Says whether a child of the parent is written; what it holds goes with it. */
    using ChildFilter = std::function<bool (const juce::ValueTree& parent, const juce::ValueTree& child)>;

    /** False when the stream refused the bytes. With a filter, only the children it keeps are
        written, so that part of a tree is saved without first making a copy of the rest. */
    bool write (const juce::ValueTree& tree, juce::OutputStream& stream, const ChildFilter& keepChild = {});

    /** Reads a whole stored tree, refusing anything the limits do not allow: every count must
        fit in the bytes that remain and stay within maxCount, trees and arrays nest at most
        maxDepth levels, texts are valid UTF-8 and nothing follows the tree. Call it through
        InputGuard::readCompactTree, which checks the size first. */
    juce::ValueTree read (const void* data, size_t numBytes, const InputLimits& limits, juce::String& error);

    /** Reads a stored tree as read() does and checks every byte of it now, but leaves the
        children of nodes of the given types unmade until they are asked for (see
        readDeferredChildren). A large content tree is mostly such children (a kit's samples, a
        sequence's channels) that nobody looks at until the browser opens their item; making
        them up front costs most of a load's time and memory. The nodes keep the bytes alive.
        Trees stored in the first form are read whole. Call it through
        InputGuard::readCompactTree, which checks the size first. */
    juce::ValueTree readDeferring (std::shared_ptr<const juce::MemoryBlock> bytes, const InputLimits& limits,
                                   const std::vector<juce::Identifier>& deferredTypes, juce::String& error);

    /** True when the node has children that are stored but not made yet. */
    bool hasDeferredChildren (const juce::ValueTree& node);

    /** Makes the node's deferred children and inserts them ahead of any it has, in their stored
        order. The node's listeners hear of each child and of a property going. False when there
        were none. */
    bool readDeferredChildren (juce::ValueTree& node);

    /** Makes every deferred child in the tree: for a copy leaving this program's own readers
        (a file in the framework's form, say), which would not know of them. */
    void readAllDeferredChildren (juce::ValueTree& tree);

    /** The node's children as stored, its deferred ones first, made apart from the node, which
        keeps its own as they are. */
    std::vector<juce::ValueTree> makeChildren (const juce::ValueTree& node);

    /** A deferred child as stored, seen without making a node of it. */
    class StoredNode
    {
    public:
        virtual ~StoredNode() = default;
        virtual const juce::Identifier& getType() const = 0;
        /** The property's value, or nullptr when the node has none of that name. */
        virtual const juce::var* getProperty (const juce::Identifier& name) const = 0;
    };

    /** Calls visit for each deferred child of the node, in stored order. What lies beneath the
        children is not visited. */
    void forEachDeferredChild (const juce::ValueTree& node, const std::function<void (const StoredNode&)>& visit);
} // namespace compact_tree
} // namespace data
