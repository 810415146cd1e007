/*
 * Checks a value that tells its observers about changes and records them for undo. A change goes
 * in through setValue with a sender pointer; observers registered under that same pointer are
 * skipped, and an action joins the open transaction if the value is registered, undoable and has
 * an undo manager. Undo and redo write the value back and tell observers, but record nothing
 * themselves. Gesture callbacks and the range arithmetic of Limits are covered as well.
 */
#include <gtest/gtest.h>

#include "data/DataValue.h"
#include "data/UndoManager.h"

namespace
{
// Only the addresses count: they stand for two observers, and their characters are not read.
const char view = 'v', otherView = 'o';

/** A registered, undoable value with a record of what its callbacks heard. */
struct Fixture
{
    // The value is registered and given its manager first, so that later changes can be recorded.
    // Adding the callback calls it at once with 1.0, so heard starts with one entry in each test
    // that uses the fixture.
    Fixture()
    {
        gain.registerID (registry);
        gain.setUndoManager (&undo);
        gain.addCallback (handles, [this] (juce::var& v) { heard.add (v); }, &view);
    }

    // Gives the newest action of the transaction at the current undo position, or null if there is
    // no transaction or it is empty. The pointer belongs to the undo manager.
    const data::UndoAction* lastAction() const
    {
        const auto* transaction = undo.getTransaction (undo.getPosition());
        return transaction != nullptr && ! transaction->isEmpty()
                   ? transaction->getAction (transaction->getNumActions() - 1)
                   : nullptr;
    }

    int numActions() const
    {
        const auto* transaction = undo.getTransaction (undo.getPosition());
        return transaction != nullptr ? transaction->getNumActions() : 0;
    }

    // The registry and undo manager are declared before gain, so they are destroyed after it and
    // its pointers to them stay valid for its whole life.
    data::DataIDRegistry registry;
    data::UndoManager undo;
    data::DataValue gain { "gain", 1.0, 0, std::make_unique<data::Limits> (0.0f, 2.0f, 0.001f) };
    data::CallbackHandles handles;
    juce::Array<juce::var> heard;
};
} // namespace

TEST (DataValue, StartsAtItsDefaultUnregistered)
{
    data::DataValue value ("sample_path", "none");
    EXPECT_EQ (value.getName(), "sample_path");
    EXPECT_EQ (value.getValue(), juce::var ("none"));
    EXPECT_EQ (value.getDefaultValue(), juce::var ("none"));
    EXPECT_EQ (value.getID(), 0u);
    EXPECT_EQ (value.getLimits(), nullptr);
    EXPECT_FALSE (value.isNotUndoable());

    // A null name and an empty one both end as a null identifier.
    data::DataValue unnamed (nullptr, 0);
    data::DataValue empty ("", 0);
    EXPECT_TRUE (unnamed.getIdentifier().isNull());
    EXPECT_TRUE (empty.getIdentifier().isNull());
}

TEST (DataValue, ChangesRecordOneUndoStepAndNotifyAllButTheSender)
{
    Fixture f;
    ASSERT_EQ (f.heard.size(), 1) << "addCallback calls at once";

    // With false the two changes stay separate actions, yet they share one transaction and are
    // undone together.
    f.undo.beginTransaction ("Turn", false);
    f.gain.setValue (0.5, &otherView);
    // The fixture's callback is registered under &view, so it does not hear 0.25.
    f.gain.setValue (0.25, &view);
    f.undo.endTransaction();

    EXPECT_EQ (f.heard, (juce::Array<juce::var> { 1.0, 0.5 }));
    ASSERT_EQ (f.numActions(), 2);
    EXPECT_EQ (f.lastAction()->getDescription(), "Changing gain 0.5 to 0.25");

    // Goes back past 0.5 to 1.0 in one call; the redo then lands on 0.25.
    f.undo.undo();
    EXPECT_EQ (f.gain.getValue(), juce::var (1.0));
    EXPECT_EQ (f.heard.getLast(), juce::var (1.0)) << "undo notifies every observer";
    f.undo.redo();
    EXPECT_EQ (f.gain.getValue(), juce::var (0.25));
    EXPECT_EQ (f.undo.getNumTransactions(), 1) << "undo and redo record nothing";
    EXPECT_EQ (f.numActions(), 2);
}

TEST (DataValue, SettingTheSameValueRecordsNothingButStillNotifies)
{
    Fixture f;
    f.undo.beginTransaction ("Same", false);
    f.gain.setValue (1.0, &otherView);
    // The integer 1 counts as equal to the double 1.0, so the change of type alone records
    // nothing. With the call at subscription, these two sets bring heard to 3.
    f.gain.setValue (1, &otherView);
    EXPECT_EQ (f.numActions(), 0);
    EXPECT_EQ (f.heard.size(), 3);

    f.gain.setValue (1.0, &view);
    EXPECT_EQ (f.heard.size(), 3) << "the sender is skipped";
}

