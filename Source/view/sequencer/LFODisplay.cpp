/*
 * Turns an LFO's shape, period count, amplitude and phase offset into a cached picture of the wave
 * and draws a playhead dot live over it. Setters that alter the wave end in invalidateWave(),
 * which marks the picture stale; the next paint() redraws it from a path built in unit space and
 * mapped to pixels by the transform that resized() sets. Period count and amplitude can also be
 * animated, and then the tween callbacks write the fields step by step. The paths and the dot use
 * the same shape functions, so the dot follows the drawn curve.
 */
#include "LFODisplay.h"

#include <cmath>

namespace view
{
namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float cyclesAnimationTime = 0.3f;
constexpr float amplitudeAnimationSpeed = 3.3333333f;
constexpr int verticalMargin = 4;
constexpr int minimumWaveWidth = 5;
// Beyond this a wave is a solid band, and its path would only cost time.
constexpr float maximumPeriodsPerPixel = 4.0f;
const juce::Colour centreLineColour { 0x33ffffff };
// 76 of 255, so the area between the wave and the centre line has about 30% opacity.
constexpr juce::uint8 waveFillAlpha = 0x4c;
constexpr float dotSize = 6.0f;

float fractionOf (float phase) noexcept
{
    // Floor rather than fmod, so that negative phases wrap upwards: -0.25 gives 0.75, where fmod
    // would give -0.25.
    return phase - std::floor (phase);
}

/** -0.5..0.5, fixed for a period index. */
float randomLevel (std::int64_t period) noexcept
{
    // Unsigned arithmetic wraps by definition, so the mixing below is well defined for large and
    // for negative period numbers.
    auto z = (std::uint64_t) period + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // The top 24 bits fit a float's precision exactly, so the quotient stays below 1 and the
    // result below 0.5.
    return (float) (z >> 40) / (float) (1ull << 24) - 0.5f;
}

float level (float bipolar, float amplitude) noexcept
{
    // Scales around the centre: a bipolar 0.5 at amplitude 0.6 gives 0.8, and amplitude 0 gives
    // 0.5 for the whole wave.
    return bipolar * amplitude + 0.5f;
}
} // namespace

float lfoSineValue (float phase, float amplitude) noexcept
{
    return (std::sin (twoPi * phase) * 0.5f + 0.5f - 0.5f) * amplitude + 0.5f;
}

float lfoTriangleValue (float phase, float amplitude) noexcept
{
    // The shift by 0.75 puts the start on the rising flank: phase 0 folds to 0.5, the centre,
    // phase 0.25 to 1, the top, and phase 0.75 to 0, the bottom.
    return (std::abs (2.0f * std::fmod (phase + 0.75f, 1.0f) - 1.0f) - 0.5f) * amplitude + 0.5f;
}

float lfoSquareValue (float phase, float amplitude) noexcept
{
    return level (fractionOf (phase) < 0.5f ? 0.5f : -0.5f, amplitude);
}

float lfoRampUpValue (float phase, float amplitude) noexcept
{
    return level (fractionOf (phase) - 0.5f, amplitude);
}

float lfoRampDownValue (float phase, float amplitude) noexcept
{
    return level (0.5f - fractionOf (phase), amplitude);
}

float lfoRandomHoldValue (float phase, float amplitude) noexcept
{
    // Phases 2.0 and 2.9 both floor to period 2 and so share one level.
    return level (randomLevel ((std::int64_t) std::floor (phase)), amplitude);
}

float lfoRandomSmoothValue (float phase, float amplitude) noexcept
{
    const auto period = (std::int64_t) std::floor (phase);
    // The blend runs from 0 to 1 over the period along half a cosine. Its slope is zero at both
    // ends, so neighbouring periods join without a corner.
    const float blend = (1.0f - std::cos (fractionOf (phase) * juce::MathConstants<float>::pi)) * 0.5f;
    return level (randomLevel (period) + (randomLevel (period + 1) - randomLevel (period)) * blend, amplitude);
}

//==============================================================================
LFO_Display::LFO_Display()
{
    setInterceptsMouseClicks (false, false);
    // The tweens start out with the same values as the fields, so that the first animation begins
    // at what is displayed.
    cyclesTween.setValue (cycles);
    amplitudeTween.setValue (amplitude);
}

LFO_Display::~LFO_Display() = default;

void LFO_Display::setColour (juce::Colour newColour)
{
    if (newColour == colour)
        return;
    colour = newColour;
    invalidateWave();
}

void LFO_Display::setShapeMode (int mode)
{
    if (mode == shapeMode)
        return;
    shapeMode = mode;
    invalidateWave();
}

void LFO_Display::setCycles (float value, bool animate)
{
    // NaN does not equal itself; without the second test, setting NaN again would redraw the wave
    // each time.
    if (value == cycles || (std::isnan (value) && std::isnan (cycles)))
        return;

    // An animation towards an unbounded count would pass through absurd values; jump instead.
    if (animate && std::isfinite (value) && value > 0.0f && std::isfinite (cycles) && cycles > 0.0f)
    {
        cyclesTween.animateTo (value, cyclesAnimationTime,
                               [this] (float& v)
                               {
                                   cycles = v;
                                   invalidateWave();
                               });
        return;
    }

    // The jump has to reach the tween as well as the field, or the two would disagree about the
    // current value.
    cyclesTween.setValue (value);
    cycles = value;
    invalidateWave();
}

