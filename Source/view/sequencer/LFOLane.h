#pragma once

#include "ChannelEditorBase.h"
#include "LFODisplay.h"
#include "data/CallbackList.h"

namespace model
{
class AutomationModulator_LFO;
class ClipPlayer;
} // namespace model

namespace view
{
/** The automation lane of an LFO modulator: its wave over an 8-beat window, whose phase
    carries on across loop restarts of the sequence. */
class LFOLane final : public ChannelEditorBase
{
public:
    /** The beats the display spans. */
    static constexpr double windowBeats = 8.0;

    LFOLane (model::ClipPlayer& clipPlayer, model::AutomationModulator_LFO& lfo);
    ~LFOLane() override;

    void resized() override;
    void setColour (const juce::Colour& colour) override;
    void setChannelSelected (bool) override {}

    LFO_Display& getDisplay() noexcept { return display; }
    double getAccumulatedBeats() const noexcept { return accumulatedBeats; }

private:
    void followPlayhead (double beats);
    /** The period count across the window; one 0 or below, or not a number, gives none. */
    float cyclesFor (double frequencyBeats) const noexcept;

    model::ClipPlayer& clipPlayer;
    model::AutomationModulator_LFO& lfo;
    LFO_Display display;
    bool ready = false;
    double accumulatedBeats = 0.0;
    double previousPlayhead = 0.0;
    data::CallbackHandles playheadHandles, modulatorHandles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOLane)
};
} // namespace view
