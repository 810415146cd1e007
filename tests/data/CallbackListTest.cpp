/*
 * Pins down how a callback list walks its entries: in subscription order, passing over those whose
 * owner is the sender, and staying correct when callbacks add, remove or clear entries during the
 * walk. A subscription lasts as long as its handle, so the tests unsubscribe by resetting handles.
 * Callbacks append letters to a string, which then shows both who ran and in what order. Removals
 * made during a call take effect for the walk at once, and the sizes are checked after the call
 * has returned.
 */
#include <gtest/gtest.h>

#include "data/CallbackList.h"

#include <string>

namespace
{
// Distinct owner tags; only their addresses matter.
const char ownerA = 'a', ownerB = 'b', ownerC = 'c';

struct Recorder
{
    std::string calls;

    std::function<void (int)> note (char name)
    {
        // Holds a pointer to the recorder, which therefore has to outlive any call that can reach
        // this callback.
        return [this, name] (int) { calls += name; };
    }
};
} // namespace

TEST (CallbackList, CallsInSubscriptionOrderAndSkipsTheSendersCallbacks)
{
    data::CallbackList<int> list;
    Recorder recorder;
    data::CallbackHandles handles;
    list.addToHandleList (handles, recorder.note ('A'), &ownerA);
    list.addToHandleList (handles, recorder.note ('B'), &ownerB);
    list.addToHandleList (handles, recorder.note ('C'), &ownerC);
    list.addToHandleList (handles, recorder.note ('N'), nullptr);

    // A null sender matches the null owner, so N is skipped just as B is for ownerB. The
    // recorder's address owns no entry, so with it as sender all four run.
    const struct { const void* sender; const char* expected; } cases[] = {
        { &ownerB, "ACN" },
        { &ownerA, "BCN" },
        { nullptr, "ABC" },
        { &recorder, "ABCN" },
    };

    for (const auto& c : cases)
    {
        recorder.calls.clear();
        list.call (1, c.sender);
        EXPECT_EQ (recorder.calls, c.expected);
    }
}

TEST (CallbackList, PassesArgumentsByReferenceWhereTheListSaysSo)
{
    data::CallbackList<std::string&, int> list;
    auto handle = list.add ([] (std::string& text, int count) { text.append (static_cast<size_t> (count), '!'); }, nullptr);

    std::string text = "hi";
    list.call (text, 3, &ownerA);
    // Had the list passed a copy, the text would still be "hi".
    EXPECT_EQ (text, "hi!!!");
}

TEST (CallbackList, DestroyingHandlesUnsubscribes)
{
    data::CallbackList<int> list;
    Recorder recorder;
    auto a = list.add (recorder.note ('A'), nullptr);
    auto b = list.add (recorder.note ('B'), nullptr);
    EXPECT_EQ (list.size(), 2);

    a.reset();
    // These entries have a null owner, so the sender must not be null, or they would be skipped
    // for that reason instead of the removal.
    list.call (0, &ownerC);
    EXPECT_EQ (recorder.calls, "B");
    EXPECT_EQ (list.size(), 1);

    b.reset();
    list.call (0, &ownerC);
    EXPECT_EQ (recorder.calls, "B");
    EXPECT_EQ (list.size(), 0);
}

TEST (CallbackList, RemovalsDuringACall)
{
    data::CallbackList<int> list;
    Recorder recorder;
    std::unique_ptr<data::CallbackHandle> self, later, last;

    self = list.add ([&] (int)
                     {
                         recorder.calls += 'S';
                         // The callback removes itself while running. The small s that follows
                         // needs its captures, so the function must not be destroyed before it
                         // returns.
                         self.reset();
                         recorder.calls += 's';
                     },
                     nullptr);
    auto remover = list.add ([&] (int)
                             {
                                 recorder.calls += 'R';
                                 later.reset();
                             },
                             nullptr);
    later = list.add (recorder.note ('L'), nullptr);
    last = list.add (recorder.note ('Z'), nullptr);

    list.call (0, &ownerA);
    EXPECT_EQ (recorder.calls, "SsRZ") << "a removed later entry is not called in the same call";
    // Only the remover and Z are left, and the next call confirms it.
    EXPECT_EQ (list.size(), 2);

    recorder.calls.clear();
    list.call (0, &ownerA);
    EXPECT_EQ (recorder.calls, "RZ");
}

TEST (CallbackList, EntriesAddedDuringACallAreReachedUnlessTheirOwnerSent)
{
    data::CallbackList<int> list;
    Recorder recorder;
    data::CallbackHandles added;

    auto adder = list.add ([&] (int)
                           {
                               // Adds on the first call only; otherwise each call would subscribe
                               // another pair.
                               if (! added.empty())
                                   return;
                               list.addToHandleList (added, recorder.note ('x'), &ownerB);
                               list.addToHandleList (added, recorder.note ('y'), &ownerC);
                           },
                           nullptr);

    // The walk reaches entries appended during it, but x belongs to the sender, ownerB, so only y
    // runs.
    list.call (0, &ownerB);
    EXPECT_EQ (recorder.calls, "y");

    recorder.calls.clear();
    list.call (0, &ownerA);
    EXPECT_EQ (recorder.calls, "xy");
}

TEST (CallbackList, AnEntryAddedAndRemovedDuringACallIsNeitherCalledNorKept)
{
    data::CallbackList<int> list;
    Recorder recorder;
    std::unique_ptr<data::CallbackHandle> added;

    auto first = list.add ([&] (int)
                           {
                               if (added == nullptr)
                                   added = list.add (recorder.note ('x'), nullptr);
                           },
                           nullptr);
    auto second = list.add ([&] (int) { added.reset(); }, nullptr);

    // The first callback appends x behind the second, which removes it before the walk gets there.
    // The two original entries remain.
    list.call (0, &ownerA);
    EXPECT_EQ (recorder.calls, "");
    EXPECT_EQ (list.size(), 2);
}

