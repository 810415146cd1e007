/*
 * Exercises the undo history through small integer changes whose values can be checked after each
 * step. History pairs a manager with two ints and a count of change notifications; its set method
 * hands the manager a SetInt with the old and new value and then writes the int itself. Steps are
 * opened either directly, with beginTransaction and endTransaction, or through a
 * ScopedTransaction, which ends only the step it opened. The position is the index of the last
 * applied transaction, so -1 means that none is applied.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "data/UndoManager.h"
#include "support/TestHelpers.h"

namespace
{
/** Sets an int; merges with earlier changes of the same int. Counts its own deletions. */
struct SetInt : data::UndoAction
{
    // The action keeps a reference to the int and a bare pointer to the counter, which the
    // destructor writes, so the counter must outlive the action. A null counter turns counting
    // off.
    SetInt (int& t, int oldV, int newV, int* deletions = nullptr)
        : target (t), oldValue (oldV), newValue (newV), deleted (deletions)
    {
        description = "Set";
    }

    ~SetInt() override
    {
        if (deleted != nullptr)
            ++*deleted;
    }

    void undo (const void*) override { target = oldValue; }
    void redo (const void*) override { target = newValue; }

    // Called on the newer action with an earlier one. It takes over the earlier old value and
    // keeps its own new one: 0 to 1 followed by 1 to 2 becomes 0 to 2. Returning true means that
    // this action now stands for both.
    bool mergeWith (data::UndoAction* previous) override
    {
        auto* other = dynamic_cast<SetInt*> (previous);
        // Targets are compared by address, so two different ints that hold the same value stay
        // separate.
        if (other == nullptr || &other->target != &target)
            return false;
        oldValue = other->oldValue;
        return true;
    }

    int& target;
    int oldValue, newValue;
    int* deleted;
};

/** An undo history under test, with the values it changes and a count of notifications. */
struct History
{
    // The callback captures this, so a History must stay where it was built and not be copied or
    // moved.
    History() { manager.addOnChange (handles, [this] { ++notifications; }); }

    // The target is passed both as the reference and, read at that moment, as the old value, so
    // perform has to come before the assignment. The int is written even when the manager refuses
    // the action.
    void set (int& target, int value, int* deletions = nullptr)
    {
        manager.perform (std::make_unique<SetInt> (target, target, value, deletions));
        target = value;
    }

    void commit (const juce::String& name, int& target, int value)
    {
        manager.beginTransaction (name, false);
        set (target, value);
        manager.endTransaction();
    }

    // Declared before the handles, so that the handles are destroyed first.
    data::UndoManager manager;
    data::CallbackHandles handles;
    int notifications = 0;
    int x = 0, y = 0;
};
} // namespace

TEST (UndoManager, UndoesAndRedoesTransactionsAsAWhole)
{
    History h;
    EXPECT_FALSE (h.manager.canUndo());
    EXPECT_EQ (h.manager.getUndoDescription(), nullptr);

    h.manager.beginTransaction ("Move", false);
    h.set (h.x, 1);
    h.set (h.y, 2);
    h.manager.endTransaction();
    h.commit ("Nudge", h.x, 5);

    ASSERT_NE (h.manager.getUndoDescription(), nullptr);
    EXPECT_EQ (*h.manager.getUndoDescription(), "Nudge");

    // Undoing Nudge takes x from 5 back to 1; undoing Move then returns both ints to 0, since its
    // two changes form one step.
    h.manager.undo();
    h.manager.undo();
    EXPECT_EQ (h.x, 0);
    EXPECT_EQ (h.y, 0);
    EXPECT_FALSE (h.manager.canUndo());
    ASSERT_NE (h.manager.getRedoDescription(), nullptr);
    EXPECT_EQ (*h.manager.getRedoDescription(), "Move");

    h.manager.redo();
    EXPECT_EQ (h.x, 1);
    EXPECT_EQ (h.y, 2);
    EXPECT_TRUE (h.manager.canRedo());
    h.manager.redo();
    EXPECT_EQ (h.x, 5);
    EXPECT_FALSE (h.manager.canRedo());
    EXPECT_EQ (h.manager.getRedoDescription(), nullptr);
}

