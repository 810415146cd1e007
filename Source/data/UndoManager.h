#pragma once

#include "CallbackList.h"
#include "Transaction.h"

#include <juce_events/juce_events.h>

#include <cstdint>

namespace data
{
/** The model's undo history: a list of named transactions and the position of the last
    applied one (-1 when none is). Message thread only.

    The history is never changed while an undo or redo runs: reactions to an undo that
    try to open a transaction or record an action are refused. Undo and redo first close
    a transaction that is still open, so that the position always stays in range. */
class UndoManager
{
public:
    UndoManager();
    virtual ~UndoManager();

    UndoManager (const UndoManager&) = delete;
    UndoManager& operator= (const UndoManager&) = delete;

    /** Refused (false) while recording is disabled, a transaction is open, or an undo or
        redo runs. Drops the redo history. */
    bool beginTransaction (const juce::String& name, bool allowMerge);

    /** Closes the open transaction; an empty one leaves the history. Does nothing while
        recording is disabled, so the transaction then stays open. */
    void endTransaction();

    /** Files the action into the open transaction, or, when none is open, into the last
        applied one. An action that cannot be filed (recording disabled, an undo or redo in
        progress, nothing applied) is deleted. Any filed or unfiled change drops the redo
        history, since what it would redo no longer follows from the current state. */
    void perform (std::unique_ptr<UndoAction> action);

    void undo();
    void redo();

    bool canUndo() const noexcept { return position >= 0; }
    bool canRedo() const noexcept { return position < getNumTransactions() - 1; }

    const juce::String* getUndoDescription() const noexcept;
    const juce::String* getRedoDescription() const noexcept;

    bool isUndoing() const noexcept { return undoing; }
    bool isRedoing() const noexcept { return redoing; }
    bool isUndoingOrRedoing() const noexcept { return undoing || redoing; }
    bool isTransactionOpen() const noexcept { return openIndex != -1; }

    /** Names the open transaction uniquely for this history's lifetime; 0 when none is open. */
    std::uint64_t getOpenTransactionId() const noexcept { return openIndex != -1 ? openId : 0; }

    void setRecordingEnabled (bool shouldRecord) noexcept { recordingEnabled = shouldRecord; }
    bool isRecordingEnabled() const noexcept { return recordingEnabled; }

    /** Subscribes to changes of the history or the position; an empty callback is ignored. */
    void addOnChange (CallbackHandles& handles, std::function<void()> callback);

    /** Subscribes to the closing of the open transaction, whether it kept a step or not. The
        callback runs inside the closing (perhaps within an undo): it should only take note. */
    void addOnTransactionClosed (CallbackHandles& handles, std::function<void()> callback);

    /** The sender of every undo and redo step and of the change notification. */
    const void* getSenderTag() const noexcept { return &senderTag; }

    int getNumTransactions() const noexcept { return static_cast<int> (transactions.size()); }
    int getPosition() const noexcept { return position; }
    const Transaction* getTransaction (int index) const noexcept;

private:
    void closeOpenTransaction();
    bool dropRedoHistory();
    void notifyChange();

    std::vector<std::unique_ptr<Transaction>> transactions;
    int position = -1;
    int openIndex = -1;
    std::uint64_t openId = 0;
    const char senderTag = 0;
    CallbackList<> changes, closings;
    bool undoing = false;
    bool redoing = false;
    bool recordingEnabled = true;
};

/** One undo step: its end closes the transaction its own begin opened, and nothing when
    the begin was refused (another step already open, recording suspended, an undo running)
    or when that transaction was closed by someone else meanwhile. A refused inner step
    thus leaves the outer gesture's step whole. Ends itself when destroyed; may be held
    across events (a drag) and moved. Message thread only, like the history. */
class ScopedTransaction
{
public:
    ScopedTransaction() = default;
    ScopedTransaction (UndoManager* manager, const juce::String& name, bool allowMerge = false);
    ~ScopedTransaction();

    ScopedTransaction (ScopedTransaction&& other) noexcept;
    ScopedTransaction& operator= (ScopedTransaction&& other) noexcept;
    ScopedTransaction (const ScopedTransaction&) = delete;
    ScopedTransaction& operator= (const ScopedTransaction&) = delete;

    /** Ends a step this one still holds, then tries to open a new one. */
    bool begin (UndoManager* manager, const juce::String& name, bool allowMerge = false);
    void end();

    /** True while the transaction this step opened is the history's open one. */
    bool isOpen() const noexcept;

private:
    UndoManager* undoManager = nullptr;
    std::uint64_t id = 0;
};

/** Runs an action that records a step of its own once no other step is open: at once when
    none is, else soon after the open one has closed (a drag holds its step open between
    events), so that the action never slips into another gesture's step. A newer action
    replaces a waiting one; cancel and the destructor drop it. Message thread only. */
class WhenNoStepOpen : private juce::AsyncUpdater
{
public:
    explicit WhenNoStepOpen (UndoManager& manager);
    ~WhenNoStepOpen() override;

    WhenNoStepOpen (const WhenNoStepOpen&) = delete;
    WhenNoStepOpen& operator= (const WhenNoStepOpen&) = delete;

    void run (std::function<void()> action);
    void cancel();
    bool isWaiting() const noexcept { return waiting != nullptr; }

private:
    void handleAsyncUpdate() override;

    UndoManager& undoManager;
    std::function<void()> waiting;
    CallbackHandles closing;
};

/** Suspends undo recording for the length of a scope, unless it was already suspended. */
class ScopedUndoSuspend
{
public:
    explicit ScopedUndoSuspend (UndoManager* manager);
    ~ScopedUndoSuspend();

    ScopedUndoSuspend (const ScopedUndoSuspend&) = delete;
    ScopedUndoSuspend& operator= (const ScopedUndoSuspend&) = delete;

private:
    UndoManager* undoManager;
    bool disabledRecording = false;
};
} // namespace data
