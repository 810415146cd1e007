#pragma once

#include "data/DataGroup.h"

namespace model
{
/** One note of a sequencer channel, positioned in ticks of its clip. */
class Note : public data::DataGroup
{
public:
    static constexpr int currentSchemaVersion = 2021030200;
    /** The type of a stored note's value tree. */
    static inline const juce::Identifier noteType { "Note" };

    Note();
    ~Note() override;

    juce::String getDescription() const override;

    /** Orders the children of a stored channel: notes first by "start" (-1 when absent),
        other children after them; -1, 0 or 1. */
    static int compareByStart (const juce::ValueTree& a, const juce::ValueTree& b);

    data::DataValue start { "start", 0 };
    data::DataValue end { "end", 1 };
    data::DataValue note { "note", 0 };
    data::DataValue velocity { "velocity", 1.0 };
    data::DataValue uuid { "uuid", -1 };
};
} // namespace model
