#include "FuzzTargets.h"

#include <juce_events/juce_events.h>

// The libFuzzer entry of one harness, chosen by QUARN_FUZZ_HARNESS when the program is built.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Kept for the whole run: the harnesses' processor outlives every input, and the thread
    // that runs the inputs is the message thread.
    static const auto* const juce = new juce::ScopedJuceInitialiser_GUI();
    return juce != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    return quarn_fuzz::QUARN_FUZZ_HARNESS (data, size);
}
