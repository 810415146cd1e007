#pragma once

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

    data::DataValue targetDataValueId { "target_data_value_id", juce::String(), 1 };
    data::DataValue selectedModulator { "selected_modulator", 0, 1 };
    data::DataValue finalModulationValue { "final_modulation_value", 0.0, 1 };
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

    data::DataValue noteId { "note_id", -1 };
    data::DataValue value { "value", 0.0 };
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

    data::DataValue xPos { "x_pos", -1.0 };
    data::DataValue yPos { "y_pos", -1.0 };
    data::DataValue curve { "curve", 0.0 };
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

    data::DataValue frequencyType { "frequency_type", tempoSyncedFrequencyType };
    const std::vector<Rate> rates;
    data::DataValue frequencyBeats { "frequency_beats", 1.0 };
    data::DataValue frequencyHz { "frequency_Hz", 4.0, 0, std::make_unique<data::Limits> (0.1f, 60.0f, 0.01f, "Hz") };
    data::DataValue amplitude { "amplitude", 1.0, 0, std::make_unique<data::Limits> (0.0f, 1.0f, 0.001f) };
    const std::vector<Shape> shapes;
    data::DataValue shape { "shape", 1 };
};
} // namespace model
