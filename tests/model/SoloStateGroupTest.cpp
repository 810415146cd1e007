/*
 * Checks the solo rules for a drum kit's samples on a kit of eight. The cases use three states: 0
 * while nothing is soloed, 1 for a soloed sample and 2 for one left out while another is soloed.
 * SoloRoot builds the data tree; a test sets the states, acts through a SoloStateGroup that gets
 * the kit and the name of the value, and reads the states back. Each test builds its own root, so
 * no state passes between them.
 */
#include <gtest/gtest.h>

#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SoloStateGroup.h"

namespace
{
struct SoloRoot : data::DataGroup
{
    SoloRoot() : DataGroup ("Core", 0)
    {
        registerIDs (registry);
        setUndoManager (&undo);
        kit = static_cast<model::DrumKit*> (addChildGroup (std::make_unique<model::DrumKit>(), nullptr));
        for (int i = 0; i < 8; ++i)
            kit->addChildGroup (std::make_unique<model::Sample>(), nullptr);
    }

    // Reads in child order, so a position in the result is the index that toggleSolo and soloOnly
    // take.
    std::vector<int> states() const
    {
        std::vector<int> result;
        for (auto* s : kit->getChildrenOfType<model::Sample>())
            result.push_back (static_cast<int> (s->soloState.getValue()));
        return result;
    }

    // Takes at most eight states, one for each sample, since the index is not checked against the
    // kit.
    void setStates (const std::vector<int>& states)
    {
        auto samples = kit->getChildrenOfType<model::Sample>();
        for (size_t i = 0; i < states.size(); ++i)
            samples[i]->soloState.setValue (states[i], nullptr);
    }

    model::SoloStateGroup group() { return { kit, "solo_state" }; }

    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::DrumKit* kit = nullptr;
};
} // namespace

TEST (SoloStateGroup, ToggleFollowsTheSoloTransitions)
{
    struct Case
    {
        std::vector<int> before;
        int index;
        std::vector<int> after;
    };

    const std::vector<Case> cases {
        { { 0, 0, 0, 0, 0, 0, 0, 0 }, 3, { 2, 2, 2, 1, 2, 2, 2, 2 } },  // nothing soloed: solo only this one
        { { 2, 2, 2, 1, 2, 2, 2, 2 }, 3, { 0, 0, 0, 0, 0, 0, 0, 0 } },  // the only soloed one: clear
        { { 2, 2, 2, 1, 2, 2, 2, 2 }, 5, { 2, 2, 2, 1, 2, 1, 2, 2 } },  // joins the single solo
        { { 2, 2, 2, 1, 2, 1, 2, 2 }, 3, { 2, 2, 2, 2, 2, 1, 2, 2 } },  // leaves a solo of several
        { { 2, 2, 2, 1, 2, 1, 2, 2 }, 0, { 1, 2, 2, 1, 2, 1, 2, 2 } },  // joins a solo of several
        { { 0, 0, 0, 0, 0, 0, 0, 0 }, 8, { 0, 0, 0, 0, 0, 0, 0, 0 } },  // out of range
        { { 0, 0, 0, 0, 0, 0, 0, 0 }, -1, { 0, 0, 0, 0, 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SoloRoot root;
        root.setStates (c.before);
        root.group().toggleSolo (c.index, nullptr);
        EXPECT_EQ (root.states(), c.after) << "toggle " << c.index;
    }
}

TEST (SoloStateGroup, SoloOnlyWritesJustTheChangedStatesAsOneStep)
{
    SoloRoot root;
    root.setStates ({ 2, 2, 1, 2, 2, 2, 2, 2 });

    // The setup above lies outside the transaction, so undo returns to it. Only two samples
    // change: index 2 goes from 1 to 2 and index 4 from 2 to 1.
    ASSERT_TRUE (root.undo.beginTransaction ("Solo Drum", false));
    root.group().soloOnly (4, nullptr);
    root.undo.endTransaction();

    EXPECT_EQ (root.states(), (std::vector<int> { 2, 2, 2, 2, 1, 2, 2, 2 }));
    ASSERT_EQ (root.undo.getNumTransactions(), 1);

    root.undo.undo();
    EXPECT_EQ (root.states(), (std::vector<int> { 2, 2, 1, 2, 2, 2, 2, 2 }));
}

TEST (SoloStateGroup, ReadsTextStatesAndCountsOnlyTheSoloed)
{
    SoloRoot root;
    root.setStates ({ 0, 0, 0, 0, 0, 0, 0, 0 });
    auto samples = root.kit->getChildrenOfType<model::Sample>();
    // A state may be held as text: "1" counts as soloed just as the number does, while "x" does
    // not, so two of these three count.
    samples[1]->soloState.setValue ("1", nullptr);
    samples[2]->soloState.setValue ("x", nullptr);
    samples[6]->soloState.setValue (1, nullptr);

    bool any = false;
    int count = -1;
    root.group().countSoloed (any, count);
    EXPECT_TRUE (any);
    EXPECT_EQ (count, 2);

    root.group().clearSolo (nullptr);
    root.group().countSoloed (any, count);
    EXPECT_FALSE (any);
    EXPECT_EQ (count, 0);
}

TEST (SoloStateGroup, SkipsChildrenWithoutTheValueButCountsTheirPositions)
{
    SoloRoot root;
    root.group().soloOnly (2, nullptr);
    EXPECT_EQ (root.states()[2], 1);

    // No sample has this value, so the toggle must write nothing; a group without a kit must do
    // nothing either.
    model::SoloStateGroup other { root.kit, "no_such_value" };
    other.toggleSolo (2, nullptr);
    EXPECT_EQ (root.states()[2], 1);

    model::SoloStateGroup none;
    none.toggleSolo (0, nullptr);
    none.clearSolo (nullptr);
}
