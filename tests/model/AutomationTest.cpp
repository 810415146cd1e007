/*
 * Checks what the automation types store, the LFO's fixed tables and the rebuilding of a saved
 * automation. The rebuild starts from hand-made trees, passes them through a factory filled by
 * registerSequenceTypes and then looks up the resulting modulators and their children by type.
 */
#include <gtest/gtest.h>

#include "SequenceFixtures.h"

using namespace sequence_fixtures;

namespace
{
using Names = std::vector<juce::String>;

// Comparing whole name lists pins the order of the keys and catches extra ones as well as missing
// ones.
TEST (Automation, FreshTreesStoreOnlyTheirStoredValues)
{
    EXPECT_EQ (propertyNames (model::Automation().getValueTree()), (Names { "schema_version", "target_data_value_id" }));
    EXPECT_EQ (propertyNames (model::AutomationStep().getValueTree()), (Names { "schema_version", "note_id", "value" }));
    EXPECT_EQ (propertyNames (model::AutomationEnvelopePoint().getValueTree()),
               (Names { "schema_version", "x_pos", "y_pos", "curve" }));

    const model::AutomationModulator_LFO lfo;
    const auto& tree = lfo.getValueTree();
    EXPECT_EQ (propertyNames (tree),
               (Names { "schema_version", "frequency_type", "frequency_beats", "frequency_Hz", "amplitude", "shape" }));
    EXPECT_EQ (static_cast<int> (tree["frequency_type"]), 1);
    EXPECT_DOUBLE_EQ (static_cast<double> (tree["frequency_Hz"]), 4.0);
    EXPECT_EQ (lfo.frequencyHz.getLimits()->getLabel(), "Hz");
}

TEST (Automation, LfoTables)
{
    const model::AutomationModulator_LFO lfo;
    // The size is asserted before front(), back() and indexing, which are undefined on an empty
    // vector.
    ASSERT_EQ (lfo.rates.size(), 20u);
    EXPECT_EQ (lfo.rates.front().label, "1/16");
    EXPECT_EQ (lfo.rates.back().label, "64");
    // The second rate is one twelfth, which has no exact float form, hence the comparison with a
    // small tolerance.
    EXPECT_FLOAT_EQ (lfo.rates[1].value, 0.083333336f);
    ASSERT_EQ (lfo.shapes.size(), 7u);
    EXPECT_EQ (lfo.shapes.front().name, "Sine");
    // The last of the seven shapes sits at index 6 but has id 7, so an id cannot be used directly
    // as an index.
    EXPECT_EQ (lfo.shapes.back().id, 7);
}

// The stored nodes carry no schema_version and leave out some values, and they must still load
// without a message.
TEST (Automation, StoredModulatorsRebuildWithTheirChildren)
{
    juce::ValueTree automation ("Automation");
    automation.setProperty ("target_data_value_id", "42", nullptr);
    juce::ValueTree steps ("AutomationModulator_StepSequence");
    steps.appendChild (juce::ValueTree ("AutomationStep", { { "note_id", 4 }, { "value", 0.25 } }), nullptr);
    steps.appendChild (juce::ValueTree ("AutomationStep", { { "note_id", 6 }, { "value", 0.5 } }), nullptr);
    juce::ValueTree envelope ("AutomationModulator_Envelope");
    envelope.appendChild (juce::ValueTree ("AutomationEnvelopePoint", { { "x_pos", 0.5 } }), nullptr);
    // A ValueTree is a shared handle, so this attaches the very nodes filled above, along with
    // their children.
    automation.appendChild (steps, nullptr);
    automation.appendChild (envelope, nullptr);

    data::DataGroupFactory factory;
    registerSequenceTypes (factory);
    juce::String message;
    std::unique_ptr<data::DataGroup> rebuilt;
    data::createFromValueTree (message, factory, automation, nullptr, rebuilt);

    ASSERT_TRUE (message.isEmpty()) << message;
    auto* stepModulator = rebuilt->getChildOfType<model::AutomationModulator_StepSequence>();
    ASSERT_NE (stepModulator, nullptr);
    const auto stored = stepModulator->getChildrenOfType<model::AutomationStep>();
    ASSERT_EQ (stored.size(), 2u);
    // The second step must still be the one with note id 6: the steps keep their stored order.
    EXPECT_EQ (static_cast<int> (stored[1]->noteId.getValue()), 6);
    auto* envelopeModulator = rebuilt->getChildOfType<model::AutomationModulator_Envelope>();
    ASSERT_NE (envelopeModulator, nullptr);
    EXPECT_EQ (envelopeModulator->getNumChildGroups(), 1);
}
} // namespace
