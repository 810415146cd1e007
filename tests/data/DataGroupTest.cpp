/*
 * Checks the group itself: values mirrored in a tree, children added, removed and moved with undo,
 * copying, paths and lookups by class. A group keeps its child list and its juce::ValueTree in
 * step, and the tests compare the two with childNames and treeNames. Adding a subtree to the core
 * of a LiveTree gives its groups ids and an undo manager, while groups outside one have neither.
 * Whether a removed child lives on depends on undo: a recorded removal keeps it for the undo step,
 * an unrecorded one destroys it, and the counter Node::destroyed shows which happened.
 */
#include <gtest/gtest.h>

#include "TestGroups.h"
#include "support/TestHelpers.h"

using namespace test_groups;

namespace
{
// Its address serves as the identity of the subscriber in these tests. Passing the same address as
// the sender of a change keeps that change from this subscriber's callbacks.
const char watcher = 'w';

// Reads the names from the child list. The cast is not checked, so it may be used only on groups
// whose children are Node objects.
juce::StringArray childNames (const data::DataGroup& group)
{
    juce::StringArray names;
    for (int i = 0; i < group.getNumChildGroups(); ++i)
        names.add (dynamic_cast<Node*> (group.getChildGroup (i))->getName());
    return names;
}

// Reads the same names from the tree, without going through the child objects, so a difference
// from childNames shows that list and tree have drifted apart.
juce::StringArray treeNames (const data::DataGroup& group)
{
    juce::StringArray names;
    for (const auto& child : group.getValueTree())
        names.add (child["name"].toString());
    return names;
}

Node* addNode (data::DataGroup& parent, const juce::String& name)
{
    return parent.addChildGroup (std::make_unique<Node> (name), nullptr);
}
} // namespace

TEST (DataGroup, MirrorsItsBoundValuesInItsTree)
{
    Pad pad;
    const auto& tree = pad.getValueTree();
    EXPECT_EQ (pad.getTypeName(), "Pad");
    // The stamp and the two bound values, gain and label. The stamp comes first and the values
    // follow in the order they were added.
    ASSERT_EQ (tree.getNumProperties(), 3);
    EXPECT_EQ (tree.getPropertyName (0).toString(), "schema_version");
    EXPECT_EQ (tree.getPropertyName (1).toString(), "gain");
    EXPECT_EQ (tree.getPropertyName (2).toString(), "label");
    EXPECT_EQ (static_cast<int> (tree["schema_version"]), version);
    EXPECT_FALSE (tree.hasProperty ("scratch")) << "an unbound value lives only in memory";

    pad.gain.setValue (0.25, nullptr);
    EXPECT_EQ (tree["gain"], juce::var (0.25));
    pad.scratch.setValue (3, nullptr);
    EXPECT_FALSE (tree.hasProperty ("scratch"));

    EXPECT_EQ (pad.getDataValue ("label"), &pad.label);
    EXPECT_EQ (pad.getDataValue ("missing"), nullptr);
    // The list of values includes the unbound scratch, although the tree does not. The parameter
    // list holds gain alone.
    EXPECT_EQ (pad.getValues(), (std::vector<data::DataValue*> { &pad.gain, &pad.label, &pad.scratch }));
    EXPECT_EQ (pad.getParameterValues(), (std::vector<data::DataValue*> { &pad.gain }));
    EXPECT_TRUE (pad.getDescription().endsWith ("CHILDREN: Node"));
}

namespace
{
/** Counts the changes a juce::Value announces to its listeners. */
struct ChangeCounter : juce::Value::Listener
{
    // juce::Value calls its listeners later, from the message loop, which is why the test waits
    // with pumpUntil instead of reading the count straight away.
    void valueChanged (juce::Value&) override { ++changes; }
    int changes = 0;
};
} // namespace

