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
    static inline const juce::Identifier startKey { "start" }, endKey { "end" }, noteKey { "note" },
                                         velocityKey { "velocity" }, uuidKey { "uuid" };

    Note();
    ~Note() override;

    juce::String getDescription() const override;

    /** Orders the children of a stored channel: notes first by "start" (-1 when absent),
        other children after them; -1, 0 or 1. */
    static int compareByStart (const juce::ValueTree& a, const juce::ValueTree& b);

    data::DataValue start { startKey, 0 };
    data::DataValue end { endKey, 1 };
    data::DataValue note { noteKey, 0 };
    data::DataValue velocity { velocityKey, 1.0 };
    data::DataValue uuid { uuidKey, -1 };
};
} // namespace model
