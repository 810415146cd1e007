/*
 * Keeps the actions of one transaction in the order they came: undo walks them from the last to
 * the first and redo from the first on, so a later step is taken back before the ones it built on.
 */
#include "Transaction.h"

namespace data
{
Transaction::Transaction (juce::String transactionName, bool shouldAllowMerge)
    : name (std::move (transactionName)), allowMerge (shouldAllowMerge)
{
}

void Transaction::addAction (std::unique_ptr<UndoAction> action)
{
    if (action == nullptr)
        return;

    if (allowMerge)
    {
        const auto numToOffer = std::min (static_cast<int> (actions.size()), mergeWindow);

        // Counts back from the newest: with 25 actions and a window of 20, the indices offered run
        // from 24 down to 5.
        for (int i = 0; i < numToOffer; ++i)
        {
            const auto index = actions.size() - 1 - static_cast<size_t> (i);

            if (action->mergeWith (actions[index].get()))
            {
                actions.erase (actions.begin() + static_cast<std::ptrdiff_t> (index));
                break;
            }
        }
    }

    actions.push_back (std::move (action));
}

void Transaction::undo (const void* sender)
{
    for (auto i = actions.size(); i > 0; --i)
        actions[i - 1]->undo (sender);
}

void Transaction::redo (const void* sender)
{
    for (size_t i = 0; i < actions.size(); ++i)
        actions[i]->redo (sender);
}

UndoAction* Transaction::getAction (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, getNumActions()) ? actions[static_cast<size_t> (index)].get() : nullptr;
}
} // namespace data