// Every way in to a value reaches every way out: setValue, the tree's property (for a bound
// value) and a juce::Value asked for before or after its group adopted it.
TEST (DataGroup, AValueReadsAndWritesTheSameStateByEveryRoute)
{
    struct Case
    {
        const char* name;
        bool bound;
        bool objectBeforeAdoption;
    };

    // The four combinations of bound or unbound with the juce::Value requested before or after
    // adoption.
    for (const auto& c : { Case { "bound, object asked for after", true, false },
                           Case { "bound, object asked for before", true, true },
                           Case { "unbound, object asked for after", false, false },
                           Case { "unbound, object asked for before", false, true } })
    {
        SCOPED_TRACE (c.name);
        struct Holder : data::DataGroup
        {
            explicit Holder (const Case& c) : DataGroup ("Holder", version)
            {
                // Members are constructed before this body runs, so the value can already be used.
                // Its address is kept to check later that adoption does not replace the object.
                if (c.objectBeforeAdoption)
                    early = &value.getValueObject();
                value.setValue (4, nullptr);
                addDataValue (&value, c.bound);
            }

            data::DataValue value { "value", 1 };
            juce::Value* early = nullptr;
        };

        Holder holder (c);
        auto& tree = holder.getValueTree();
        EXPECT_EQ (holder.value.getValue(), juce::var (4)) << "a value set before adoption keeps it";
        EXPECT_EQ (tree.hasProperty ("value"), c.bound);

        auto& object = holder.value.getValueObject();
        if (c.objectBeforeAdoption)
        {
            // Listeners attach to this object, so a replacement would leave earlier ones cut off
            // from later changes.
            EXPECT_EQ (&object, holder.early) << "one object for the value's life";
        }
        ChangeCounter counter;
        object.addListener (&counter);
        EXPECT_EQ (object.getValue(), juce::var (4));

        holder.value.setValue (5, nullptr);
        EXPECT_EQ (object.getValue(), juce::var (5));
        // Waits for each announcement before making the next change. Changes made in quick
        // succession can be merged into one call, and the count would then fall short.
        EXPECT_TRUE (quarn_test::pumpUntil ([&] { return counter.changes == 1; })) << "the object's listeners hear setValue";

        object = 6;
        EXPECT_EQ (holder.value.getValue(), juce::var (6));
        EXPECT_TRUE (quarn_test::pumpUntil ([&] { return counter.changes == 2; }));
        // An unbound value does not reach the tree, so reading the property there gives a void
        // value.
        EXPECT_EQ (tree["value"], c.bound ? juce::var (6) : juce::var());

        if (c.bound)
        {
            tree.setProperty ("value", 7, nullptr);
            EXPECT_EQ (holder.value.getValue(), juce::var (7)) << "a bound value is the tree's property";
            EXPECT_EQ (object.getValue(), juce::var (7));
            EXPECT_TRUE (quarn_test::pumpUntil ([&] { return counter.changes == 3; }));
        }
        // The counter is declared after the holder and so is destroyed first. It has to be taken
        // off the list while both still exist.
        object.removeListener (&counter);
    }
}

TEST (DataGroup, AddingPassesRegistryAndUndoManagerDownTheSubtree)
{
    LiveTree live;
    auto kit = std::make_unique<Kit>();
    auto* pad = kit->addChildGroup (std::make_unique<Pad>(), nullptr);
    EXPECT_EQ (pad->getID(), 0u) << "detached groups have no ids";
    EXPECT_EQ (pad->getUndoManager(), nullptr);

    // The pad was added to the kit beforehand, so its id and undo manager can only come from this
    // call passing them down.
    auto* added = live.core.addChildGroup (std::move (kit), nullptr);
    EXPECT_NE (added->getID(), 0u);
    EXPECT_NE (pad->getID(), 0u);
    EXPECT_NE (pad->gain.getID(), 0u);
    EXPECT_NE (pad->scratch.getID(), 0u);
    EXPECT_EQ (pad->getUndoManager(), &live.undo);
    EXPECT_EQ (pad->gain.getUndoManager(), &live.undo);
    EXPECT_EQ (added->layout.getUndoManager(), nullptr) << "not undoable";
    EXPECT_EQ (pad->getParentGroup(), added);
    EXPECT_EQ (pad->findParentOfType<Core>(), &live.core);
    EXPECT_GT (pad->getSequenceNumber(), 0);
    // The pad has the lower number: within an added subtree a child is numbered before its parent.
    EXPECT_GT (added->getSequenceNumber(), pad->getSequenceNumber());
    EXPECT_EQ (live.core.getValueTree().getChild (0).getChild (0), pad->getValueTree());
}

