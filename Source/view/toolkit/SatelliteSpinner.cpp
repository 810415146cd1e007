/*
 * Animates signal arcs leaving a dish drawn in the lower left of the component. The timer runs
 * only while the component is visible and adds to elapsed, in seconds, from which paint() derives
 * the whole animation. resized() prepares the placed dish, so painting only has to fill it.
 */
#include "SatelliteSpinner.h"

namespace view
{
namespace
{
// Radians clockwise from the top. The end exceeds a full turn so that the arc runs across the top,
// from about 43 degrees left of it to 108 degrees right of it.
constexpr float arcStart = 5.5292f;
constexpr float arcEnd = 8.16814f;
} // namespace

SatelliteSpinner::SatelliteSpinner()
    : dish (makeDish()), waveCentreX (dishScale * 0.58f), waveCentreY (dishScale * 0.15f + (1.0f - dishScale))
{
}

SatelliteSpinner::~SatelliteSpinner()
{
    stopTimer();
}

juce::Path SatelliteSpinner::makeDish()
{
    // Drawn with y pointing up, then flipped: a bowl tilted towards the upper right on a stand.
    juce::Path path;
    path.startNewSubPath (0.05f, 0.55f);
    path.quadraticTo (0.15f, 0.05f, 0.65f, 0.15f);
    path.lineTo (0.05f, 0.55f);
    path.closeSubPath();
    path.addRectangle (0.28f, 0.0f, 0.1f, 0.36f);
    path.addRectangle (0.12f, 0.0f, 0.42f, 0.08f);
    path.addEllipse (0.52f, 0.42f, 0.1f, 0.1f);
    // The flip leaves the path at negative y; resized() fits it by its bounds, so this offset does
    // not matter.
    path.applyTransform (juce::AffineTransform::scale (1.0f, -1.0f));
    return path;
}

void SatelliteSpinner::tick()
{
    // The interval is in milliseconds, elapsed in seconds.
    elapsed += interval / 1000.0f;
    repaint();
}

void SatelliteSpinner::visibilityChanged()
{
    if (isVisible())
    {
        startTimer ((int) interval);
        return;
    }

    stopTimer();
    elapsed = 0.0f;
}

void SatelliteSpinner::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Starts from the unplaced dish each time, so that transforms do not pile up over several
    // resizes.
    placedDish = dish;
    placedDish.applyTransform (dish.getTransformToScaleToFit ({ 0.0f, (1.0f - dishScale) * h, dishScale * w, dishScale * h },
                                                              true, juce::Justification::centred));
}

void SatelliteSpinner::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.fillPath (placedDish);

    // Runs from 0 to 1 every half second: at 0.6 s it is 0.2.
    const auto p = std::fmod (elapsed, 0.5f) * 2.0f;
    const auto step = (float) juce::jmin (getWidth(), getHeight()) / 5.0f;
    const auto centre = juce::Point<float> (waveCentreX * (float) getWidth(), waveCentreY * (float) getHeight());

    for (int i = 0; i < 4; ++i)
    {
        // In a 100 by 100 component step is 20, so at p = 0.5 the radii are 5, 15, 25 and 35. As p
        // nears 1 each arc reaches the radius where the next one began, which hides the jump back
        // to 0.
        const auto radius = ((float) i * step + p * step) * 0.5f;
        // The innermost arc fades in and the outermost fades out, so neither pops at the wrap.
        const auto a = i == 0 ? p : (i == 3 ? 1.0f - p : 1.0f);
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, arcStart, arcEnd, true);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) juce::roundToInt (255.0f * 0.9f * a)));
        g.strokePath (arc, juce::PathStrokeType (2.0f));
    }
}
} // namespace view