TEST (UndoManager, UndoAtTheStartAndRedoAtTheEndDoNothing)
{
    History h;
    h.manager.undo();
    h.manager.redo();
    EXPECT_EQ (h.notifications, 0);

    h.commit ("One", h.x, 1);
    const auto before = h.notifications;
    h.manager.redo();
    EXPECT_EQ (h.notifications, before);
    h.manager.undo();
    h.manager.undo();
    // Only the first of the two undos had a step to undo, so only that one notified.
    EXPECT_EQ (h.notifications, before + 1);
    EXPECT_EQ (h.manager.getPosition(), -1);
}

TEST (UndoManager, BeginningAfterAnUndoDropsTheRedoHistory)
{
    History h;
    h.commit ("One", h.x, 1);
    h.commit ("Two", h.x, 2);
    h.manager.undo();

    ASSERT_TRUE (h.manager.beginTransaction ("Three", false));
    EXPECT_FALSE (h.manager.canRedo());
    // These are One and the newly opened Three: Two is dropped as soon as Three begins, before any
    // change is recorded.
    EXPECT_EQ (h.manager.getNumTransactions(), 2);
}

TEST (UndoManager, AChangeOutsideATransactionJoinsTheLastAppliedOne)
{
    History h;
    h.commit ("One", h.x, 1);
    h.commit ("Two", h.x, 2);
    h.manager.undo();
    EXPECT_EQ (h.x, 1);
    const auto before = h.notifications;

    // One is the last applied step, so the change of y becomes its second action, and Two is
    // dropped.
    h.set (h.y, 7);
    EXPECT_EQ (h.manager.getNumTransactions(), 1);
    EXPECT_EQ (h.manager.getTransaction (0)->getNumActions(), 2);
    EXPECT_EQ (h.notifications, before + 1) << "the dropped redo history is announced";

    h.manager.undo();
    EXPECT_EQ (h.x, 0);
    EXPECT_EQ (h.y, 0);
}

// With everything undone there is no transaction to join: the change is not recorded, and
// the undone transactions go, as they would after any other change.
TEST (UndoManager, AChangeWithEverythingUndoneIsDroppedWithTheRedoHistory)
{
    History h;
    int deletions = 0;
    // No transaction exists yet, so the action is destroyed within perform and the count rises at
    // once.
    h.set (h.x, 3, &deletions);
    EXPECT_EQ (deletions, 1) << "an empty history takes nothing";
    EXPECT_EQ (h.notifications, 0);

    h.commit ("One", h.x, 4);
    h.manager.undo();
    ASSERT_EQ (h.manager.getPosition(), -1);

    h.set (h.y, 9, &deletions);
    EXPECT_EQ (deletions, 2);
    EXPECT_EQ (h.manager.getNumTransactions(), 0);
    EXPECT_EQ (h.manager.getPosition(), -1);
    EXPECT_FALSE (h.manager.canRedo());

    // The change of y left no record, so neither call can touch it and it stays 9.
    h.manager.undo();
    h.manager.redo();
    EXPECT_EQ (h.y, 9);
}

TEST (UndoManager, EndingAnEmptyTransactionRemovesItAndNotifies)
{
    History h;
    h.commit ("One", h.x, 1);

    h.manager.beginTransaction ("Nothing", false);
    // Counted after the beginning, so that the comparison measures the end alone. Removing an
    // empty step notifies, while ending a step with changes, further down, does not.
    const auto afterBegin = h.notifications;
    h.manager.endTransaction();
    EXPECT_EQ (h.notifications, afterBegin + 1);
    EXPECT_EQ (h.manager.getNumTransactions(), 1);
    EXPECT_EQ (h.manager.getPosition(), 0);

    h.manager.beginTransaction ("Something", false);
    h.set (h.x, 2);
    const auto afterChange = h.notifications;
    h.manager.endTransaction();
    EXPECT_EQ (h.notifications, afterChange);
    EXPECT_EQ (h.manager.getNumTransactions(), 2);
}

TEST (UndoManager, NestedScopedTransactionsShareTheOuterOne)
{
    History h;
    {
        data::ScopedTransaction outer (&h.manager, "Outer");
        {
            data::ScopedTransaction inner (&h.manager, "Inner");
            // The inner step could not open, so this change lands in Outer, which ends up with two
            // actions.
            h.set (h.x, 1);
        }
        EXPECT_TRUE (h.manager.isTransactionOpen()) << "a refused inner step leaves the outer one open";
        h.set (h.y, 2);
    }

    ASSERT_EQ (h.manager.getNumTransactions(), 1);
    EXPECT_EQ (h.manager.getTransaction (0)->getName(), "Outer");
    EXPECT_EQ (h.manager.getTransaction (0)->getNumActions(), 2);

    // A null manager is accepted: both construction and destruction have to cope without one.
    data::ScopedTransaction withoutManager (nullptr, "Nothing");
}

