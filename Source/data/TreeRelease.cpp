#include "TreeRelease.h"

#include "BackgroundJob.h"

#include <cstdlib>

namespace data
{
JUCE_IMPLEMENT_SINGLETON (TreeRelease)

TreeRelease::~TreeRelease()
{
    stopTimer();
    incoming.clear();
    pending.clear();
    references.clear();
    clearSingletonInstance();
}

void TreeRelease::release (juce::ValueTree tree)
{
    assertMessageThread();
    if (! tree.isValid())
        return;

    incoming.push_back (std::move (tree));
    if (! isTimerRunning())
        startTimer (sliceIntervalMilliseconds);
}

void TreeRelease::releaseReferences (std::vector<juce::ValueTree> nodes)
{
    assertMessageThread();
    if (nodes.empty())
        return;

    references.push_back (std::move (nodes));
    if (! isTimerRunning())
        startTimer (sliceIntervalMilliseconds);
}

bool TreeRelease::releaseSlice()
{
    assertMessageThread();
    const auto end = juce::Time::getMillisecondCounterHiRes() + sliceMilliseconds;

    // The references first: a tree they still hold would only be taken apart, not freed.
    while (! references.empty() && juce::Time::getMillisecondCounterHiRes() < end)
    {
        auto& nodes = references.back();
        for (int batch = 0; batch < 1024 && ! nodes.empty(); ++batch)
            nodes.pop_back();
        if (nodes.empty())
            references.pop_back();
    }

    // By now the callers' own references are gone; a tree still held elsewhere, or put into
    // another, is not ours to take apart.
    for (auto& tree : std::exchange (incoming, {}))
        if (! tree.getParent().isValid() && tree.getReferenceCount() == 1)
            pending.push_back (std::move (tree));

    // The clock is read once per batch of nodes: reading it per node would cost more than most frees.
    while (! pending.empty() && juce::Time::getMillisecondCounterHiRes() < end)
    {
        for (int batch = 0; batch < 64 && ! pending.empty(); ++batch)
        {
            auto& node = pending.back();
            const auto last = node.getNumChildren() - 1;
            if (last < 0)
            {
                // Its children are gone: this frees it, or leaves it to its parent, which takes
                // it off as the leaf it now is.
                pending.pop_back();
                continue;
            }

            // Taking a child off tells every node below it of the change: only leaves are taken
            // off, and a node someone else holds (beside its parent and this walk) goes whole.
            auto child = node.getChild (last);
            if (child.getNumChildren() == 0 || child.getReferenceCount() > 2)
                node.removeChild (last, nullptr);
            else
                pending.push_back (std::move (child));
        }
    }

    // The allocator keeps the small blocks freed here on quick lists and merges all of them at
    // the next allocation of a kilobyte or more, whenever that comes: after a second of slices
    // that one merge held the message thread for 300 ms. A block of that size taken and given
    // back as each slice ends merges only what the slice freed.
    void* volatile block = std::malloc (4096);
    std::free (block);

    return isReleasing();
}

void TreeRelease::timerCallback()
{
    if (! releaseSlice())
        stopTimer();
}
} // namespace data
