#pragma once

#include <juce_core/juce_core.h>

namespace data
{
/** The outcome of an online job: a state, a message for the user and the job's payload.
    Results that can only succeed or fail are a [[nodiscard]] juce::Result, whose message is
    the user's; this one stays for the jobs whose callers act on more than that: the state
    tells them apart (a login cancelled, refused or cut off by the network; an account file
    missing, expired or unusable), and the payload is what came with it. */
template <typename State, typename Payload>
struct StateResult
{
    State state {};
    juce::String message;
    Payload payload {};
};
} // namespace data