// Each of the four values lacks one condition for recording. They must still take the new value,
// and the open transaction must stay empty.
TEST (DataValue, RecordsOnlyWithManagerRegistryAndUndoability)
{
    data::DataIDRegistry registry;
    data::UndoManager undo;
    undo.beginTransaction ("Changes", false);

    data::DataValue unregistered ("a", 0);
    unregistered.setUndoManager (&undo);

    data::DataValue withoutManager ("b", 0);
    withoutManager.registerID (registry);

    // The third argument makes this value not undoable from the start; the manager given to it
    // below is not kept, as the null check at the end shows.
    data::DataValue notUndoable ("c", 0, 1);
    notUndoable.registerID (registry);
    notUndoable.setUndoManager (&undo);

    data::DataValue madeNotUndoable ("d", 0);
    madeNotUndoable.registerID (registry);
    madeNotUndoable.setUndoManager (&undo);
    madeNotUndoable.setNotUndoable();

    for (auto* value : { &unregistered, &withoutManager, &notUndoable, &madeNotUndoable })
    {
        value->setValue (5, nullptr);
        EXPECT_EQ (value->getValue(), juce::var (5));
    }

    EXPECT_EQ (notUndoable.getUndoManager(), nullptr);
    EXPECT_EQ (undo.getTransaction (0)->getNumActions(), 0);
}

TEST (DataValue, RepeatedChangesInAMergingTransactionBecomeOneStep)
{
    Fixture f;
    data::DataValue pan ("pan", 0.0);
    pan.registerID (f.registry);
    pan.setUndoManager (&f.undo);

    // With true, a later change is folded into an earlier action for the same value, even with
    // another value's change in between. Here gain goes 1.0, 0.5, 0.7, 0.9 with pan set after 0.5,
    // which leaves one action for each value.
    f.undo.beginTransaction ("Drag", true);
    f.gain.setValue (0.5, nullptr);
    pan.setValue (0.1, nullptr);
    f.gain.setValue (0.7, nullptr);
    f.gain.setValue (0.9, nullptr);
    f.undo.endTransaction();

    ASSERT_EQ (f.numActions(), 2) << "changes of different values never merge";
    // The merged gain action comes last, after pan's, although gain was changed first.
    const auto* merged = dynamic_cast<const data::DataValueUndoAction*> (f.lastAction());
    ASSERT_NE (merged, nullptr);
    EXPECT_EQ (merged->getOldValue(), juce::var (1.0));
    EXPECT_EQ (merged->getNewValue(), juce::var (0.9));
    // The text describes the latest change only, while undo uses the stored old value 1.0.
    EXPECT_EQ (merged->getDescription(), "Changing gain 0.7 to 0.9");

    f.undo.undo();
    EXPECT_EQ (f.gain.getValue(), juce::var (1.0));
    EXPECT_EQ (pan.getValue(), juce::var (0.0));
    f.undo.redo();
    EXPECT_EQ (f.gain.getValue(), juce::var (0.9));
    EXPECT_EQ (pan.getValue(), juce::var (0.1));
}

TEST (DataValue, UndoAfterTheValueIsGoneDoesNothing)
{
    data::DataIDRegistry registry;
    data::UndoManager undo;
    auto value = std::make_unique<data::DataValue> ("gain", 0);
    value->registerID (registry);
    value->setUndoManager (&undo);
    // Holds the id after value's, so value's id is not the newest when it is released and reuse
    // goes through the free list.
    data::DataValue keeper ("keeper", 0);
    keeper.registerID (registry);

    undo.beginTransaction ("Change", false);
    value->setValue (3, nullptr);
    undo.endTransaction();

    const auto oldId = value->getID();
    // The recorded action outlives its value, so the undo and redo that follow have nothing to
    // write to.
    value.reset();
    undo.undo();
    undo.redo();

    data::DataValue reuser ("gain", 7);
    reuser.registerID (registry);
    ASSERT_EQ (reuser.getID(), oldId);
    // This undo would write 0 into reuser if the action went by id alone.
    undo.undo();
    EXPECT_EQ (reuser.getValue(), juce::var (7)) << "a reused id is another value";
}

