#pragma once

#include <juce_core/juce_core.h>

namespace data
{
/** The outcome of a job: a state, a message for the user and the job's payload. */
template <typename State, typename Payload>
struct StateResult
{
    State state {};
    juce::String message;
    Payload payload {};
};
} // namespace data
