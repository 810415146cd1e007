/*
 * Moves a position through a list of transactions. Beginning a step cuts off whatever lies after
 * the position and appends a new transaction; performed actions go into the one at the position;
 * undo and redo run a neighbouring transaction before shifting the position by one. Subscribers
 * hear of changes through one callback list and of closings through another. ScopedTransaction
 * ties a step to an object's life by remembering its id, and WhenNoStepOpen uses the closings to
 * hold an action back until no step is open.
 */
#include "UndoManager.h"

#include "BackgroundJob.h"

#include <utility>

namespace data
{
UndoManager::UndoManager() = default;

UndoManager::~UndoManager() = default;

bool UndoManager::beginTransaction (const juce::String& name, bool allowMerge)
{
    if (! recordingEnabled || openIndex != -1 || isUndoingOrRedoing())
        return false;

    // Built before the redo history goes: the name may refer to the string of a transaction about
    // to be dropped, such as the one getRedoDescription points at.
    auto transaction = std::make_unique<Transaction> (name, allowMerge);
    dropRedoHistory();
    transactions.push_back (std::move (transaction));
    ++position;
    openIndex = position;
    ++openId;
    notifyChange();
    return true;
}

void UndoManager::endTransaction()
{
    if (openIndex == -1 || ! recordingEnabled)
        return;

    closeOpenTransaction();
}

void UndoManager::closeOpenTransaction()
{
    const auto index = openIndex;
    // Cleared first, so that the subscribers called below already see no step open.
    openIndex = -1;

    if (transactions[static_cast<size_t> (index)]->isEmpty())
    {
        transactions.erase (transactions.begin() + index);
        // The open transaction is the last one: with three of them and position 2, removing an
        // empty third leaves position 1, and removing an only one leaves -1.
        position = std::min (position, getNumTransactions() - 1);
        notifyChange();
    }
    closings.call (getSenderTag());
}

void UndoManager::perform (std::unique_ptr<UndoAction> action)
{
    if (! recordingEnabled || isUndoingOrRedoing() || transactions.empty())
        return;

    // At position -1, with everything undone, the action is not filed and dies on return, yet the
    // drop below still empties the history.
    if (position >= 0)
        transactions[static_cast<size_t> (position)]->addAction (std::move (action));

    if (dropRedoHistory())
        notifyChange();
}

bool UndoManager::dropRedoHistory()
{
    // The position is the last index kept: at position 1 two transactions stay, at -1 none.
    const auto numToKeep = static_cast<size_t> (position + 1);
    if (transactions.size() <= numToKeep)
        return false;

    while (transactions.size() > numToKeep)
        transactions.pop_back();

    return true;
}

void UndoManager::undo()
{
    if (isUndoingOrRedoing())
        return;

    if (openIndex != -1)
        closeOpenTransaction();

    if (position < 0)
        return;

    // Stays set through the notification too, so that subscribers reacting to the undo cannot
    // open, record or undo anything.
    undoing = true;
    transactions[static_cast<size_t> (position)]->undo (getSenderTag());
    --position;
    notifyChange();
    undoing = false;
}

void UndoManager::redo()
{
    if (isUndoingOrRedoing())
        return;

    if (openIndex != -1)
        closeOpenTransaction();

    if (position >= getNumTransactions() - 1)
        return;

    redoing = true;
    transactions[static_cast<size_t> (position + 1)]->redo (getSenderTag());
    ++position;
    notifyChange();
    redoing = false;
}

const juce::String* UndoManager::getUndoDescription() const noexcept
{
    return position >= 0 ? &transactions[static_cast<size_t> (position)]->getName() : nullptr;
}

const juce::String* UndoManager::getRedoDescription() const noexcept
{
    return canRedo() ? &transactions[static_cast<size_t> (position + 1)]->getName() : nullptr;
}

void UndoManager::addOnChange (CallbackHandles& handles, std::function<void()> callback)
{
    if (callback)
        changes.addToHandleList (handles, std::move (callback), nullptr);
}

const Transaction* UndoManager::getTransaction (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, getNumTransactions()) ? transactions[static_cast<size_t> (index)].get() : nullptr;
}

