/*
 * Turns a record flag into a looping triangle wave that tints a colour, and reports 0 when the
 * flag goes off.
 */
#include "SequencerRecordPulse.h"

#include "data/DataValue.h"
#include "view/StyleSheet.h"

#include <cmath>

namespace view
{
namespace
{
}

SequencerRecordPulse::SequencerRecordPulse (juce::Component& owner, std::function<void (float)> callback)
    : tween (owner), onAmount (std::move (callback))
{
}

void SequencerRecordPulse::follow (data::DataValue& record, const void* ownerTag)
{
    // Drops the subscription to an earlier value, so calling this again moves the pulse over.
    handles.clear();
    record.addCallback (handles, [this] (juce::var& v) { setRecording ((bool) v); }, ownerTag);
}

juce::Colour SequencerRecordPulse::tint (juce::Colour base) const noexcept
{
    return base.interpolatedWith (juce::Colour (style::colours::accent::alertDark), amount);
}

void SequencerRecordPulse::setRecording (bool recording)
{
    if (recording)
    {
        // A repeated true must not restart the swing at 0.
        if (tween.isRunning())
            return;

        tween.setValue (0.0f);
        tween.startLooping (0.0f, 1.0f, periodSeconds,
                            [this] (float& t)
                            {
                                // Triangle wave: t = 0.25 gives 0.5, t = 0.5 gives 1 and t = 1
                                // gives 0.
                                amount = 1.0f - std::abs (2.0f * t - 1.0f);
                                onAmount (amount);
                            });
        return;
    }

    tween.stop();
    amount = 0.0f;
    onAmount (amount);
}
} // namespace view
