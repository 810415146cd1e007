#pragma once

#include <juce_core/juce_core.h>

namespace model
{
class Sample;
}

namespace view
{
/** Where the high-quality file of a cloud sample is kept on this machine, whatever quality
    it plays now; an empty file for other samples and for stored texts that would name a
    file outside the map's high-quality folder. Existence is not checked. */
juce::File getLocalHighQualityFile (const model::Sample& sample);

/** Switches a low-quality cloud sample to its high-quality file, as undoable writes in the
    caller's open transaction; false when there is nothing to switch. */
bool upgradeToHighQuality (model::Sample& sample, const void* sender);
} // namespace view