void UndoManager::addOnTransactionClosed (CallbackHandles& handles, std::function<void()> callback)
{
    if (callback != nullptr)
        closings.addToHandleList (handles, std::move (callback), nullptr);
}

void UndoManager::notifyChange()
{
    changes.call (getSenderTag());
}

ScopedTransaction::ScopedTransaction (UndoManager* manager, const juce::String& name, bool allowMerge)
{
    begin (manager, name, allowMerge);
}

ScopedTransaction::~ScopedTransaction()
{
    end();
}

// The source keeps no manager and id 0, so its destructor closes nothing.
ScopedTransaction::ScopedTransaction (ScopedTransaction&& other) noexcept
    : undoManager (std::exchange (other.undoManager, nullptr)), id (std::exchange (other.id, 0))
{
}

ScopedTransaction& ScopedTransaction::operator= (ScopedTransaction&& other) noexcept
{
    if (this != &other)
    {
        end();
        undoManager = std::exchange (other.undoManager, nullptr);
        id = std::exchange (other.id, 0);
    }
    return *this;
}

bool ScopedTransaction::begin (UndoManager* manager, const juce::String& name, bool allowMerge)
{
    end();

    if (manager == nullptr || ! manager->beginTransaction (name, allowMerge))
        return false;

    undoManager = manager;
    // Tells this step from later ones: if step 5 was closed by an undo and step 6 is now open, end
    // finds no match and leaves 6 alone.
    id = manager->getOpenTransactionId();
    return true;
}

void ScopedTransaction::end()
{
    if (isOpen())
        undoManager->endTransaction();

    undoManager = nullptr;
    id = 0;
}

bool ScopedTransaction::isOpen() const noexcept
{
    // Id 0 is ruled out because the manager reports 0 when nothing is open. The manager must
    // outlive a step that still points at it.
    return undoManager != nullptr && id != 0 && undoManager->getOpenTransactionId() == id;
}

ScopedUndoSuspend::ScopedUndoSuspend (UndoManager* manager)
    : undoManager (manager)
{
    if (undoManager != nullptr && undoManager->isRecordingEnabled())
    {
        undoManager->setRecordingEnabled (false);
        // Set by the outermost suspension only: a nested one finds recording off already and
        // leaves it off when it ends.
        disabledRecording = true;
    }
}

ScopedUndoSuspend::~ScopedUndoSuspend()
{
    if (disabledRecording)
        undoManager->setRecordingEnabled (true);
}
WhenNoStepOpen::WhenNoStepOpen (UndoManager& manager) : undoManager (manager)
{
}

WhenNoStepOpen::~WhenNoStepOpen()
{
    cancel();
}

void WhenNoStepOpen::run (std::function<void()> action)
{
    assertMessageThread();
    if (! undoManager.isTransactionOpen() && ! undoManager.isUndoingOrRedoing())
    {
        cancel();
        action();
        return;
    }

    waiting = std::move (action);
    // The closing may come inside an undo, where no step can open: the action runs after it.
    if (closing.empty())
        undoManager.addOnTransactionClosed (closing, [this] { triggerAsyncUpdate(); });
    // Asked during an undo with no step open, there is no closing to wait for.
    if (! undoManager.isTransactionOpen())
        triggerAsyncUpdate();
}

void WhenNoStepOpen::cancel()
{
    cancelPendingUpdate();
    closing.clear();
    waiting = nullptr;
}

void WhenNoStepOpen::handleAsyncUpdate()
{
    // Another gesture may have opened its step in between: the action waits on for that one.
    if (waiting == nullptr || undoManager.isTransactionOpen())
        return;
    auto action = std::move (waiting);
    // Unsubscribes before the call, so that the closing of the action's own step wakes nothing
    // here, and the action may itself call run again.
    cancel();
    action();
}
} // namespace data
