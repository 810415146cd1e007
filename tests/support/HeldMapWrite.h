#pragma once

#include "model/map/MapWrite.h"

#include <atomic>

namespace quarn_test
{
/** Holds the first background write of the map file that reaches the step, until released or
    for a minute at most, so that a test can act while that write waits. */
class HeldMapWrite
{
public:
    HeldMapWrite (const juce::File& file, const juce::String& step)
        : hook ([this, file, step] (const juce::File& written, const juce::String& reached)
                {
                    if (written != file || reached != step || taken.exchange (true))
                        return;

                    holding = true;
                    released.wait (60000);
                    holding = false;
                })
    {
    }

    ~HeldMapWrite() { release(); }

    bool isHolding() const noexcept { return holding.load(); }
    void release() { released.signal(); }

private:
    std::atomic<bool> taken { false }, holding { false };
    juce::WaitableEvent released { true };
    // Last, so that it goes first.
    model::MapWrite::ScopedStepHook hook;
};
} // namespace quarn_test
