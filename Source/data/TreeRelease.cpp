#include "TreeRelease.h"

#include "BackgroundJob.h"

namespace data
{
JUCE_IMPLEMENT_SINGLETON (TreeRelease)

TreeRelease::~TreeRelease()
{
    cancelPendingUpdate();
    incoming.clear();
    pending.clear();
    clearSingletonInstance();
}

void TreeRelease::release (juce::ValueTree tree)
{
    assertMessageThread();
    if (! tree.isValid())
        return;

    incoming.push_back (std::move (tree));
    triggerAsyncUpdate();
}

bool TreeRelease::releaseSlice()
{
    assertMessageThread();
    const auto end = juce::Time::getMillisecondCounterHiRes() + sliceMilliseconds;

    // By now the callers' own references are gone; a tree still held elsewhere, or put into
    // another, is not ours to take apart.
    for (auto& tree : std::exchange (incoming, {}))
        if (! tree.getParent().isValid() && tree.getReferenceCount() == 1)
            pending.push_back (std::move (tree));

    // The clock is read once per batch of nodes: reading it per node would cost more than most frees.
    while (! pending.empty() && juce::Time::getMillisecondCounterHiRes() < end)
    {
        for (int batch = 0; batch < 256 && ! pending.empty(); ++batch)
        {
            auto& node = pending.back();
            const auto last = node.getNumChildren() - 1;
            if (last < 0)
            {
                // Its children are gone: this frees it, unless someone else still holds it.
                pending.pop_back();
                continue;
            }

            auto child = node.getChild (last);
            node.removeChild (last, nullptr);
            if (child.getReferenceCount() == 1)
                pending.push_back (std::move (child));
        }
    }

    return ! pending.empty() || ! incoming.empty();
}

void TreeRelease::handleAsyncUpdate()
{
    if (releaseSlice())
        triggerAsyncUpdate();
}
} // namespace data
