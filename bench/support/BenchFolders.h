#pragma once

#include <juce_core/juce_core.h>

namespace quarn_bench
{
/** A folder for a bench's own files, below the run's temporary home: it goes with the home at
    exit, so that a run leaves nothing behind even when a bench stops early. */
juce::File scratchFolder();
} // namespace quarn_bench