TEST (DataGroup, AddingIsRecordedOnlyWithAnUndoManager)
{
    Kit detached;
    addNode (detached, "a");
    EXPECT_EQ (detached.getNumChildGroups(), 1);

    LiveTree live;
    live.undo.beginTransaction ("Add", false);
    auto* first = addNode (live.core, "first");
    auto* second = addNode (live.core, "second");
    addNode (live.core, "third");
    live.undo.endTransaction();
    EXPECT_EQ (live.undo.getTransaction (0)->getNumActions(), 3);
    EXPECT_EQ (live.undo.getTransaction (0)->getAction (0)->getDescription(), "Adding Node to Core");
    EXPECT_TRUE (live.undo.getTransaction (0)->getAction (0)->changesStructure());

    live.undo.beginTransaction ("Move", false);
    // Takes "first" out in a separate transaction, so the two undo calls below first bring it back
    // as the last child and then take back all three adds.
    live.core.removeGivenChildGroup (first, nullptr);
    live.undo.endTransaction();

    const auto destroyedBefore = Node::destroyed;
    live.undo.undo();
    live.undo.undo();
    EXPECT_EQ (live.core.getNumChildGroups(), 0);
    // The undone adds leave the core empty, but the undo steps now own the three nodes. Pointers
    // such as second therefore stay valid and can be compared after the redo.
    EXPECT_EQ (Node::destroyed, destroyedBefore) << "the undo steps keep the children";

    live.undo.redo();
    // Only the "Add" transaction is redone, so the order is that of the adds and not the one left
    // by the undone removal.
    EXPECT_EQ (childNames (live.core), (juce::StringArray { "first", "second", "third" }));
    EXPECT_EQ (treeNames (live.core), childNames (live.core));
    EXPECT_EQ (live.core.getChildGroup (1), second) << "redo brings back the very same group";
}

TEST (DataGroup, UndoneRemovalReturnsTheChildAsTheLastOne)
{
    LiveTree live;
    for (auto* name : { "first", "second", "third" })
        addNode (live.core, name);

    int sawChildren = 0;
    data::CallbackHandles handles;
    // Counts the children in the tree during the report. It must still see all three, because
    // observers are told while the child is in place.
    live.core.addChildRemovedCallback (handles, [&] (data::DataGroup*) { sawChildren = live.core.getValueTree().getNumChildren(); }, &watcher);

    live.undo.beginTransaction ("Remove", false);
    auto* second = dynamic_cast<Node*> (live.core.getChildGroup (1));
    // Added last, so handles.back() below is this subscription on the removed node and not the one
    // on the core.
    second->name.addCallback (handles, [] (juce::var&) {}, &watcher);
    live.core.removeChildGroup (1, nullptr);
    live.undo.endTransaction();

    EXPECT_EQ (sawChildren, 3) << "observers hear of the removal before the tree changes";
    EXPECT_EQ (childNames (live.core), (juce::StringArray { "first", "third" }));
    // The node is still alive because the recorded removal holds it, so it may be inspected, but
    // it no longer has a parent or a sequence number.
    EXPECT_EQ (second->getParentGroup(), nullptr);
    EXPECT_EQ (second->getSequenceNumber(), 0);
    EXPECT_FALSE (handles.back()->isSubscribed()) << "the removed group's value callbacks are dropped";
    EXPECT_EQ (live.undo.getTransaction (0)->getAction (0)->getDescription(), "Removing Node from Core");

    live.undo.undo();
    // Undo does not restore the old position: "second" was at index 1 and returns at index 2, in
    // the list and in the tree alike.
    EXPECT_EQ (childNames (live.core), (juce::StringArray { "first", "third", "second" }));
    EXPECT_EQ (treeNames (live.core), childNames (live.core));
    EXPECT_EQ (live.core.getChildGroup (2), second);

    live.undo.redo();
    EXPECT_EQ (childNames (live.core), (juce::StringArray { "first", "third" }));
}

