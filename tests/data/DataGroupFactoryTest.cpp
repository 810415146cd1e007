/*
 * Checks how stored trees become typed groups and how older trees are brought up to date. The
 * factory tests pass a tree, built by hand or read back from a saved form, to createFromValueTree,
 * which answers through a message and a result: on success the message is empty and the result
 * owns the new group, on failure the message says why and the result is null. The SchemaUpdateList
 * tests work on trees directly, without a factory. A juce::ValueTree is a handle to a shared node,
 * so an upgrade made inside a call shows in the test's own variable, and several checks read it
 * there.
 */
#include <gtest/gtest.h>

#include "TestGroups.h"

using namespace test_groups;

namespace
{
/** A type whose stored form changed: "level" became "gain" on 1 April 2021. */
struct Voice : data::DataGroup
{
    // Differs from the shared version constant, so a Voice tree stamped with version counts as
    // older data and has to pass through updateSchema before it can load.
    static constexpr int currentVersion = 2021040100;

    Voice() : DataGroup ("Voice", currentVersion) { addDataValue (&gain, true); }

    // Handles one step, from a tree stamped with exactly version to currentVersion. A tree with
    // another stamp is left to the base class.
    void updateSchema (juce::String& message, juce::ValueTree& stored) override
    {
        if (static_cast<int> (stored["schema_version"]) != version)
            return DataGroup::updateSchema (message, stored);

        // The copy has to come before the removal, because reading "level" afterwards would give a
        // void value and the stored number would be lost.
        stored.setProperty ("gain", stored["level"], nullptr);
        stored.removeProperty ("level", nullptr);
        // The type writes the new stamp itself here, unlike a SchemaUpdateStep, whose list does
        // the stamping.
        stored.setProperty ("schema_version", currentVersion, nullptr);
    }

    data::DataValue gain { "gain", 1.0 };
};

/** Registered under the same type name as Pad, to show that the first registration wins. */
struct OtherPad : data::DataGroup
{
    OtherPad() : DataGroup ("Pad", version) {}
};

data::DataGroupFactory& fillFactory (data::DataGroupFactory& factory)
{
    factory.registerType<Kit>();
    factory.registerType<Pad>();
    // Has to stay after Pad. Both use the type name "Pad", so this call adds no type and five
    // registrations give getNumTypes() == 4.
    factory.registerType<OtherPad>();
    factory.registerType<Voice>();
    factory.registerType<Node>();
    return factory;
}

// Builds a Pad tree by hand, without a Pad object. A void stamp leaves the property out, so
// storedPad ({}, 0.75) gives a tree with no schema_version at all, which is a different case from
// a stamp of 0.
juce::ValueTree storedPad (const juce::var& stamp, double gain)
{
    juce::ValueTree pad ("Pad");
    if (! stamp.isVoid())
        pad.setProperty ("schema_version", stamp, nullptr);
    pad.setProperty ("gain", gain, nullptr);
    pad.setProperty ("label", "stored", nullptr);
    // Pad declares no value of this name. Loading has to drop it from the new group's tree without
    // reporting an error.
    pad.setProperty ("unknown", 42, nullptr);
    return pad;
}

// The tests use its address as an identity token; the character itself plays no part.
const char loader = 'l';
} // namespace

TEST (DataGroupFactory, TheRegistryOwnsTheInstancesFactory)
{
    data::DataIDRegistry registry;
    fillFactory (registry.getFactory());
    EXPECT_EQ (registry.getFactory().getNumTypes(), 4);
    ASSERT_NE (registry.getFactory().getCreator ("Pad"), nullptr);
    // Pad and OtherPad share a type name, so the class has to be tested with a cast. The created
    // group is a temporary that dies with this statement, which is why the pointer is compared
    // with null and not kept.
    EXPECT_NE (dynamic_cast<Pad*> (registry.getFactory().getCreator ("Pad")->create().get()), nullptr)
        << "the first registration wins";
    EXPECT_EQ (registry.getFactory().getCreator ("Core"), nullptr);
}