// A callback that triggers the same list again: removals made anywhere in the nesting must
// wait until the outermost call returns, and removed entries must not run in any level.
TEST (CallbackList, NestedCallsKeepRemovalsDeferredUntilTheOutermostCallEnds)
{
    data::CallbackList<int> list;
    std::string calls;
    std::unique_ptr<data::CallbackHandle> first, second, third, fourth;

    first = list.add ([&] (int depth)
                      {
                          calls += "1(" + std::to_string (depth) + ")";
                          // Only the outer call, with depth 0, starts a nested one, so the
                          // recursion stops at depth 1.
                          if (depth == 0)
                              list.call (1, &ownerA);
                      },
                      nullptr);
    second = list.add ([&] (int depth)
                       {
                           calls += "2(" + std::to_string (depth) + ")";
                           if (depth == 1)
                           {
                               first.reset();
                               second.reset();
                               fourth.reset();
                           }
                       },
                       nullptr);
    third = list.add ([&] (int depth) { calls += "3(" + std::to_string (depth) + ")"; }, nullptr);
    fourth = list.add ([&] (int depth) { calls += "4(" + std::to_string (depth) + ")"; }, nullptr);

    list.call (0, &ownerA);
    // The nested call runs 1 and 2, where 2 removes 1, itself and 4, and then goes on to 3. Back
    // in the outer walk, 2 and 4 are already gone, so only 3(0) follows.
    EXPECT_EQ (calls, "1(0)1(1)2(1)3(1)3(0)");
    EXPECT_FALSE (list.isCalling());
    EXPECT_EQ (list.size(), 1);

    calls.clear();
    list.call (5, &ownerA);
    EXPECT_EQ (calls, "3(5)");
}

TEST (CallbackList, AListNobodyJoinedYetCallsClearsAndTakesItsFirstSubscriber)
{
    data::CallbackList<int> list;
    // Calling and clearing must both work before anything has subscribed, and must leave the list
    // able to take entries.
    list.call (1, &ownerA);
    list.clear();
    EXPECT_EQ (list.size(), 0);

    Recorder recorder;
    auto a = list.add (recorder.note ('A'), nullptr);
    list.call (2, &ownerA);
    EXPECT_EQ (recorder.calls, "A");
    EXPECT_EQ (list.size(), 1);
}

TEST (CallbackList, ClearingLeavesHandlesHarmless)
{
    data::CallbackList<int> list;
    Recorder recorder;
    auto a = list.add (recorder.note ('A'), nullptr);
    auto b = list.add (recorder.note ('B'), nullptr);

    list.clear();
    EXPECT_EQ (list.size(), 0);
    EXPECT_FALSE (a->isSubscribed());

    auto c = list.add (recorder.note ('C'), nullptr);
    // The handles from before the clear have lost their entries, so destroying them must not take
    // away C, which was added since.
    a.reset();
    b.reset();
    list.call (0, &ownerA);
    EXPECT_EQ (recorder.calls, "C");
    EXPECT_EQ (list.size(), 1);
}

TEST (CallbackList, ClearingDuringACallStopsTheRestOfTheWalk)
{
    data::CallbackList<int> list;
    Recorder recorder;
    // The list is emptied from within its own walk, so A, next in line, must not run.
    auto clearer = list.add ([&] (int) { recorder.calls += 'C'; list.clear(); }, nullptr);
    auto after = list.add (recorder.note ('A'), nullptr);

    list.call (0, &ownerA);
    EXPECT_EQ (recorder.calls, "C");
    EXPECT_EQ (list.size(), 0);

    after.reset();
    clearer.reset();
}

TEST (CallbackList, HandlesMayOutliveTheirList)
{
    auto list = std::make_unique<data::CallbackList<>>();
    auto handle = list->add ([] {}, nullptr);
    list.reset();

    // The handle has to learn that its list is gone, so that destroying it afterwards does not
    // reach into freed memory.
    EXPECT_FALSE (handle->isSubscribed());
    handle.reset();
}

// A handle destroyed during a call frees its address at once; a handle created right after
// may get the same address and must still unsubscribe its own entry later.
TEST (CallbackList, ResubscribingDuringACallKeepsTheNewSubscription)
{
    data::CallbackList<int> list;
    Recorder recorder;
    std::unique_ptr<data::CallbackHandle> swapped = list.add (recorder.note ('o'), nullptr);

    auto swapper = list.add ([&] (int round)
                             {
                                 // Swaps in round 0 only, so later calls test the new subscription
                                 // without replacing it again.
                                 if (round != 0)
                                     return;
                                 swapped.reset();
                                 swapped = list.add (recorder.note ('n'), nullptr);
                             },
                             nullptr);
    auto tail = list.add (recorder.note ('t'), nullptr);

    list.call (0, &ownerA);
    // The old entry o runs first and is then swapped out; its replacement joins at the end, behind
    // t, and is still reached in the same walk.
    EXPECT_EQ (recorder.calls, "otn");
    EXPECT_EQ (list.size(), 3);

    recorder.calls.clear();
    list.call (1, &ownerA);
    EXPECT_EQ (recorder.calls, "tn");

    // Shows that the new handle removes its own entry, leaving the swapper and t.
    swapped.reset();
    recorder.calls.clear();
    list.call (1, &ownerA);
    EXPECT_EQ (recorder.calls, "t");
    EXPECT_EQ (list.size(), 2);
}
