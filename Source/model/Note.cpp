/*
 * Registers a note's five stored values with the DataGroup base and supplies the comparison that
 * puts the children of a stored channel in order.
 */
#include "Note.h"
#include "data/InputGuard.h"

namespace model
{
Note::Note() : DataGroup (ids::note::type, currentSchemaVersion)
{
    addDataValue (&start, true);
    addDataValue (&end, true);
    addDataValue (&note, true);
    addDataValue (&velocity, true);
    addDataValue (&uuid, true);
}

Note::~Note() = default;

juce::String Note::getDescription() const
{
    return "An individual note in the sequencer. This has a start and end position which are measured in ticks (PPQ - pulses per quarter note)\n\nCHILDREN: NONE";
}

int Note::compareByStart (const juce::ValueTree& a, const juce::ValueTree& b)
{
    const auto aIsNote = a.hasType (ids::note::type);
    const auto bIsNote = b.hasType (ids::note::type);

    if (aIsNote && bIsNote)
    {
        const int aStart = data::InputGuard::storedInt (a.getProperty (ids::note::start, -1), -1);
        const int bStart = data::InputGuard::storedInt (b.getProperty (ids::note::start, -1), -1);
        // Compares instead of subtracting, because the difference of two distant ints can
        // overflow: 2147483647 minus -1 does not fit.
        return aStart < bStart ? -1 : (aStart > bStart ? 1 : 0);
    }

    if (aIsNote)
        return -1;

    // Two children that are not notes compare equal, so a stable sort keeps their order.
    return bIsNote ? 1 : 0;
}
} // namespace model
