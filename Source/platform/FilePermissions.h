#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Makes a new folder with a unique name in the system's temporary folder that only the user
    may enter, atomically, so that nobody else can place or swap files in it. Invalid on failure. */
juce::File createPrivateTemporaryFolder (const juce::String& prefix);
} // namespace platform