TEST (DataGroup, RemovalReportsEveryDescendantDeepestFirst)
{
    LiveTree live;
    auto* kit = live.core.addChildGroup (std::make_unique<Kit>(), nullptr);
    auto* removed = addNode (*kit, "R");
    auto* a = addNode (*removed, "A");
    auto* a1 = addNode (*a, "a1");
    addNode (*a1, "a1x");
    addNode (*a, "a2");
    addNode (*removed, "B");
    addNode (*kit, "sibling");

    juce::StringArray heard;
    data::CallbackHandles handles;
    // Subscribes to a group and then to its children, down to the leaves. It is a std::function so
    // that the lambda can call itself by name.
    std::function<void (data::DataGroup&)> watch = [&] (data::DataGroup& group)
    {
        // The name is worked out now and captured by value, since the callback runs after this
        // local variable is gone. Groups that are not nodes are listed under their type name.
        const auto parentName = dynamic_cast<Node*> (&group) != nullptr ? dynamic_cast<Node&> (group).getName() : group.getTypeName();
        group.addChildRemovedCallback (handles, [&heard, parentName] (data::DataGroup* child)
                                       { heard.add (parentName + ">" + dynamic_cast<Node*> (child)->getName()); },
                                       &watcher);
        for (int i = 0; i < group.getNumChildGroups(); ++i)
            watch (*group.getChildGroup (i));
    };
    watch (*kit);

    const auto destroyedBefore = Node::destroyed;
    live.undo.beginTransaction ("Remove", false);
    kit->removeGivenChildGroup (removed, nullptr);
    live.undo.endTransaction();

    // Each entry reads parent>child. Below R, a1 loses a1x before A loses a1; A's next child a2
    // follows, then A itself, then B, and R comes last.
    EXPECT_EQ (heard, (juce::StringArray { "a1>a1x", "A>a1", "A>a2", "R>A", "R>B", "Kit>R" }));
    EXPECT_EQ (Node::destroyed, destroyedBefore);

    heard.clear();
    live.undo.setRecordingEnabled (false);
    // R is gone, so index 0 is now "sibling". Its removal is sent with the token used for the
    // subscriptions, and so nothing is heard.
    kit->removeChildGroup (0, &watcher);
    EXPECT_TRUE (heard.isEmpty()) << "the sender's own callbacks are skipped";
}

TEST (DataGroup, RemovalWithoutRecordingDestroysTheChild)
{
    Kit detached;
    addNode (detached, "a");
    addNode (*addNode (detached, "b"), "b1");

    auto destroyedBefore = Node::destroyed;
    detached.removeChildGroup (1, nullptr);
    // The detached kit has no undo step to hold "b", so it is destroyed together with its child
    // "b1", which makes two.
    EXPECT_EQ (Node::destroyed, destroyedBefore + 2);

    // An index past the end, a negative index and a null child are ignored, and the single child
    // stays.
    detached.removeChildGroup (5, nullptr);
    detached.removeChildGroup (-1, nullptr);
    detached.removeGivenChildGroup (nullptr, nullptr);
    EXPECT_EQ (detached.getNumChildGroups(), 1);

    addNode (detached, "c");
    destroyedBefore = Node::destroyed;
    detached.removeAllChildren (nullptr);
    EXPECT_EQ (detached.getNumChildGroups(), 0);
    EXPECT_EQ (detached.getValueTree().getNumChildren(), 0);
    // The count was read again after adding "c", so the two are "a" and "c".
    EXPECT_EQ (Node::destroyed, destroyedBefore + 2);
}

// A reaction to an undo that removes another child: no step will ever ask for that child
// back, so it goes at once instead of being held by nobody.
TEST (DataGroup, RemovalsReactingToAnUndoDestroyTheChild)
{
    LiveTree live;
    // Added outside the transaction, so the undo below takes back only "added".
    addNode (live.core, "bystander");
    live.undo.beginTransaction ("Add", false);
    addNode (live.core, "added");
    live.undo.endTransaction();

    data::CallbackHandles handles;
    live.core.addChildRemovedCallback (handles, [&] (data::DataGroup* child)
                                       {
                                           // Runs in the middle of the undo and removes index 0,
                                           // the bystander. The name check stops it from reacting
                                           // to the removal it causes itself.
                                           if (dynamic_cast<Node*> (child)->getName() == "added")
                                               live.core.removeChildGroup (0, &watcher);
                                       },
                                       &watcher);

    const auto destroyedBefore = Node::destroyed;
    live.undo.undo();
    EXPECT_EQ (live.core.getNumChildGroups(), 0);
    // One destroyed, the bystander. The node "added" is held by its undo step, and the redo below
    // brings it back.
    EXPECT_EQ (Node::destroyed, destroyedBefore + 1);

    live.undo.redo();
    EXPECT_EQ (childNames (live.core), (juce::StringArray { "added" }));
}

