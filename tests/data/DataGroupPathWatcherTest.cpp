/*
 * Checks a watcher that follows a dotted path of type names, such as "App.Kit.Pad", below a core
 * and reports when groups of its class appear at the end of the path and when they go. The tests
 * build whole subtrees with makeApp or makeKit, add or remove them, and compare what the callbacks
 * recorded. The reports arrive during the add or remove call itself, so the result can be read
 * right after it. The callbacks write into a test's local variables, which are therefore declared
 * before the watcher and outlive it.
 */
#include "TestGroups.h"
#include "data/DataGroupPathWatcher.h"

#include <gtest/gtest.h>

namespace
{
using namespace test_groups;

struct App : data::DataGroup
{
    App() : DataGroup ("App", version) {}
};

/** A group named like a pad but of another class. */
struct FakePad : data::DataGroup
{
    FakePad() : DataGroup ("Pad", version) {}
};

// Records found and lost reports in one list, so the tests can check their order against each
// other as well as their number.
struct Log
{
    std::vector<std::string> events;

    data::DataGroupPathWatcher<Pad>::Callback found()
    {
        return [this] (Pad& p) { events.push_back ("found " + p.label.getValue().toString().toStdString()); };
    }
    data::DataGroupPathWatcher<Pad>::Callback lost()
    {
        // Reads the label at the moment of the report, so a lost pad must still be alive and
        // intact when this runs.
        return [this] (Pad& p) { events.push_back ("lost " + p.label.getValue().toString().toStdString()); };
    }
};

std::unique_ptr<Kit> makeKit (std::initializer_list<const char*> padNames)
{
    auto kit = std::make_unique<Kit>();
    for (auto* name : padNames)
    {
        auto pad = std::make_unique<Pad>();
        pad->label.setValue (juce::String (name), nullptr);
        // The pads join the kit before it is added to a core, so a watcher gets the finished
        // subtree in one step and not pad by pad.
        kit->addChildGroup (std::move (pad), nullptr);
    }
    return kit;
}

std::unique_ptr<App> makeApp (std::initializer_list<const char*> padNames)
{
    auto app = std::make_unique<App>();
    app->addChildGroup (makeKit (padNames), nullptr);
    return app;
}

using Events = std::vector<std::string>;

TEST (DataGroupPathWatcher, ReportsExistingGroupsFromTheConstructorInChildOrder)
{
    Core core;
    core.addChildGroup (makeApp ({ "a", "b", "c" }), nullptr);

    Log log;
    data::DataGroupPathWatcher<Pad> watcher (core, "App.Kit.Pad", log.found(), log.lost());

    EXPECT_EQ (log.events, (Events { "found a", "found b", "found c" }));
}

TEST (DataGroupPathWatcher, FollowsGroupsAddedAndRemovedLater)
{
    Core core;
    Log log;
    data::DataGroupPathWatcher<Pad> watcher (core, "App.Kit.Pad", log.found(), log.lost());
    EXPECT_TRUE (log.events.empty());

    auto* app = core.addChildGroup (makeApp ({ "a" }), nullptr);
    auto* kit = app->getChildOfType<Kit>();
    auto pad = std::make_unique<Pad>();
    pad->label.setValue ("b", nullptr);
    kit->addChildGroup (std::move (pad), nullptr);
    // Index 0 is pad "a", while "b" was added to a kit already being followed. Together they cover
    // a pad arriving with its app, one arriving alone and one leaving alone.
    kit->removeChildGroup (0, nullptr);

    EXPECT_EQ (log.events, (Events { "found a", "found b", "lost a" }));
}

TEST (DataGroupPathWatcher, RemovingAnAncestorReportsEveryFoundGroupLost)
{
    Core core;
    core.addChildGroup (makeApp ({ "a", "b" }), nullptr);
    Log log;
    data::DataGroupPathWatcher<Pad> watcher (core, "App.Kit.Pad", log.found(), log.lost());
    log.events.clear();

    // Removes the app two levels above the pads. The pads were not removed from their kit, yet
    // both must be reported, in child order.
    core.removeChildGroup (0, nullptr);
    EXPECT_EQ (log.events, (Events { "lost a", "lost b" }));

    // The watcher keeps following the path: a replacement is found, and losing its kit
    // alone reports its pads.
    log.events.clear();
    auto* app = core.addChildGroup (makeApp ({ "c" }), nullptr);
    app->removeChildGroup (0, nullptr);
    EXPECT_EQ (log.events, (Events { "found c", "lost c" }));
}

TEST (DataGroupPathWatcher, ReplacingTheApplicationRepeatedlyBalancesFoundAndLost)
{
    Core core;
    int live = 0;
    // Counts instead of logging: a missed lost report would leave the number too high after a
    // round, and a doubled one would leave it too low.
    data::DataGroupPathWatcher<Pad> watcher (
        core, "App.Kit.Pad", [&] (Pad&) { ++live; }, [&] (Pad&) { --live; });

    for (int round = 0; round < 3; ++round)
    {
        // Empties the core before each new app. In the first round there is nothing to remove; in
        // the later ones three pads are lost and three found, so live returns to 3.
        while (core.getNumChildGroups() > 0)
            core.removeChildGroup (core.getNumChildGroups() - 1, nullptr);
        core.addChildGroup (makeApp ({ "a", "b", "c" }), nullptr);
        EXPECT_EQ (live, 3);
    }
    core.removeChildGroup (0, nullptr);
    EXPECT_EQ (live, 0);
}

TEST (DataGroupPathWatcher, IntermediateLevelFollowsTheNewestMatchingChildOnly)
{
    Core core;
    Log log;
    data::DataGroupPathWatcher<Pad> watcher (core, "App.Kit.Pad", log.found(), log.lost());

    auto* first = core.addChildGroup (makeApp ({ "a" }), nullptr);
    // Now two apps match the first part of the path, and the watcher moves on to this one.
    core.addChildGroup (makeApp ({ "b" }), nullptr);
    log.events.clear();

    // The first application's level was replaced, so its pads are no longer followed.
    first->getChildOfType<Kit>()->removeChildGroup (0, nullptr);
    EXPECT_TRUE (log.events.empty());
}

TEST (DataGroupPathWatcher, IgnoresOtherClassesOtherNamesAndEmptyPaths)
{
    Core core;
    auto* kit = core.addChildGroup (std::make_unique<Kit>(), nullptr);
    // Its type name fits the path, but its class is not Pad, so the watcher must not pass it to a
    // callback that takes a Pad.
    kit->addChildGroup (std::make_unique<FakePad>(), nullptr);
    kit->addChildGroup (std::make_unique<Node> ("x"), nullptr);

    Log log;
    data::DataGroupPathWatcher<Pad> watcher (core, "Kit.Pad", log.found(), log.lost());
    // An empty path matches nothing. This watcher writes to the same log, so a stray report from
    // it would show up in the events.
    data::DataGroupPathWatcher<Pad> empty (core, "", log.found(), log.lost());
    kit->removeAllChildren (nullptr);
    core.addChildGroup (makeKit ({ "p" }), nullptr);

    // The second kit replaces the first kit's level.
    EXPECT_EQ (log.events, (Events { "found p" }));
}

TEST (DataGroupPathWatcher, DestroyingTheWatcherReportsNothingAndUnsubscribes)
{
    Core core;
    Log log;
    {
        data::DataGroupPathWatcher<Pad> watcher (core, "App.Kit.Pad", log.found(), log.lost());
        core.addChildGroup (makeApp ({ "a" }), nullptr);
    }
    // The app with pad "a" is still there when the watcher goes, so neither its removal nor the
    // new app may add an event.
    core.removeChildGroup (0, nullptr);
    core.addChildGroup (makeApp ({ "b" }), nullptr);
    EXPECT_EQ (log.events, (Events { "found a" }));
}
} // namespace