void LFO_Display::setAmplitude (float value, bool animate)
{
    if (value == amplitude)
        return;

    if (animate)
    {
        // Moves at a fixed speed, so a change of 1 takes twice as long as a change of 0.5.
        amplitudeTween.animateToAtSpeed (value, amplitudeAnimationSpeed,
                                         [this] (float& v)
                                         {
                                             amplitude = v;
                                             invalidateWave();
                                         });
        return;
    }

    amplitudeTween.setValue (value);
    amplitude = value;
    invalidateWave();
}

void LFO_Display::setPhaseOffset (float value)
{
    if (value == phaseOffset)
        return;
    phaseOffset = value;
    invalidateWave();
}

void LFO_Display::setPlayheadPosition (float value)
{
    if (value == playheadPosition)
        return;

    // Has to be taken before the position changes, because getDotArea() works from
    // playheadPosition; otherwise the old dot would stay on screen.
    const auto before = getDotArea();
    playheadPosition = value;
    repaint (before);
    repaint (getDotArea());
}

void LFO_Display::invalidateWave()
{
    // Drawing waits for paint(), so several setters called in a row cost one redraw.
    waveValid = false;
    repaint();
}

bool LFO_Display::canDrawWave() const noexcept
{
    // The path builders divide by cycles and rely on this check. The least width makes getWidth()
    // / 5 at least 1, and the upper limit bounds the number of segments: a display 100 px wide
    // takes up to 400 periods.
    return getWidth() >= minimumWaveWidth && std::isfinite (cycles) && cycles > 0.0f && cycles <= maximumPeriodsPerPixel * (float) getWidth()
           && std::isfinite (phaseOffset) && std::isfinite (amplitude);
}

//==============================================================================
juce::Path LFO_Display::createSinePath() const
{
    return createSampledPath (lfoSineValue);
}

juce::Path LFO_Display::createSampledPath (ShapeFunction shape) const
{
    juce::Path path;
    // Aims at one point per 5 px, with at least 8 per period where that many fit: 500 px and 4
    // cycles give w5 = 100 and k = 25, so n = 25 and the step is 0.01.
    const int w5 = getWidth() / 5;
    const int k = (int) ((float) w5 / cycles);
    const int n = juce::jmin (w5, juce::jmax (8, k));
    const float step = 1.0f / ((float) n * cycles);

    path.startNewSubPath (0.0f, shape (phaseOffset, amplitude));
    // x is tested before it is advanced, so the last point lies past 1 and the curve leaves no gap
    // at the right edge.
    for (float x = 0.0f; x <= 1.0f;)
    {
        x += step;
        path.lineTo (x, shape (x * cycles + phaseOffset, amplitude));
    }
    return path;
}

juce::Path LFO_Display::createTrianglePath() const
{
    juce::Path path;
    // One point per quarter period. Starting from phase 0, these are the centre crossings and the
    // peaks, so straight lines between them give the triangle.
    const float step = 1.0f / (cycles * 4.0f);
    path.startNewSubPath (0.0f, lfoTriangleValue (phaseOffset, amplitude));
    for (float x = 0.0f; x <= 1.0f;)
    {
        x += step;
        path.lineTo (x, lfoTriangleValue (x * cycles + phaseOffset, amplitude));
    }
    return path;
}

juce::Path LFO_Display::createSegmentedPath (ShapeFunction shape, float segmentsPerPeriod, bool linearSegments) const
{
    // Each segment runs from one jump to the next: a held level, or a straight ramp that ends
    // just before the jump; vertical edges join the segments.
    juce::Path path;
    // Length of a segment in periods: 2 segments per period give 0.5.
    const float segment = 1.0f / segmentsPerPeriod;
    const float firstPhase = phaseOffset;
    const float lastPhase = cycles + phaseOffset;
    constexpr float justBefore = 1.0e-4f;

    auto xOf = [this] (float phase) { return (phase - phaseOffset) / cycles; };

    path.startNewSubPath (0.0f, shape (firstPhase, amplitude));
    // The first jump strictly after the start: phase 0.3 with half-period segments gives (floor
    // (0.6) + 1) * 0.5 = 0.5.
    float boundary = (std::floor (firstPhase / segment) + 1.0f) * segment;
    while (true)
    {
        const float end = juce::jmin (boundary, lastPhase);
        // At the jump itself the shape already returns the next period's value. An upward ramp
        // gives 0 at phase 1, so it is read at 0.9999, where it is almost 1.
        const float endValue = linearSegments ? shape (end - justBefore * segment, amplitude) : path.getCurrentPosition().y;
        path.lineTo (xOf (end), endValue);
        // The last segment was cut at the window's end, so no edge follows it.
        if (boundary >= lastPhase)
            break;
        path.lineTo (xOf (boundary), shape (boundary, amplitude));
        boundary += segment;
    }
    return path;
}

