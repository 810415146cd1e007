#pragma once

#include "UndoAction.h"

#include <memory>
#include <vector>

namespace data
{
/** A named group of undo actions, oldest first, undone and redone as one. */
class Transaction
{
public:
    /** How many of the most recent actions a new one may merge with, so that a long drag
        costs constant work per change. */
    static constexpr int mergeWindow = 20;

    Transaction (juce::String name, bool allowMerge);
    virtual ~Transaction() = default;

    Transaction (const Transaction&) = delete;
    Transaction& operator= (const Transaction&) = delete;

    /** Lets the new action absorb one of the recent ones (when merging is allowed), then
        appends it. */
    void addAction (std::unique_ptr<UndoAction> action);

    void undo (const void* sender);
    void redo (const void* sender);

    const juce::String& getName() const noexcept { return name; }
    bool allowsMerge() const noexcept { return allowMerge; }
    int getNumActions() const noexcept { return static_cast<int> (actions.size()); }
    bool isEmpty() const noexcept { return actions.empty(); }
    UndoAction* getAction (int index) const noexcept;

private:
    juce::String name;
    bool allowMerge;
    std::vector<std::unique_ptr<UndoAction>> actions;
};
} // namespace data
