#pragma once

#include <juce_core/juce_core.h>

namespace data
{
class DataGroup;
}

namespace model
{
/** Keeps the solo states of a group's Sample children consistent: 0 plays normally, 1 is
    soloed, 2 is silenced by another child's solo. Built on the fly around a kit (or any
    group of samples) and the name of its solo value; writes go through the values with the
    given sender, so the caller's open transaction collects them. Message thread only. */
struct SoloStateGroup
{
    data::DataGroup* group = nullptr;
    juce::String valueName;

    /** Solos the child, lets it join or leave an existing solo, or clears the solo when it
        was the only soloed child. Indices out of range are ignored. */
    void toggleSolo (int index, const void* sender);

    /** The child at index becomes the only soloed one. */
    void soloOnly (int index, const void* sender);

    void clearSolo (const void* sender);

    void countSoloed (bool& anySoloed, int& soloedCount) const;
};
} // namespace model
