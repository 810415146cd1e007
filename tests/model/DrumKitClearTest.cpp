/*
 * Checks that clearing a kit empties the playable pads and the kit name but spares the map select
 * pad. The fixture fills a kit first and connects the undo manager last, so its history starts
 * empty. The tests then compare the number of undo steps before and after a clear, alone and
 * inside a transaction that is already open.
 */
#include "data/DataID.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/Sample.h"

#include <gtest/gtest.h>

namespace
{
struct UndoableKit
{
    UndoableKit()
    {
        for (int i = 0; i < model::DrumKit::numPads; ++i)
        {
            auto* sample = kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);
            // The path carries the pad index, so a check can tell which pad's value survived or
            // came back.
            sample->samplePath.setValue ("/drums/" + juce::String (i) + ".wav", nullptr);
        }
        kit.name.setValue ("Stored kit", nullptr);
        kit.registerIDs (registry);
        kit.setUndoManager (&undo);
    }

    data::DataIDRegistry registry;
    data::UndoManager undo;
    // Declared last and so destroyed first, while the registry and the undo manager it was given
    // still exist.
    model::DrumKit kit;
};
} // namespace

TEST (DrumKitClear, ClearsThePlayablePadsAndTheNameAsOneUndoStep)
{
    UndoableKit fixture;
    auto& kit = fixture.kit;
    const auto steps = fixture.undo.getNumTransactions();

    kit.clearAllDrums (true);
    for (int pad = 0; pad < model::DrumKit::numPlayablePads; ++pad)
        EXPECT_EQ (kit.getPad (pad)->samplePath.getValue().toString(), "") << pad;
    // The map select pad is index 64, right after the playable pads 0 to 63, and the clear stops
    // before it.
    EXPECT_EQ (kit.getPad (model::DrumKit::mapSelectPad)->samplePath.getValue().toString(), "/drums/64.wav");
    EXPECT_EQ (kit.name.getValue().toString(), "");
    EXPECT_EQ (fixture.undo.getNumTransactions(), steps + 1);
    ASSERT_NE (fixture.undo.getUndoDescription(), nullptr);
    EXPECT_EQ (*fixture.undo.getUndoDescription(), "Clear all drums");

    // One undo has to bring back the first pad, the last playable pad and the name together.
    fixture.undo.undo();
    EXPECT_EQ (kit.getPad (0)->samplePath.getValue().toString(), "/drums/0.wav");
    EXPECT_EQ (kit.getPad (63)->samplePath.getValue().toString(), "/drums/63.wav");
    EXPECT_EQ (kit.name.getValue().toString(), "Stored kit");
}

TEST (DrumKitClear, WithoutUndoNothingIsRecordedAndAnOpenTransactionTakesTheChanges)
{
    UndoableKit fixture;
    fixture.kit.clearAllDrums (false);
    EXPECT_EQ (fixture.kit.getPad (0)->samplePath.getValue().toString(), "");
    EXPECT_EQ (fixture.undo.getNumTransactions(), 0);

    UndoableKit other;
    const auto otherSteps = other.undo.getNumTransactions();
    other.undo.beginTransaction ("Outer", false);
    other.kit.clearAllDrums (true);
    EXPECT_TRUE (other.undo.isTransactionOpen()) << "the outer step stays its opener's to close";
    other.undo.endTransaction();
    // The clear adds no step of its own; the outer step keeps its own description.
    EXPECT_EQ (other.undo.getNumTransactions(), otherSteps + 1);
    EXPECT_EQ (*other.undo.getUndoDescription(), "Outer");
}
