/*
 * Draws three pulsing dots from the elapsed time that the base class's timer advances.
 */
#include "Spinner_3Dot.h"

namespace view
{
namespace
{
constexpr float cycleMs = 1500.0f;
}

Spinner_3Dot::Spinner_3Dot()
{
    colour = juce::Colours::white;
}

float Spinner_3Dot::getDotSize (int i) const
{
    // Each dot is offset by a sixth of the cycle, and the outer fmod brings the sum back into
    // 0..1.
    const auto phase = std::fmod ((float) i / 6.0f + std::fmod (elapsed, cycleMs) / cycleMs, 1.0f);
    const auto s = std::sin (juce::MathConstants<float>::twoPi - phase * juce::MathConstants<float>::twoPi);
    // Maps the sine's -1..1 to 3..6 pixels. At elapsed 0, dot 0 has a sine of 0 and measures 4.5;
    // at 375 ms it is at its smallest, 3.
    return ((s + 1.0f) * 1.5f * 0.5f + 1.5f) * 2.0f;
}

void Spinner_3Dot::paint (juce::Graphics& g)
{
    // Wrapping keeps the float small, so adding the interval stays precise however long the
    // spinner runs.
    elapsed = std::fmod (elapsed, cycleMs);
    g.setColour (colour);

    for (int i = 0; i < 3; ++i)
    {
        const auto size = getDotSize (i);
        const auto centre = juce::Point<float> ((float) (i + 1) * 0.25f * (float) getWidth(), (float) getHeight() * 0.5f);
        g.fillEllipse (juce::Rectangle<float> (size, size).withCentre (centre));
    }
}
} // namespace view
