#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace data
{
/** Takes trees a model lets go of and frees them a slice at a time, one slice per timer tick,
    so that dropping a tree of millions of nodes never holds the thread for long. A message
    posting itself again would not do: the loop dispatches every queued message, those posted
    meanwhile included, before it looks at the window system's events again.
    Freeing on another thread is not safe: views may still hold a node of the tree, and a node
    losing its parent tells its listeners. A tree still held elsewhere is only taken apart, as
    a removal of its children would.

    Message thread only. Whatever is left when the framework shuts down is freed then. */
class TreeRelease final : private juce::DeletedAtShutdown, private juce::Timer
{
public:
    TreeRelease() = default;
    ~TreeRelease() override;

    /** Frees the tree in slices; the caller's own reference may go at once. */
    void release (juce::ValueTree tree);

    /** Lets go of the references a slice at a time, before any tree: a list of 200,000 nodes
        of a tree, each reference somewhere else in memory, took tens of milliseconds. */
    void releaseReferences (std::vector<juce::ValueTree> nodes);

    /** Frees one slice now: what each turn of the loop does. False when nothing is left. */
    bool releaseSlice();

    bool isReleasing() const noexcept { return ! pending.empty() || ! incoming.empty() || ! references.empty(); }

    /** How long one slice may hold the message thread, and how often one runs. */
    static constexpr double sliceMilliseconds = 5.0;
    static constexpr int sliceIntervalMilliseconds = 10;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (TreeRelease)

private:
    void timerCallback() override;

    /** Trees handed over since the last slice. */
    std::vector<juce::ValueTree> incoming;
    /** Nodes whose children are still to be taken off, deepest last. */
    std::vector<juce::ValueTree> pending;
    /** References to let go of, the lists handed over whole. */
    std::vector<std::vector<juce::ValueTree>> references;
};
} // namespace data
