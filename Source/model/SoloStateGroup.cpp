/*
 * Applies solo clicks to the Sample children of a group by rewriting the state value each of them
 * holds. toggleSolo counts the soloed children first, then either hands over to soloOnly or
 * clearSolo, which go through all samples, or changes just the one child. Nothing is cached
 * between calls: the samples' values are the only state.
 */
#include "SoloStateGroup.h"

#include "Sample.h"
#include "data/DataValue.h"
#include "data/VarConversion.h"

namespace model
{
namespace
{
int readState (const data::DataValue& value)
{
    return data::getTriStateFromVar (value.getValue());
}

void writeIfDifferent (data::DataValue& value, int state, const void* sender)
{
    // Rewriting an unchanged state would only add empty steps to the caller's undo history.
    if (readState (value) != state)
        value.setValue (state, sender);
}
} // namespace

void SoloStateGroup::soloOnly (int index, const void* sender)
{
    if (group == nullptr)
        return;

    // The position also moves on for a sample without the value, so index counts Sample children,
    // not values.
    int position = 0;
    for (auto* sample : group->getChildrenOfType<Sample>())
    {
        if (auto* value = sample->getDataValue (valueName))
            writeIfDifferent (*value, position == index ? Sample::soloed : Sample::silencedBySolo, sender);
        ++position;
    }
}

void SoloStateGroup::clearSolo (const void* sender)
{
    if (group == nullptr)
        return;

    for (auto* sample : group->getChildrenOfType<Sample>())
        if (auto* value = sample->getDataValue (valueName))
            writeIfDifferent (*value, Sample::notSoloed, sender);
}

void SoloStateGroup::countSoloed (bool& anySoloed, int& soloedCount) const
{
    // Starting from zero makes the caller's initial values irrelevant; a null group gives false
    // and 0.
    soloedCount = 0;
    if (group != nullptr)
        for (auto* sample : group->getChildrenOfType<Sample>())
            if (auto* value = sample->getDataValue (valueName))
                if (readState (*value) == Sample::soloed)
                    ++soloedCount;

    anySoloed = soloedCount > 0;
}

void SoloStateGroup::toggleSolo (int index, const void* sender)
{
    if (group == nullptr || index < 0)
        return;

    auto* sample = group->getChildOfTypeAt<Sample> (index);
    auto* value = sample != nullptr ? sample->getDataValue (valueName) : nullptr;
    if (value == nullptr)
        return;

    const auto state = readState (*value);
    bool anySoloed = false;
    int soloedCount = 0;
    countSoloed (anySoloed, soloedCount);

    // With three samples at 0,0,0, toggling index 1 gives 2,1,2. Toggling 2 lets it join: 2,1,1.
    // Toggling 1 makes it leave: 2,2,1. Toggling 2, now the only soloed one, clears all to 0,0,0.
    if (! anySoloed)
        soloOnly (index, sender);
    else if (soloedCount != 1)
        value->setValue (state == Sample::silencedBySolo ? Sample::soloed : Sample::silencedBySolo, sender);
    else if (state == Sample::soloed)
        clearSolo (sender);
    else
        value->setValue (Sample::soloed, sender);
}
} // namespace model
