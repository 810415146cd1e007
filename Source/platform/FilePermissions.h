#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Lets only the file's owner read and write it (for files that hold login secrets). */
bool restrictToOwner (const juce::File& file);
} // namespace platform
