#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Tween.h"

namespace data
{
class DataValue;
}

namespace view
{
/** While the sequence records, swings an amount 0 -> 1 -> 0 once per second and hands every
    step to the panel, which tints its accent strip with it. */
class SequencerRecordPulse
{
public:
    static constexpr float periodSeconds = 1.0f;

    SequencerRecordPulse (juce::Component& owner, std::function<void (float)> onAmount);

    /** Follows the clip's "record". */
    void follow (data::DataValue& record, const void* ownerTag);

    float getAmount() const noexcept { return amount; }
    bool isRunning() const noexcept { return tween.isRunning(); }

    /** The accent: the base colour moved towards dark red by the amount. */
    juce::Colour tint (juce::Colour base) const noexcept;

private:
    void setRecording (bool recording);

    Tween<float> tween;
    float amount = 0.0f;
    std::function<void (float)> onAmount;
    data::CallbackHandles handles;
};
} // namespace view
