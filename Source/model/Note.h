#pragma once

#include "ModelIds.h"
#include "data/DataGroup.h"

namespace model
{
/** One note of a sequencer channel, positioned in ticks of its clip. */
class Note : public data::DataGroup
{
public:
    static constexpr int currentSchemaVersion = 2021030200;

    Note();
    ~Note() override;

    juce::String getDescription() const override;

    /** Orders the children of a stored channel: notes first by "start" (-1 when absent),
        other children after them; -1, 0 or 1. */
    static int compareByStart (const juce::ValueTree& a, const juce::ValueTree& b);

    data::DataValue start { ids::note::start, 0 };
    data::DataValue end { ids::note::end, 1 };
    data::DataValue note { ids::note::note, 0 };
    data::DataValue velocity { ids::note::velocity, 1.0 };
    data::DataValue uuid { ids::note::uuid, -1 };
};
} // namespace model