TEST (DataGroup, UndoOfAStepWhoseParentIsGoneDoesNothing)
{
    LiveTree live;
    auto* kit = live.core.addChildGroup (std::make_unique<Kit>(), nullptr);
    live.undo.beginTransaction ("Add", false);
    addNode (*kit, "child");
    live.undo.endTransaction();

    // With recording off the removal leaves no step behind and the kit is destroyed, so the
    // recorded add of "child" refers to a parent that no longer exists.
    live.undo.setRecordingEnabled (false);
    live.core.removeAllChildren (nullptr);
    live.undo.setRecordingEnabled (true);

    // Both calls have to pass over the missing parent without touching it. The core stays empty
    // after either.
    live.undo.undo();
    live.undo.redo();
    EXPECT_EQ (live.core.getNumChildGroups(), 0);
}

TEST (DataGroup, MovingChildrenHonoursTheFilter)
{
    LiveTree live;
    auto* source = addNode (live.core, "source");
    auto* target = addNode (live.core, "target");
    addNode (*target, "t");
    for (auto* name : { "keep1", "move1", "keep2", "move2" })
        addNode (*source, name);

    juce::StringArray removed, added;
    data::CallbackHandles handles;
    source->addChildRemovedCallback (handles, [&] (data::DataGroup* c) { removed.add (dynamic_cast<Node*> (c)->getName()); }, &watcher);
    target->addChildAddedCallback (handles, [&] (data::DataGroup* c) { added.add (dynamic_cast<Node*> (c)->getName()); }, &watcher);

    live.undo.beginTransaction ("Move", false);
    // The filter returns true for the children to move. Those that stay keep their order, and the
    // moved ones go after the target's existing child.
    source->moveChildGroupsTo (target, nullptr, [] (data::DataGroup* c) { return dynamic_cast<Node*> (c)->getName().startsWith ("move"); });
    live.undo.endTransaction();

    EXPECT_EQ (childNames (*source), (juce::StringArray { "keep1", "keep2" }));
    EXPECT_EQ (treeNames (*source), childNames (*source));
    EXPECT_EQ (childNames (*target), (juce::StringArray { "t", "move1", "move2" }));
    EXPECT_EQ (treeNames (*target), childNames (*target));
    EXPECT_EQ (target->getChildGroup (1)->getParentGroup(), target);
    EXPECT_EQ (removed, (juce::StringArray { "move1", "move2" }));
    EXPECT_EQ (added, removed);
    EXPECT_EQ (live.undo.getTransaction (live.undo.getPosition())->getNumActions(), 2) << "only the adds are recorded";

    // An empty filter moves all that is left, so keep1 and keep2 end up behind the children moved
    // earlier.
    source->moveChildGroupsTo (target, nullptr, {});
    EXPECT_EQ (source->getNumChildGroups(), 0);
    EXPECT_EQ (childNames (*target), (juce::StringArray { "t", "move1", "move2", "keep1", "keep2" }));
}

TEST (DataGroup, CopiesValuesByName)
{
    struct Partial : data::DataGroup
    {
        Partial() : DataGroup ("Partial", 0)
        {
            addDataValue (&gain, true);
            // Unbound, so "in memory" is not in the source's tree. Copying works from the tree and
            // therefore treats this value as missing.
            addDataValue (&label, false);
            addDataValue (&other, true);
        }
        data::DataValue gain { "gain", 0.75 };
        data::DataValue label { "label", "partial" };
        data::DataValue other { "other", 9 };
    };

    // Scratch has no counterpart in the source. Without resetMissing the pad keeps its 5, with it
    // the pad returns to the default 0.
    const struct { bool resetMissing; juce::var expectedScratch; } cases[] = { { false, 5 }, { true, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.resetMissing);
        Partial source;
        source.gain.setValue (1.5, nullptr);
        source.label.setValue ("in memory", nullptr);

        Pad pad;
        pad.label.setValue ("mine", nullptr);
        pad.scratch.setValue (5, nullptr);
        juce::Array<juce::var> heard;
        data::CallbackHandles handles;
        pad.gain.addCallback (handles, [&] (juce::var& v) { heard.add (v); }, &watcher);

        // The sender is the same token that the callback was registered with. Elsewhere that would
        // silence the callback, but a copy is still reported to it.
        pad.copyValuesFrom (&source, c.resetMissing, &watcher);
        EXPECT_EQ (pad.gain.getValue(), juce::var (1.5));
        EXPECT_EQ (pad.label.getValue(), juce::var ("pad")) << "not in the other tree: this group's default";
        EXPECT_EQ (pad.scratch.getValue(), c.expectedScratch);
        EXPECT_EQ (heard.getLast(), juce::var (1.5)) << "the group's own token reaches every observer";
    }
}