TEST (DataValue, ResetToDefaultActsOnlyWhenAway)
{
    Fixture f;
    f.undo.beginTransaction ("Reset", false);
    // Already at the default: unlike setValue with an equal value, this does not even notify.
    f.gain.resetToDefault (nullptr);
    EXPECT_EQ (f.heard.size(), 1);
    EXPECT_EQ (f.numActions(), 0);

    f.gain.setValue (2.0, nullptr);
    f.gain.resetToDefault (nullptr);
    EXPECT_EQ (f.gain.getValue(), juce::var (1.0));
    // One call came from subscribing, one from setting 2.0 and one from the reset to 1.0.
    EXPECT_EQ (f.heard.size(), 3);
    EXPECT_EQ (f.numActions(), 2);
}

TEST (DataValue, DisabledCallbacksSilenceChangesAndNewSubscriptions)
{
    Fixture f;
    // The value still changes while callbacks are off; observers are not told later about what
    // they missed.
    f.gain.setCallbacksEnabled (false);
    f.gain.setValue (0.3, nullptr);
    EXPECT_EQ (f.heard.size(), 1);
    EXPECT_EQ (f.gain.getValue(), juce::var (0.3));

    int quiet = 0, invoked = 0;
    data::CallbackHandles handles;
    f.gain.addCallback (handles, [&] (juce::var&) { ++quiet; }, nullptr);
    // Unlike addCallback, this calls at once even with callbacks off. The counter grows only if
    // the value passed is the current 0.3.
    auto handle = f.gain.addCallbackAndInvoke ([&] (juce::var& v) { invoked += (v == juce::var (0.3)); }, nullptr);
    EXPECT_EQ (quiet, 0);
    EXPECT_EQ (invoked, 1);

    f.gain.setCallbacksEnabled (true);
    f.gain.setValue (0.4, &otherView);
    EXPECT_EQ (quiet, 1);
    EXPECT_EQ (f.heard.size(), 2);
}

TEST (DataValue, GesturesAreAnnouncedOncePerChange)
{
    data::DataValue value ("pitch", 0);
    juce::Array<bool> heard;
    // No gesture is running, so subscribing makes no call here.
    auto handle = value.addGestureCallback ([&] (bool active) { heard.add (active); }, &view);

    value.setGestureActive (true, nullptr);
    value.setGestureActive (true, nullptr);
    EXPECT_EQ (heard, (juce::Array<bool> { true }));

    juce::Array<bool> late;
    auto lateHandle = value.addGestureCallback ([&] (bool active) { late.add (active); }, nullptr);
    EXPECT_EQ (late, (juce::Array<bool> { true })) << "a late subscriber learns of the running gesture";

    // The first callback was registered under &view and is skipped as the sender; the late one was
    // registered under null and hears the end.
    value.setGestureActive (false, &view);
    EXPECT_EQ (heard, (juce::Array<bool> { true }));
    EXPECT_EQ (late, (juce::Array<bool> { true, false }));
    EXPECT_FALSE (value.isGestureActive());
}

TEST (Limits, SnapsAndNormalisesBothWays)
{
    const data::Limits gain (0.0f, 2.0f, 0.001f);
    const data::Limits pitch (-24.0f, 24.0f, 1.0f, "st");
    EXPECT_EQ (pitch.getLabel(), "st");

    // Snapping rounds to the step and clamps to the range: 24.6 would round to 25 but stays at 24.
    // Normalising clamps but does not round, so pitch 3.4 gives (3.4 + 24) / 48, about 0.571,
    // where the snapped 3 would give 0.5625.
    const struct { const data::Limits& limits; float value, snapped, normalised; } cases[] = {
        { gain, 1.00049f, 1.0f, 0.5f },
        { gain, -3.0f, 0.0f, 0.0f },
        { gain, 9.0f, 2.0f, 1.0f },
        { pitch, 3.4f, 3.0f, 27.4f / 48.0f },
        { pitch, -30.0f, -24.0f, 0.0f },
        { pitch, 24.6f, 24.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_NEAR (c.limits.snap (c.value), c.snapped, 1.0e-5f);
        EXPECT_NEAR (c.limits.toNormalised (c.value), c.normalised, 1.0e-3f);
    }

    // A quarter of the 48-wide range above -24 is -12. Inputs outside 0 to 1 clamp to the ends.
    EXPECT_FLOAT_EQ (pitch.fromNormalised (0.25f), -12.0f);
    EXPECT_FLOAT_EQ (pitch.fromNormalised (2.0f), 24.0f);
    EXPECT_FLOAT_EQ (pitch.fromNormalised (-1.0f), -24.0f);
    EXPECT_FLOAT_EQ (gain.toNormalised (gain.fromNormalised (0.3f)), 0.3f);
}
