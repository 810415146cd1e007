#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace data
{
/** Calls a function once after a delay, on the message thread. Message thread only. */
class TesTimer final : public juce::Timer
{
public:
    TesTimer() = default;
    ~TesTimer() override;

    /** Replaces whatever was scheduled. An empty callback or a delay of 0 or less schedules nothing. */
    void callAfterDelay (int delayMilliseconds, std::function<void()> callbackToCall);

    /** Cancels the scheduled call. */
    void stop();

private:
    void timerCallback() override;

    std::function<void()> callback;
};
} // namespace data
