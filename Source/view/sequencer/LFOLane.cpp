/*
 * Connects a clip player and an LFO modulator to an LFO_Display through value callbacks.
 * Frequency, amplitude and shape change the wave, while a playhead change moves the dot and, on a
 * jump backwards, recomputes the phase offset from the accumulated beats. The callbacks capture
 * this, so the destructor clears their handles first.
 */
#include "LFOLane.h"

#include "model/Automation.h"
#include "model/ClipPlayer.h"

#include <cmath>

namespace view
{
namespace
{
constexpr double windowFraction = 1.0 / LFOLane::windowBeats;

/** The display's modes by the modulator's shape ids 1..7. */
int displayModeForShape (int shape) noexcept
{
    // -1 stands for an id outside 1..7; the shape callback then keeps the current mode.
    return shape >= 1 && shape <= 7 ? shape - 1 : -1;
}
} // namespace

LFOLane::LFOLane (model::ClipPlayer& player, model::AutomationModulator_LFO& modulator)
    : clipPlayer (player), lfo (modulator)
{
    addAndMakeVisible (display);

    clipPlayer.playheadBeats.addCallback (playheadHandles, [this] (juce::var& v) { followPlayhead ((double) v); },
                                          &ownerTag);
    lfo.frequencyBeats.addCallback (
        modulatorHandles, [this] (juce::var& v) { display.setCycles (cyclesFor ((double) v), ready); }, &ownerTag);
    lfo.amplitude.addCallback (
        modulatorHandles, [this] (juce::var& v) { display.setAmplitude ((float) (double) v, ready); }, &ownerTag);
    lfo.shape.addCallback (
        modulatorHandles,
        [this] (juce::var& v)
        {
            if (const int mode = displayModeForShape ((int) v); mode >= 0)
                display.setShapeMode (mode);
        },
        &ownerTag);

    // Values that arrive before this point are shown at once, later ones are animated.
    ready = true;
}

LFOLane::~LFOLane()
{
    playheadHandles.clear();
    modulatorHandles.clear();
}

float LFOLane::cyclesFor (double frequencyBeats) const noexcept
{
    if (! std::isfinite (frequencyBeats) || frequencyBeats <= 0.0)
        return 0.0f;
    return (float) (windowBeats / frequencyBeats);
}

void LFOLane::followPlayhead (double beats)
{
    if (beats < previousPlayhead)
    {
        // A backward step counts the rest of the window plus the new position: from 7.5 to 0.5
        // adds 1 beat.
        accumulatedBeats += windowBeats - previousPlayhead + beats;
        const double frequency = (double) lfo.frequencyBeats.getValue();
        const float phase = std::fmod ((float) (accumulatedBeats * windowFraction) * (float) frequency, 1.0f);
        display.setPhaseOffset (std::isfinite (phase) ? phase : 0.0f);
    }
    else
    {
        accumulatedBeats += beats - previousPlayhead;
    }

    previousPlayhead = beats;
    // Beat 10 in the 8-beat window gives 0.25.
    display.setPlayheadPosition ((float) std::fmod (beats * windowFraction, 1.0));
}

void LFOLane::resized()
{
    display.setBounds (getLocalBounds());
}

void LFOLane::setColour (const juce::Colour& colour)
{
    display.setColour (colour);
}
} // namespace view
