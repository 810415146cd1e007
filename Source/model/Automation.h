#pragma once

#include "ModelIds.h"
#include "data/DataGroup.h"

namespace model
{
/** The automation of one model value, named by its data-value id, by modulators. */
class Automation : public data::DataGroup
{
public:
    static constexpr int currentSchemaVersion = 2021030200;

    Automation();
    ~Automation() override;

    data::DataValue targetDataValueId { ids::automation::targetDataValueId, juce::String(), 1 };
    data::DataValue selectedModulator { ids::automation::selectedModulator, 0, 1 };
    data::DataValue finalModulationValue { ids::automation::finalModulationValue, 0.0, 1 };
};

/** A step-sequence modulator; its steps are AutomationStep children. */
class AutomationModulator_StepSequence : public data::DataGroup
{
public:
    AutomationModulator_StepSequence();
    ~AutomationModulator_StepSequence() override;
};

/** One step of a step-sequence modulator, tied to a sequencer note by its id. */
class AutomationStep : public data::DataGroup
{
public:
    AutomationStep();
    ~AutomationStep() override;

    data::DataValue noteId { ids::automationStep::noteId, -1 };
    data::DataValue value { ids::automationStep::value, 0.0 };
};

/** An envelope modulator; its points are AutomationEnvelopePoint children. */
class AutomationModulator_Envelope : public data::DataGroup
{
public:
    AutomationModulator_Envelope();
    ~AutomationModulator_Envelope() override;
};

class AutomationEnvelopePoint : public data::DataGroup
{
public:
    AutomationEnvelopePoint();
    ~AutomationEnvelopePoint() override;

    data::DataValue xPos { ids::automationEnvelopePoint::xPos, -1.0 };
    data::DataValue yPos { ids::automationEnvelopePoint::yPos, -1.0 };
    data::DataValue curve { ids::automationEnvelopePoint::curve, 0.0 };
};

/** An LFO modulator with a tempo-synced rate (frequency_type 1) or a free rate in Hz
    (frequency_type 0). */
class AutomationModulator_LFO : public data::DataGroup
{
public:
    struct Rate
    {
        float value;
        juce::String label;
    };

    struct Shape
    {
        juce::String name;
        int id;
    };

    static constexpr int tempoSyncedFrequencyType = 1;
    static constexpr int freeFrequencyType = 0;

    AutomationModulator_LFO();
    ~AutomationModulator_LFO() override;

    data::DataValue frequencyType { ids::automationLfo::frequencyType, tempoSyncedFrequencyType };
    const std::vector<Rate> rates;
    data::DataValue frequencyBeats { ids::automationLfo::frequencyBeats, 1.0 };
    data::DataValue frequencyHz { ids::automationLfo::frequencyHz, 4.0, 0,
                                  std::make_unique<data::Limits> (0.1f, 60.0f, 0.01f, "Hz") };
    data::DataValue amplitude { ids::automationLfo::amplitude, 1.0, 0, std::make_unique<data::Limits> (0.0f, 1.0f, 0.001f) };
    const std::vector<Shape> shapes;
    data::DataValue shape { ids::automationLfo::shape, 1 };
};
} // namespace model