TEST (DataGroupFactory, CreatesGroupsByTheirStoredSchemaStamp)
{
    data::DataGroupFactory factory;
    fillFactory (factory);

    // A case with an empty message must load and yield the given gain. For the others gain is
    // unused, because the loop moves on once it has seen the error and the null result.
    const struct
    {
        const char* what;
        juce::ValueTree stored;
        const char* message;
        double gain;
    } cases[] = {
        { "same stamp", storedPad (version, 0.5), "", 0.5 },
        { "same stamp as text", storedPad (juce::String (version), 0.25), "", 0.25 },
        { "no stamp", storedPad ({}, 0.75), "", 0.75 },
        { "one day newer", storedPad (version + 100, 0.5), "Schema update error: Data is newer than this app code.", 0 },
        { "older without upgrade", storedPad (version - 100, 0.5), "Schema update error: Missing schema update for: Pad", 0 },
        { "unknown type", juce::ValueTree ("Nope"), "Internal Error: Could not create a group of type 'Nope'", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Message and result start out filled, to show that the call overwrites both: a success
        // must clear "stale", and a failure must reset the old group to null instead of leaving it
        // for the caller to mistake for loaded data.
        juce::String message = "stale";
        auto result = std::make_unique<data::DataGroup> ("Old", 0);
        data::createFromValueTree (message, factory, c.stored, &loader, result);

        EXPECT_EQ (message, c.message);
        if (message.isNotEmpty())
        {
            EXPECT_EQ (result, nullptr);
            continue;
        }

        auto* pad = dynamic_cast<Pad*> (result.get());
        ASSERT_NE (pad, nullptr);
        EXPECT_EQ (static_cast<double> (pad->gain.getValue()), c.gain);
        EXPECT_EQ (pad->label.getValue(), juce::var ("stored"));
        EXPECT_FALSE (pad->getValueTree().hasProperty ("unknown")) << "undeclared properties are not kept";
        // c.stored is const, but it shares its node with the tree the call worked on. The "no
        // stamp" case had no such property before the call, so there the value can only come from
        // loading.
        EXPECT_EQ (static_cast<int> (c.stored["schema_version"]), version) << "the stored tree is stamped in place";
        // A loaded group belongs to no parent yet, hence no undo manager and an id of 0 until it
        // is added to a live tree.
        EXPECT_EQ (pad->getParentGroup(), nullptr);
        EXPECT_EQ (pad->getUndoManager(), nullptr);
        EXPECT_EQ (pad->getID(), 0u);
    }
}

TEST (DataGroupFactory, ChildrenThatCannotBeCreatedAreLeftOut)
{
    data::DataGroupFactory factory;
    fillFactory (factory);

    juce::ValueTree kit ("Kit");
    kit.setProperty ("schema_version", version, nullptr);
    kit.setProperty ("volume", 0.9, nullptr);
    kit.appendChild (storedPad (version, 0.1), nullptr);
    kit.appendChild (juce::ValueTree ("Unknown"), nullptr);
    // Stamped one above the current version. As the root such a tree gives the "newer than this
    // app code" error; as a child it is left out and the message stays empty.
    kit.appendChild (storedPad (version + 1, 0.2), nullptr);
    kit.appendChild (storedPad (version, 0.3), nullptr);

    juce::String message;
    std::unique_ptr<data::DataGroup> result;
    data::createFromValueTree (message, factory, kit, nullptr, result);

    ASSERT_TRUE (message.isEmpty()) << message;
    auto* created = dynamic_cast<Kit*> (result.get());
    ASSERT_NE (created, nullptr);
    EXPECT_EQ (created->volume.getValue(), juce::var (0.9));
    const auto pads = created->getChildrenOfType<Pad>();
    // Of the four stored children the unknown type and the newer pad are gone, and the remaining
    // pads keep their order: 0.1, then 0.3.
    ASSERT_EQ (pads.size(), 2u);
    EXPECT_EQ (pads[0]->gain.getValue(), juce::var (0.1));
    EXPECT_EQ (pads[1]->gain.getValue(), juce::var (0.3));
    // The new group's own tree must match its child list, so the skipped children may not linger
    // there either.
    EXPECT_EQ (created->getValueTree().getNumChildren(), 2);
}

TEST (DataGroupFactory, OlderDataIsUpgradedByItsType)
{
    data::DataGroupFactory factory;
    fillFactory (factory);

    juce::ValueTree stored ("Voice");
    // Stamped with version, the one stamp Voice::updateSchema accepts. The tree goes in with level
    // 0.4 and comes out with gain 0.4 and the stamp Voice::currentVersion.
    stored.setProperty ("schema_version", version, nullptr);
    stored.setProperty ("level", 0.4, nullptr);

    juce::String message;
    std::unique_ptr<data::DataGroup> result;
    data::createFromValueTree (message, factory, stored, nullptr, result);
    ASSERT_TRUE (message.isEmpty()) << message;
    EXPECT_EQ (dynamic_cast<Voice&> (*result).gain.getValue(), juce::var (0.4));
    EXPECT_EQ (static_cast<int> (stored["schema_version"]), Voice::currentVersion);

    // Reuses the upgraded Voice tree to ask a group of another type about it. The answer is a text
    // naming both types, not a failed load.
    juce::String mismatch = Pad().checkStoredData (stored);
    EXPECT_EQ (mismatch, "Incorrect data type 'Voice' for this group type 'Pad'");
}

TEST (DataGroupFactory, LoadingRecordsNoUndoAndGivesADetachedTree)
{
    data::DataGroupFactory factory;
    fillFactory (factory);
    LiveTree live;
    // The transaction is open during the load, so an action recorded by createFromValueTree would
    // be counted below.
    live.undo.beginTransaction ("Load", false);

    juce::String message;
    std::unique_ptr<data::DataGroup> result;
    juce::ValueTree kit ("Kit");
    kit.appendChild (storedPad (version, 0.5), nullptr);
    data::createFromValueTree (message, factory, kit, nullptr, result);
    ASSERT_TRUE (message.isEmpty());

    // Loading created a kit and a pad, yet the transaction holds a single action, the adding of
    // the kit. Its pad comes along as part of the subtree.
    live.core.addChildGroup (std::move (result), nullptr);
    EXPECT_EQ (live.undo.getTransaction (0)->getNumActions(), 1) << "only the caller's add";
}

TEST (DataGroupFactory, RefusesTreesNestedTooDeeply)
{
    data::DataGroupFactory factory;
    fillFactory (factory);

    // Returns a tree of exactly depth nested nodes, counting the root: the loop starts at 1, so
    // chain (3) runs it twice and gives a root, a child and a grandchild.
    const auto chain = [] (int depth)
    {
        juce::ValueTree root ("Node");
        // Copies the handle, not the node. The loop moves node downwards while root keeps pointing
        // at the top.
        auto node = root;
        for (int i = 1; i < depth; ++i)
        {
            juce::ValueTree child ("Node");
            node.appendChild (child, nullptr);
            node = child;
        }
        return root;
    };

    // The limit is inclusive: a tree of exactly maxStoredTreeDepth levels loads, and one more
    // level is refused. A tree far beyond the limit must end in the same message.
    const struct { int depth; const char* message; } cases[] = {
        { data::maxStoredTreeDepth, "" },
        { data::maxStoredTreeDepth + 1, "Data is nested more than 64 levels deep." },
        { 5000, "Data is nested more than 64 levels deep." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.depth);
        juce::String message;
        std::unique_ptr<data::DataGroup> result;
        data::createFromValueTree (message, factory, chain (c.depth), nullptr, result);
        EXPECT_EQ (message, c.message);
        // Ties the two outputs together: there is a group exactly when there is no message.
        EXPECT_EQ (result != nullptr, message.isEmpty());
    }
}

namespace
{
// Builds the kit that expectSameKit checks, so the values in both have to be changed together. It
// has no parent and is edited without an undo manager.
std::unique_ptr<Kit> makeKit()
{
    auto kit = std::make_unique<Kit>();
    kit->volume.setValue (0.8, nullptr);
    auto* pad = kit->addChildGroup (std::make_unique<Pad>(), nullptr);
    pad->gain.setValue (1.25, nullptr);
    // Quotes, angle brackets and an ampersand need escaping in XML, so this label tests the text
    // form as well as the binary one.
    pad->label.setValue ("Snare | \"rim\" <&>", nullptr);
    // Unbound, so it is not part of the tree. The loaded pad must show the default 0 instead of
    // 99.
    pad->scratch.setValue (99, nullptr);
    auto* node = pad->addChildGroup (std::make_unique<Node> ("inner"), nullptr);
    node->addChildGroup (std::make_unique<Node> ("innermost"), nullptr);
    // A second pad left at its defaults, to show that default values survive too (gain 1.0) and
    // that the two pads do not swap places.
    kit->addChildGroup (std::make_unique<Pad>(), nullptr);
    return kit;
}

// Uses fatal assertions, which return from this helper only. The calling test carries on with its
// next form after a failure here.
void expectSameKit (data::DataGroup* loaded)
{
    auto* kit = dynamic_cast<Kit*> (loaded);
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (kit->volume.getValue(), juce::var (0.8));
    const auto pads = kit->getChildrenOfType<Pad>();
    ASSERT_EQ (pads.size(), 2u);
    EXPECT_EQ (pads[0]->gain.getValue(), juce::var (1.25));
    EXPECT_EQ (pads[0]->label.getValue().toString(), "Snare | \"rim\" <&>");
    EXPECT_EQ (pads[0]->scratch.getValue(), juce::var (0)) << "unbound values are never stored";
    auto* inner = pads[0]->getChildOfType<Node>();
    ASSERT_NE (inner, nullptr);
    EXPECT_EQ (inner->getName(), "inner");
    ASSERT_NE (inner->getChildOfType<Node>(), nullptr);
    EXPECT_EQ (inner->getChildOfType<Node>()->getName(), "innermost");
    EXPECT_EQ (pads[1]->gain.getValue(), juce::var (1.0));
}
} // namespace

TEST (DataGroupFactory, RoundTripsThroughTheBinaryFormAndXml)
{
    data::DataGroupFactory factory;
    fillFactory (factory);
    const auto original = makeKit();

    juce::MemoryOutputStream binary;
    original->getValueTree().writeToStream (binary);
    // The false tells the stream not to copy the data, so binary has to outlive it and must not be
    // written to while it is being read.
    juce::MemoryInputStream binaryIn (binary.getData(), binary.getDataSize(), false);

    const auto xml = original->getValueTree().toXmlString();

    const juce::ValueTree forms[] = { juce::ValueTree::readFromStream (binaryIn), juce::ValueTree::fromXml (xml) };

    for (const auto& stored : forms)
    {
        juce::String message;
        std::unique_ptr<data::DataGroup> result;
        data::createFromValueTree (message, factory, stored, nullptr, result);
        ASSERT_TRUE (message.isEmpty()) << message;
        expectSameKit (result.get());
    }

    juce::String message;
    std::unique_ptr<data::DataGroup> result;
    // Loads the binary form once more for the strict comparison. XML attributes come back as text,
    // so that form is checked by value in expectSameKit but not for equivalence here.
    data::createFromValueTree (message, factory, forms[0], nullptr, result);
    EXPECT_TRUE (result->getValueTree().isEquivalentTo (original->getValueTree())) << "the binary form keeps the value types";
}

namespace
{
/** Renames "level" to "gain"; refuses nodes marked broken. */
struct RenameLevel : data::SchemaUpdateStep
{
    RenameLevel (int from, int to) : SchemaUpdateStep ("Voice", from, to) {}

    bool apply (juce::ValueTree& tree) override
    {
        // Counted before the refusal below, so this is the number of attempts and includes the one
        // that failed.
        ++applied;
        if (tree.hasProperty ("broken"))
            return false;
        // The step changes the data but not the stamp. The tests expect the list to write the
        // target version after a step returns true.
        tree.setProperty ("gain", tree["level"], nullptr);
        tree.removeProperty ("level", nullptr);
        return true;
    }

    int applied = 0;
};
} // namespace

TEST (SchemaUpdateList, AppliesStepsToMatchingNodesUpToTheMaximumVersion)
{
    // The gap leaves room for stamps on either side: from - 100 is older than the step's start,
    // and to - 1 is a maximum that the step would overshoot.
    const int from = version, to = version + 10000;

    // Builds a fresh Voice node on each call. A void stamp means no stamp, and key allows the
    // stamp to be stored under "model_version" instead.
    const auto voice = [] (const juce::var& stamp, const char* key = "schema_version")
    {
        juce::ValueTree node ("Voice");
        if (! stamp.isVoid())
            node.setProperty (key, stamp, nullptr);
        node.setProperty ("level", 0.5, nullptr);
        return node;
    };

    // Skipping and failing differ: a node already at the target, or a step beyond maxVersion,
    // gives true with nothing applied, while a stamp below the step's start gives false. In both
    // situations the node keeps its stamp.
    const struct
    {
        const char* what;
        juce::ValueTree node;
        int maxVersion;
        bool result;
        int applied;
        int stampAfter;
    } cases[] = {
        { "equal stamp", voice (from), to, true, 1, to },
        { "no stamp", voice ({}), to, true, 1, to },
        { "older key", voice (from, "model_version"), to, true, 1, to },
        { "newer stamp is skipped", voice (to), to, true, 0, to },
        { "older stamp fails", voice (from - 100), to, false, 0, from - 100 },
        { "beyond the maximum version", voice (from), to - 1, true, 0, from },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ValueTree root ("Root");
        juce::ValueTree wrapper ("Wrapper");
        // The node sits two levels below the root, so the list has to search the whole tree and
        // not just the direct children.
        wrapper.appendChild (c.node, nullptr);
        root.appendChild (wrapper, nullptr);

        data::SchemaUpdateList list;
        auto step = std::make_unique<RenameLevel> (from, to);
        // A plain pointer kept for reading the counter after ownership has gone to the list. It is
        // valid as long as the list is.
        auto* rename = step.get();
        list.add (std::move (step));

        EXPECT_EQ (list.apply (root, c.maxVersion), c.result);
        EXPECT_EQ (rename->applied, c.applied);
        EXPECT_EQ (static_cast<int> (c.node["schema_version"]), c.stampAfter);
        EXPECT_EQ (c.node.hasProperty ("gain"), c.applied == 1);
    }

    data::SchemaUpdateList empty;
    // Compared with a newly built node below, because a copied handle would share the node and be
    // equal whatever happened to it.
    auto untouched = voice (from);
    EXPECT_TRUE (empty.apply (untouched, to));
    EXPECT_TRUE (untouched.isEquivalentTo (voice (from)));
}

TEST (SchemaUpdateList, StopsAtTheFirstNodeThatCannotBeUpgraded)
{
    juce::ValueTree root ("Root");
    for (int i = 0; i < 3; ++i)
    {
        juce::ValueTree node ("Voice");
        // The middle of three nodes refuses, so there is one node before it and one after it to
        // look at.
        if (i == 1)
            node.setProperty ("broken", true, nullptr);
        root.appendChild (node, nullptr);
    }

    data::SchemaUpdateList list;
    auto step = std::make_unique<RenameLevel> (version, version + 1);
    auto* rename = step.get();
    list.add (std::move (step));

    EXPECT_FALSE (list.apply (root, version + 1));
    // Two attempts: node 0 succeeded and node 1 refused. Node 2 was not reached, and node 0 keeps
    // its upgrade because nothing is rolled back.
    EXPECT_EQ (rename->applied, 2);
    EXPECT_EQ (static_cast<int> (root.getChild (0)["schema_version"]), version + 1);
    EXPECT_FALSE (root.getChild (2).hasProperty ("schema_version"));
}

TEST (SchemaUpdateList, VisitsTopmostNodesOfATypeInDocumentOrder)
{
    juce::ValueTree root ("Root");
    juce::ValueTree a ("Voice"), b ("Other"), c ("Voice");
    a.setProperty ("name", "a", nullptr);
    c.setProperty ("name", "c", nullptr);
    juce::ValueTree nested ("Voice");
    nested.setProperty ("name", "nested", nullptr);
    // This node has the wanted type but lies inside another match, so it must not be visited. Node
    // c lies inside an Other node and must be.
    a.appendChild (nested, nullptr);
    b.appendChild (c, nullptr);
    root.appendChild (a, nullptr);
    root.appendChild (b, nullptr);

    juce::StringArray visited;
    // Returning true tells the walk to go on. The final result is true when no visit asked it to
    // stop.
    EXPECT_TRUE (data::forEachValueTreeOfType (root, "Voice", [&] (juce::ValueTree& node)
                                               {
                                                   visited.add (node["name"].toString());
                                                   return true;
                                               }));
    EXPECT_EQ (visited, (juce::StringArray { "a", "c" }));
}