TEST (DataGroup, PathsNameTypesWithAnIndexPerClass)
{
    LiveTree live;
    struct Application : data::DataGroup { Application() : DataGroup ("Application", version) {} };
    auto* app = live.core.addChildGroup (std::make_unique<Application>(), nullptr);
    auto* kit = app->addChildGroup (std::make_unique<Kit>(), nullptr);
    std::vector<Pad*> pads;
    for (int i = 0; i < 2; ++i)
        pads.push_back (kit->addChildGroup (std::make_unique<Pad>(), nullptr));
    addNode (*kit, "in between");
    for (int i = 0; i < 2; ++i)
        pads.push_back (kit->addChildGroup (std::make_unique<Pad>(), nullptr));

    // Index 0 is not written out and the core contributes nothing to a path. The Node between the
    // pads does not shift their numbers, since counting is done per class: the third pad is child
    // 3 of the kit but Pad[2].
    const struct { const data::DataGroup* group; const char* path; } cases[] = {
        { app, "Application" },
        { kit, "Application.Kit" },
        { pads[0], "Application.Kit.Pad" },
        { pads[1], "Application.Kit.Pad[1]" },
        { kit->getChildGroup (2), "Application.Kit.Node" },
        { pads[3], "Application.Kit.Pad[3]" },
        { &live.core, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.group->getPath(), c.path);

    EXPECT_EQ (pads[2]->getValuePath (&pads[2]->gain), "Application.Kit.Pad[2].gain");
    // Without a value the path of the group itself is returned, with no trailing dot.
    EXPECT_EQ (pads[2]->getValuePath (nullptr), "Application.Kit.Pad[2]");

    Kit detachedKit;
    auto* only = detachedKit.addChildGroup (std::make_unique<Pad>(), nullptr);
    EXPECT_EQ (only->getPath(), "Kit.Pad") << "a group without a parent ends the path";
}

TEST (DataGroup, TypedLookupsGoByClass)
{
    Kit kit;
    auto* pad0 = kit.addChildGroup (std::make_unique<Pad>(), nullptr);
    auto* node = addNode (kit, "n");
    auto* pad1 = kit.addChildGroup (std::make_unique<Pad>(), nullptr);

    EXPECT_EQ (kit.getChildrenOfType<Pad>(), (std::vector<Pad*> { pad0, pad1 }));
    EXPECT_EQ (kit.getChildOfType<Node>(), node);
    EXPECT_EQ (kit.getChildOfTypeAt<Pad> (1), pad1);
    EXPECT_EQ (kit.getChildOfTypeAt<Pad> (2), nullptr);
    // The position among pads, not among the children: pad1 is child 2 of the kit but pad 1. A
    // child of another class gives -1.
    EXPECT_EQ (kit.indexOfChildOfType<Pad> (pad1), 1);
    EXPECT_EQ (kit.indexOfChildOfType<Pad> (node), -1);
    EXPECT_EQ (kit.indexOfChildGroup (node), 1);
    // Like a typed index past the last match, an index equal to the number of children gives null.
    EXPECT_EQ (kit.getChildGroup (3), nullptr);
    EXPECT_EQ (node->findParentOfType<Pad>(), nullptr);

    std::vector<Pad*> watched;
    data::CallbackHandles handles;
    kit.watchChildrenOfType<Pad> (
        handles,
        [&] (Pad* p) { watched.push_back (p); },
        [&] (Pad* p) { watched.erase (std::find (watched.begin(), watched.end(), p)); },
        &watcher);
    // The pads already present are reported during the call, so no separate first pass over the
    // children is needed.
    EXPECT_EQ (watched, (std::vector<Pad*> { pad0, pad1 }));

    auto* pad2 = kit.addChildGroup (std::make_unique<Pad>(), nullptr);
    addNode (kit, "ignored");
    kit.removeGivenChildGroup (pad0, nullptr);
    // Removing a Node must not reach the pad callbacks. The list then holds pad1 and pad2, with
    // pad0 reported as removed and pad2 as added.
    kit.removeGivenChildGroup (node, nullptr);
    EXPECT_EQ (watched, (std::vector<Pad*> { pad1, pad2 }));
}