TEST (UndoManager, AGesturesStepStaysWholeWhenAnotherActionIsRefusedInsideIt)
{
    History h;
    // Starts without a step and gets one later from begin, so the object can outlast the call that
    // opens the step.
    data::ScopedTransaction drag;
    ASSERT_TRUE (drag.begin (&h.manager, "Drag", true));
    h.set (h.x, 1);

    // A click handled while the drag is still open: its begin is refused, so its end
    // must not close the drag's step.
    {
        const data::ScopedTransaction click (&h.manager, "Click");
        EXPECT_FALSE (click.isOpen());
        h.set (h.y, 7);
    }
    EXPECT_TRUE (h.manager.isTransactionOpen());
    EXPECT_TRUE (drag.isOpen());

    h.set (h.x, 2);
    drag.end();
    EXPECT_FALSE (h.manager.isTransactionOpen());
    // Ending twice is allowed: the second call finds no step of its own to close.
    drag.end();

    ASSERT_EQ (h.manager.getNumTransactions(), 1);
    EXPECT_EQ (h.manager.getTransaction (0)->getName(), "Drag");
    h.manager.undo();
    EXPECT_EQ (h.x, 0);
    EXPECT_EQ (h.y, 0);
}

TEST (UndoManager, AStepNeverClosesAnotherStepOpenedAfterItsOwnWasClosed)
{
    struct Case
    {
        const char* name;
        // Closes the step through the manager, behind the back of the ScopedTransaction that
        // opened it.
        std::function<void (History&)> closeTheFirstStep;
    };

    const std::vector<Case> cases {
        { "undo closes it", [] (History& h) { h.manager.undo(); } },
        { "a raw end closes it", [] (History& h) { h.manager.endTransaction(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        History h;
        h.commit ("Before", h.y, 3);

        data::ScopedTransaction first (&h.manager, "First");
        ASSERT_TRUE (first.isOpen());
        h.set (h.x, 1);
        c.closeTheFirstStep (h);

        // From here a step is open again, but not the first one. A ScopedTransaction therefore has
        // to recognise its own step; asking only whether some step is open would let first.end()
        // close Second.
        data::ScopedTransaction second (&h.manager, "Second");
        ASSERT_TRUE (second.isOpen());
        EXPECT_FALSE (first.isOpen());
        first.end();
        EXPECT_TRUE (h.manager.isTransactionOpen()) << "the first step's end leaves the second open";
        EXPECT_TRUE (second.isOpen());
    }
}

TEST (UndoManager, AMovedStepIsClosedOnceByItsNewOwner)
{
    History h;
    data::ScopedTransaction held;
    {
        data::ScopedTransaction opened (&h.manager, "Held");
        // The moved-from object is still destroyed at the end of this block and must not close the
        // step it gave away.
        held = std::move (opened);
    }
    EXPECT_TRUE (h.manager.isTransactionOpen());
    EXPECT_TRUE (held.isOpen());
    h.set (h.x, 4);

    // The right side is built first, while Held is still open, so its begin is refused. The
    // assignment then ends Held and takes over an object without a step, which leaves nothing
    // open.
    held = data::ScopedTransaction (&h.manager, "Refused while Held is open");
    EXPECT_FALSE (h.manager.isTransactionOpen()) << "assigning ends the step held before";
    ASSERT_EQ (h.manager.getNumTransactions(), 1);
    EXPECT_EQ (h.manager.getTransaction (0)->getName(), "Held");
}

TEST (UndoManager, SuspensionRefusesRecording)
{
    History h;
    h.manager.beginTransaction ("Open", false);
    int deletions = 0;
    {
        // Suspending in the middle of a step freezes it: changes are destroyed at once, and
        // neither an end nor a begin takes effect until the guard goes.
        data::ScopedUndoSuspend suspend (&h.manager);
        EXPECT_FALSE (h.manager.isRecordingEnabled());
        {
            data::ScopedUndoSuspend nested (&h.manager);
        }
        EXPECT_FALSE (h.manager.isRecordingEnabled()) << "only the guard that disabled re-enables";

        h.set (h.x, 1, &deletions);
        EXPECT_EQ (deletions, 1);
        h.manager.endTransaction();
        EXPECT_TRUE (h.manager.isTransactionOpen());
        EXPECT_FALSE (h.manager.beginTransaction ("Other", false));
    }
    EXPECT_TRUE (h.manager.isRecordingEnabled());
    EXPECT_TRUE (h.manager.isTransactionOpen());

    // The change made during the suspension was not recorded, so the step is still empty and
    // ending it removes it.
    h.manager.endTransaction();
    EXPECT_EQ (h.manager.getNumTransactions(), 0);

    data::ScopedUndoSuspend withoutManager (nullptr);
}

TEST (UndoManager, MergingCollapsesRepeatedChangesWithinItsWindow)
{
    // The window covers the last 20 actions. With 19 other changes between two changes of x, the
    // first is the twentieth from the end and still merges, giving 1 + 19 = 20 actions. With 20
    // between, it is out of reach, giving 1 + 20 + 1 = 22.
    struct Case { bool allowMerge; int otherChangesBetween; int expectedActions; };
    const Case cases[] = {
        { true, 0, 1 },
        { false, 0, 25 },
        { true, 19, 20 },
        { true, 20, 22 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "merge " << c.allowMerge << ", between " << c.otherChangesBetween);
        History h;
        // Sized once and not resized afterwards, because the actions keep references to its
        // elements.
        std::vector<int> others (static_cast<size_t> (c.otherChangesBetween));
        h.manager.beginTransaction ("Drag", c.allowMerge);

        if (c.otherChangesBetween == 0)
        {
            for (int i = 1; i <= 25; ++i)
                h.set (h.x, i);
        }
        else
        {
            h.set (h.x, 1);
            for (auto& other : others)
                h.set (other, 1);
            h.set (h.x, 2);
        }
        h.manager.endTransaction();

        EXPECT_EQ (h.manager.getTransaction (0)->getNumActions(), c.expectedActions);
        // The 25 unmerged actions have to be undone last to first: x ends at 0 only if the change
        // from 0 to 1 is undone last. Redo needs the opposite order to end at 25.
        h.manager.undo();
        EXPECT_EQ (h.x, 0);
        h.manager.redo();
        EXPECT_EQ (h.x, c.otherChangesBetween == 0 ? 25 : 2);
    }
}

// Undo and redo close a transaction that is still open, so the position never leaves its
// range and a later end finds nothing to close.
TEST (UndoManager, UndoWhileATransactionIsOpenClosesItFirst)
{
    History h;
    h.commit ("One", h.x, 1);

    h.manager.beginTransaction ("Dragging", false);
    h.set (h.x, 2);
    // The undo closes Dragging, which holds a change, and then undoes it. It stays in the history
    // as a step to redo, which is why two transactions are counted below.
    h.manager.undo();
    EXPECT_FALSE (h.manager.isTransactionOpen());
    EXPECT_EQ (h.x, 1);
    EXPECT_EQ (h.manager.getPosition(), 0);
    h.manager.endTransaction();
    EXPECT_EQ (h.manager.getNumTransactions(), 2);

    // Beginning drops the undone Dragging, which leaves One and Empty.
    h.manager.beginTransaction ("Empty", false);
    h.manager.undo();
    EXPECT_EQ (h.manager.getNumTransactions(), 1) << "the empty one is dropped, then One is undone";
    EXPECT_EQ (h.x, 0);
    EXPECT_EQ (h.manager.getPosition(), -1);
    h.manager.endTransaction();
    EXPECT_EQ (h.manager.getPosition(), -1);

    h.manager.redo();
    EXPECT_EQ (h.x, 1);
}

TEST (UndoManager, RedoWhileATransactionIsOpenClosesItFirst)
{
    History h;
    h.commit ("One", h.x, 1);
    h.commit ("Two", h.x, 2);
    h.manager.undo();
    h.manager.undo();

    h.manager.beginTransaction ("Empty", false);
    EXPECT_EQ (h.manager.getNumTransactions(), 1) << "beginning dropped the redo history";
    // Closing the empty step removes it, and with nothing behind it there is no step left to redo.
    h.manager.redo();
    EXPECT_FALSE (h.manager.isTransactionOpen());
    EXPECT_EQ (h.manager.getNumTransactions(), 0);
    EXPECT_EQ (h.manager.getPosition(), -1);
}

TEST (UndoManager, ReactionsToAnUndoCannotChangeTheHistory)
{
    // While it is being undone, this action tries to open a step, record a change, and undo and
    // redo again. Each attempt has to be refused or ignored.
    struct Reacting : data::UndoAction
    {
        explicit Reacting (data::UndoManager& m) : manager (m) {}
        void undo (const void* sender) override
        {
            EXPECT_EQ (sender, manager.getSenderTag());
            EXPECT_TRUE (manager.isUndoing());
            began = manager.beginTransaction ("During undo", false);
            manager.perform (std::make_unique<Reacting> (manager));
            manager.undo();
            manager.redo();
        }
        void redo (const void*) override {}
        bool mergeWith (data::UndoAction*) override { return false; }

        data::UndoManager& manager;
        // Starts as true, so that a false seen afterwards can only come from the refused begin
        // inside undo.
        bool began = true;
    };

    History h;
    h.commit ("Zero", h.x, 1);
    h.manager.beginTransaction ("React", false);
    auto action = std::make_unique<Reacting> (h.manager);
    // The manager owns the action after perform. The bare pointer stays usable because the undone
    // step is kept for redo.
    auto* reacting = action.get();
    h.manager.perform (std::move (action));
    h.manager.endTransaction();

    h.manager.undo();
    EXPECT_FALSE (reacting->began);
    EXPECT_EQ (h.manager.getNumTransactions(), 2);
    EXPECT_EQ (h.manager.getTransaction (1)->getNumActions(), 1);
    EXPECT_EQ (h.manager.getPosition(), 0);
    // A nested undo that got through would have undone Zero as well and left x at 0.
    EXPECT_EQ (h.x, 1);
}

TEST (UndoManager, AnActionWaitingForTheOpenStepRecordsAStepOfItsOwnOnceThatStepCloses)
{
    enum class Close
    {
        withChanges,
        empty,
        byAnUndo
    };
    struct Case
    {
        const char* name;
        Close close;
    };

    for (const auto& c : { Case { "a drag's step with changes", Close::withChanges }, Case { "an empty step", Close::empty },
                           Case { "an undo that closes the step", Close::byAnUndo } })
    {
        SCOPED_TRACE (c.name);
        History h;
        h.commit ("Earlier", h.y, 1);
        // Declared after the History, so that it is destroyed before the manager it refers to.
        data::WhenNoStepOpen wait (h.manager);
        auto ran = 0;
        const auto action = [&h, &ran]
        {
            ++ran;
            const data::ScopedTransaction step (&h.manager, "Loaded");
            EXPECT_TRUE (step.isOpen());
            h.set (h.x, 7);
        };

        ASSERT_TRUE (h.manager.beginTransaction ("Drag", false));
        // Without this change the step is empty and its end removes it, which has to start the
        // waiting action just as well.
        if (c.close != Close::empty)
            h.set (h.y, 2);
        wait.run (action);
        quarn_test::pumpMessages (50);
        EXPECT_EQ (ran, 0) << "nothing runs while the step is open";
        EXPECT_TRUE (wait.isWaiting());

        if (c.close == Close::byAnUndo)
            h.manager.undo();
        else
            h.manager.endTransaction();
        EXPECT_EQ (ran, 0) << "never inside the closing";
        // The action runs from the message loop once the closing call has returned, so messages
        // must be pumped before it can happen.
        ASSERT_TRUE (quarn_test::pumpUntil ([&ran] { return ran == 1; }));
        EXPECT_FALSE (wait.isWaiting());
        ASSERT_NE (h.manager.getUndoDescription(), nullptr);
        EXPECT_EQ (*h.manager.getUndoDescription(), "Loaded");

        // Loaded is the last step in all three cases, and undoing it takes x from 7 back to 0.
        h.manager.undo();
        EXPECT_EQ (h.x, 0) << "the action's step undoes alone";
    }
}

TEST (UndoManager, AWaitingActionIsDroppedWhenCancelledOrItsOwnerGoes)
{
    for (const auto destroy : { false, true })
    {
        SCOPED_TRACE (destroy ? "destroyed" : "cancelled");
        History h;
        auto ran = 0;
        auto wait = std::make_unique<data::WhenNoStepOpen> (h.manager);
        ASSERT_TRUE (h.manager.beginTransaction ("Drag", false));
        wait->run ([&ran] { ++ran; });
        if (destroy)
            wait.reset();
        else
            wait->cancel();
        h.manager.endTransaction();
        // Pumping after the step has closed gives a leftover callback its chance to run, which the
        // count would then show.
        quarn_test::pumpMessages (50);
        EXPECT_EQ (ran, 0);
    }
}
