/*
 * Checks how a registry hands out ids and takes them back. An object registers itself, receives an
 * id that indexes the registry's table, and gives it up on destruction, so the tests end lifetimes
 * on purpose with unique_ptr resets and inner scopes. A generation goes with the id, to tell a
 * later holder of a slot from an earlier one. The link also runs the other way: a registry that
 * dies first detaches the objects still registered with it.
 */
#include <gtest/gtest.h>

#include "data/DataID.h"

#include <memory>

namespace
{
// Two sibling types let a typed find meet a slot held by the wrong class.
struct Thing : data::DataIDBase {};
struct OtherThing : data::DataIDBase {};
} // namespace

TEST (DataIDRegistry, FirstRegistrationGetsElevenInATableOfTwelve)
{
    data::DataIDRegistry registry;
    Thing thing;
    thing.registerID (registry);

    EXPECT_EQ (thing.getID(), 11u);
    ASSERT_EQ (registry.getTableSize(), 12u);
    for (std::uint64_t id = 0; id < 11; ++id)
        EXPECT_EQ (registry.lookup (id), nullptr);
    EXPECT_EQ (registry.lookup (11), &thing);
    // An id far past the 12 slots gives null instead of reading outside the table.
    EXPECT_EQ (registry.lookup (9999), nullptr);
}

TEST (DataIDRegistry, ReusesFreedIdsAndHandsTheNewestBackDirectly)
{
    data::DataIDRegistry registry;
    auto first = std::make_unique<Thing>();
    auto second = std::make_unique<Thing>();
    auto third = std::make_unique<Thing>();
    first->registerID (registry);
    second->registerID (registry);
    third->registerID (registry);
    EXPECT_EQ (third->getID(), 13u);
    EXPECT_EQ (registry.getNextId(), 14u);

    // Id 12 lies below the live 13, so it goes to the free list and the next id stays 14.
    second.reset();
    EXPECT_EQ (registry.getFreeIds(), std::vector<std::uint64_t> { 12 });

    Thing fourth;
    fourth.registerID (registry);
    EXPECT_EQ (fourth.getID(), 12u);
    EXPECT_TRUE (registry.getFreeIds().empty());

    // Id 13 is the newest, so the counter steps back from 14 to 13 and the free list stays empty.
    third.reset();
    EXPECT_EQ (registry.getNextId(), 13u);
    EXPECT_TRUE (registry.getFreeIds().empty());

    Thing fifth;
    fifth.registerID (registry);
    EXPECT_EQ (fifth.getID(), 13u);
}

TEST (DataIDRegistry, RegisteringTwiceKeepsTheFirstIdAndUnregisteredObjectsChangeNothing)
{
    data::DataIDRegistry registry;
    Thing thing;
    thing.registerID (registry);
    thing.registerID (registry);
    EXPECT_EQ (thing.getID(), 11u);
    EXPECT_EQ (registry.getNextId(), 12u);

    {
        Thing unregistered;
    }
    EXPECT_EQ (registry.getNextId(), 12u);
    EXPECT_TRUE (registry.getFreeIds().empty());
}

TEST (DataIDRegistry, StaleIdsAreSeenAsGone)
{
    data::DataIDRegistry registry;
    auto keep = std::make_unique<Thing>();
    auto gone = std::make_unique<Thing>();
    // Takes id 13, so that releasing 12 goes through the free list.
    auto newest = std::make_unique<Thing>();
    keep->registerID (registry);
    gone->registerID (registry);
    newest->registerID (registry);

    // Both are copied now, because the object is destroyed before they are used.
    const auto staleId = gone->getID();
    const auto staleGeneration = gone->getGeneration();
    gone.reset();
    EXPECT_EQ (registry.find<Thing> (staleId), nullptr);

    OtherThing reuser;
    reuser.registerID (registry);
    ASSERT_EQ (reuser.getID(), staleId);
    EXPECT_EQ (registry.find<Thing> (staleId), nullptr) << "another class counts as gone";
    EXPECT_EQ (registry.lookup (staleId, staleGeneration), nullptr) << "a reused slot is not the old object";
    EXPECT_EQ (registry.lookup (staleId, reuser.getGeneration()), &reuser);
}

TEST (DataIDRegistry, ObjectsThatOutliveTheirRegistryAreCutLoose)
{
    // Declared outside the block so that it outlives the registry.
    Thing survivor;
    {
        data::DataIDRegistry registry;
        survivor.registerID (registry);
        ASSERT_EQ (survivor.getRegistry(), &registry);
    }

    // Its destructor must not reach the freed registry; it may join another one.
    EXPECT_EQ (survivor.getRegistry(), nullptr);
    EXPECT_EQ (survivor.getID(), 0u);

    data::DataIDRegistry next;
    survivor.registerID (next);
    EXPECT_EQ (next.lookup (survivor.getID()), &survivor);
}
