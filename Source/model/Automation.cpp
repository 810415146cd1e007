/*
 * Builds the automation types as DataGroups, each constructor passing its type id and schema
 * version to the base and then registering the values it has. Steps and envelope points are groups
 * of their own, so the step-sequence and envelope modulators register no values themselves.
 */
#include "Automation.h"

namespace model
{
namespace
{
// Used by the modulators, steps and points; Automation passes its own currentSchemaVersion
// instead.
constexpr int automationSchemaVersion = 2021030200;

std::vector<AutomationModulator_LFO::Rate> makeRates()
{
    // Each label is its value written as text, in rising order from 1/16 to 64. The default
    // frequencyBeats of 1.0 matches the entry labelled 1.
    return { { 0.0625f, "1/16" }, { 1.0f / 12.0f, "1/12" }, { 0.125f, "1/8" }, { 1.0f / 6.0f, "1/6" },
             { 0.25f, "1/4" }, { 1.0f / 3.0f, "1/3" }, { 0.5f, "1/2" }, { 0.75f, "3/4" },
             { 1.0f, "1" }, { 1.5f, "1.5" }, { 2.0f, "2" }, { 3.0f, "3" },
             { 4.0f, "4" }, { 6.0f, "6" }, { 8.0f, "8" }, { 12.0f, "12" },
             { 16.0f, "16" }, { 32.0f, "32" }, { 48.0f, "48" }, { 64.0f, "64" } };
}

std::vector<AutomationModulator_LFO::Shape> makeShapes()
{
    // The ids start at 1, not 0, so an id is one more than the position in this list; the default
    // shape of 1 is Sine.
    return { { "Sine", 1 }, { "Triangle", 2 }, { "Square", 3 }, { "Ramp Up", 4 },
             { "Ramp Down", 5 }, { "Random S&H", 6 }, { "Random Smooth", 7 } };
}
} // namespace

Automation::Automation() : DataGroup (ids::automation::type, currentSchemaVersion)
{
    addDataValue (&targetDataValueId, true);
    addDataValue (&selectedModulator, false);
    addDataValue (&finalModulationValue, false);
}

Automation::~Automation() = default;

AutomationModulator_StepSequence::AutomationModulator_StepSequence()
    : DataGroup (ids::automationStepSequence::type, automationSchemaVersion)
{
}

AutomationModulator_StepSequence::~AutomationModulator_StepSequence() = default;

AutomationStep::AutomationStep() : DataGroup (ids::automationStep::type, automationSchemaVersion)
{
    addDataValue (&noteId, true);
    addDataValue (&value, true);
}

AutomationStep::~AutomationStep() = default;

AutomationModulator_Envelope::AutomationModulator_Envelope() : DataGroup (ids::automationEnvelope::type, automationSchemaVersion)
{
}

AutomationModulator_Envelope::~AutomationModulator_Envelope() = default;

AutomationEnvelopePoint::AutomationEnvelopePoint() : DataGroup (ids::automationEnvelopePoint::type, automationSchemaVersion)
{
    addDataValue (&xPos, true);
    addDataValue (&yPos, true);
    addDataValue (&curve, true);
}

AutomationEnvelopePoint::~AutomationEnvelopePoint() = default;

// The rates and shapes are constant lists filled once per object. They are not registered as data
// values, unlike the chosen frequency, amplitude and shape.
AutomationModulator_LFO::AutomationModulator_LFO()
    : DataGroup (ids::automationLfo::type, automationSchemaVersion), rates (makeRates()), shapes (makeShapes())
{
    addDataValue (&frequencyType, true);
    addDataValue (&frequencyBeats, true);
    addDataValue (&frequencyHz, true);
    addDataValue (&amplitude, true);
    addDataValue (&shape, true);
}

AutomationModulator_LFO::~AutomationModulator_LFO() = default;
} // namespace model