//==============================================================================
void LFO_Display::resized()
{
    const auto w = (float) getWidth();
    // With a height of 100, unit 1 lands at y = 4, unit 0 at y = 96 and the centre 0.5 at y = 50.
    const auto h = (float) getHeight();
    // Unit y grows upwards; a 4 px margin keeps the stroke inside at both peaks.
    transform = juce::AffineTransform (w, 0.0f, 0.0f, 0.0f, -(h - 2.0f * verticalMargin), h - verticalMargin);
    waveValid = false;
}

LFO_Display::ShapeFunction LFO_Display::getShapeFunction() const noexcept
{
    switch (shapeMode)
    {
        case sine: return lfoSineValue;
        case triangle: return lfoTriangleValue;
        case square: return lfoSquareValue;
        case rampUp: return lfoRampUpValue;
        case rampDown: return lfoRampDownValue;
        case randomHold: return lfoRandomHoldValue;
        case randomSmooth: return lfoRandomSmoothValue;
        default: return nullptr;
    }
}

void LFO_Display::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // The picture is kept in physical pixels so that it stays sharp on scaled displays: 200 px at
    // a scale of 1.5 need an image 300 wide.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pixelWidth = juce::roundToInt ((float) getWidth() * scale);
    const int pixelHeight = juce::roundToInt ((float) getHeight() * scale);
    if (! waveValid || scale != waveScale || wave.getWidth() != pixelWidth || wave.getHeight() != pixelHeight)
    {
        // An image of the right size is reused but must be cleared first, or the translucent fill
        // would build up over the old wave.
        if (wave.getWidth() != pixelWidth || wave.getHeight() != pixelHeight)
            wave = juce::Image (juce::Image::ARGB, pixelWidth, pixelHeight, true);
        else
            wave.clear (wave.getBounds());

        juce::Graphics waveGraphics (wave);
        waveGraphics.addTransform (juce::AffineTransform::scale (scale));
        paintWave (waveGraphics);
        waveValid = true;
        waveScale = scale;
    }
    g.drawImageTransformed (wave, juce::AffineTransform::scale (1.0f / scale));

    // The dot is not part of the picture, so moving it leaves the picture valid.
    if (const auto shape = getShapeFunction(); shape != nullptr && canDrawWave())
        drawPlayheadDot (g, shape);
}

void LFO_Display::paintWave (juce::Graphics& g) const
{
    g.setColour (centreLineColour);
    g.fillRect (0, getHeight() / 2, getWidth(), 1);

    if (! canDrawWave())
        return;

    // The square jumps twice per period and so needs two segments; the ramps and the held random
    // shape jump once.
    switch (shapeMode)
    {
        case sine: drawWave (g, createSinePath()); break;
        case triangle: drawWave (g, createTrianglePath()); break;
        case square: drawWave (g, createSegmentedPath (lfoSquareValue, 2.0f, false)); break;
        case rampUp: drawWave (g, createSegmentedPath (lfoRampUpValue, 1.0f, true)); break;
        case rampDown: drawWave (g, createSegmentedPath (lfoRampDownValue, 1.0f, true)); break;
        case randomHold: drawWave (g, createSegmentedPath (lfoRandomHoldValue, 1.0f, false)); break;
        case randomSmooth: drawWave (g, createSampledPath (lfoRandomSmoothValue)); break;
        default: break;
    }
}

void LFO_Display::drawWave (juce::Graphics& g, const juce::Path& wavePath) const
{
    g.setColour (colour);
    g.strokePath (wavePath, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt), transform);

    // Closes the outline along the centre line from just right of the view to just left of it, so
    // that the slanted closing sides are not seen.
    auto filled = wavePath;
    filled.lineTo (1.1f, 0.5f);
    filled.lineTo (-0.1f, 0.5f);
    filled.closeSubPath();
    g.setColour (colour.withAlpha (waveFillAlpha));
    g.fillPath (filled, transform);
}

juce::Point<float> LFO_Display::getDotCentre (ShapeFunction shape) const
{
    const float x = playheadPosition;
    // The same phase formula as in the path builders: x = 0.5 with 4 cycles and an offset of 0.25
    // reads the shape at phase 2.25.
    return juce::Point<float> (x, shape (x * cycles + phaseOffset, amplitude)).transformedBy (transform);
}

juce::Rectangle<int> LFO_Display::getDotArea() const
{
    const auto shape = getShapeFunction();
    if (shape == nullptr || ! canDrawWave())
        return {};

    // One pixel more each side for the ellipse's antialiased edge.
    return juce::Rectangle<float> (dotSize, dotSize).withCentre (getDotCentre (shape)).getSmallestIntegerContainer().expanded (1);
}

void LFO_Display::drawPlayheadDot (juce::Graphics& g, ShapeFunction shape) const
{
    const auto point = getDotCentre (shape);
    g.setColour (juce::Colours::white);
    g.fillEllipse (point.x - dotSize / 2, point.y - dotSize / 2, dotSize, dotSize);
}
} // namespace view
